#include "game/m_event_links.h"

#include "actor/special/ac_minor_specials.h"

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_player_lib.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_npc_schedule.h"
#include "game/m_growth.h"
#include "game/m_growth_place.h"
#include "game/m_fieldgen.h"
#include "game/m_snowman.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

namespace {

// A random unit of the block whose ground kind is 11, 25, 26 or 36.
int32_t random_unit_of_ground(int32_t* unit_x, int32_t* unit_z, int32_t column, int32_t row) {
    const uint32_t* attrs = field_block_unit_attrs(column, row);
    if (attrs == nullptr) return 0;
    uint8_t units[256];
    int32_t n = 0;
    for (int32_t u = 0; u < 256; u++) {
        const uint32_t ground = attrs[u] >> 26;
        if (ground == 11 || ground == 25 || ground == 26 || ground == 36) units[n++] = static_cast<uint8_t>(u);
    }
    if (n == 0) return 0;
    int32_t pick = static_cast<int32_t>(random_float01() * static_cast<float>(n));
    if (pick >= n) pick = n - 1;
    *unit_x = units[pick] & 15;
    *unit_z = units[pick] >> 4;
    return 1;
}

// The player may be taken into an event scene from the free actions under the stick (stand,
// walk, run, dash) while the player's event byte holds nothing.
int32_t free_for_event(PlayState* play) {
    if (player_lib_get_actor(play) == nullptr || common_data.rt.player.player_event_flag != 0) return 0;
    const int32_t action = player_lib_action(play);
    return action >= 7 && action <= 10 ? 1 : 0;
}

int32_t snow_season() { return event_snowball_date_ok() ? 1 : 0; }

// The train design's commenter comes while the train record remembers a player.
int32_t guest_present() { return commenter_may_appear() ? 1 : 0; }

int32_t special_register(uint16_t name_id, uint16_t villager_id) {
    return npc_guest_register_in(name_id, villager_id, 0);
}

// A player's birthday brings the letters of the villagers who hold that player closest; 14
// February the friendship round; 25 December a gift letter from a villager of the town.
void birthday_letters(int32_t player) { npc_best_friend_letters(player); }
void feb14_letters() { npc_friend_letters(); }
void year_end_letter(int32_t player) {
    const uint8_t* sender = npc_pick_random_other(nullptr, 0);
    if (sender != nullptr) npc_gift_letter(sender, player);
}

} // namespace

EventLinkHooks event_link_program_hooks(void) {
    EventLinkHooks h{};
    h.event_is_scheduled = &event_scheduled_unplaced;
    h.event_player_flags_advance = &least::event_player_flags_advance;
    h.field_block_is_excluded = &least::field_block_is_excluded;
    h.field_is_entry_unit = &least::field_is_entry_unit;
    h.field_random_unit_of_ground = &random_unit_of_ground;
    h.fieldgen_exit_unit = &least::fieldgen_exit_unit;
    h.player_lib_free_for_event = &free_for_event;
    h.player_lib_action_keeps_place = &least::player_lib_action_keeps_place;
    // The dated visitor comes once the day's growth has run on a Sunday.
    h.town_dated_condition = &growth_sunday_done;
    h.event_guest_day = &event_guest_weekday;
    h.event_guest_due = &event_pending_guest_due;
    h.event_guest_present = &guest_present;
    h.event_snow_season = &snow_season;
    // The calendar chooses the next visit at once.
    h.event_calendar_refresh = &event_force_new_visit;
    h.event_guest_record = &least::event_guest_record;
    h.npc_special_slot_by_id = &npc_guest_slot_by_id;
    h.npc_special_register = &special_register;
    h.npc_birthday_letters = &birthday_letters;
    h.npc_year_end_letter = &year_end_letter;
    h.npc_feb14_letters = &feb14_letters;
    return h;
}

EventLinkHooks event_link_hooks = event_link_program_hooks();
int32_t event_last_group = -1;

int32_t ceremony_word(void) { return event_last_group; }

EventManagerWords& event_manager_words(void) {
    return *reinterpret_cast<EventManagerWords*>(common_data.save.event_manager_words);
}

EventNoticeRecord& event_notice_record(void) {
    static_assert(sizeof(EventNoticeRecord) <= sizeof common_data.save.control_events);
    return *reinterpret_cast<EventNoticeRecord*>(common_data.save.control_events);
}
uint8_t* event_notice_tail(void) { return common_data.save.control_events + kEventNoticeTail; }
void event_visitor_record_clear(void) { std::memset(event_notice_tail(), 0, sizeof EventNoticeRecord::data); }

int32_t event_keep_test(int32_t type) {
    if (type < 0 || type >= 128) return 0;
    return (event_manager_words().keep[type >> 3] >> (type & 7)) & 1;
}
void event_keep_set(int32_t type) {
    if (type >= 0 && type < 128) event_manager_words().keep[type >> 3] |= static_cast<uint8_t>(1u << (type & 7));
}
void event_keep_clear(int32_t type) {
    if (type >= 0 && type < 128) event_manager_words().keep[type >> 3] &= static_cast<uint8_t>(~(1u << (type & 7)));
}

int32_t event_is_scheduled(int32_t type) { return event_link_hooks.event_is_scheduled(type); }

int32_t event_manager_allowed(int32_t p) {
    return event_manager_words().hold == 0 && event_player_may_see_events(p) ? 1 : 0;
}

int32_t event_manager_blocked(PlayState* play) {
    const DirectorRecord* d = service_table_pointers().director_35;
    if (d != nullptr && d->kind == 3) return 1;
    if (play == nullptr) return 0;
    for (Actor* a = play->actors.lists[kPartControllers].head; a != nullptr; a = a->next)
        if (a->profile_id == 198) return 1;
    return 0;
}

int32_t event_forced_refresh(void) { return event_countdown() != 0 ? 1 : 0; }
void event_pending_types_clear(void) { event_state.change_bits = 0; }

void event_player_flags_advance(void) { event_link_hooks.event_player_flags_advance(); }
int32_t field_block_is_excluded(int32_t column, int32_t row) {
    return event_link_hooks.field_block_is_excluded(column, row);
}
int32_t field_is_entry_unit(int32_t column, int32_t row, int32_t unit_x, int32_t unit_z) {
    return event_link_hooks.field_is_entry_unit(column, row, unit_x, unit_z);
}
int32_t field_random_unit_of_ground(int32_t* unit_x, int32_t* unit_z, int32_t column, int32_t row) {
    return event_link_hooks.field_random_unit_of_ground(unit_x, unit_z, column, row);
}
int32_t fieldgen_exit_unit(int32_t* unit_x, int32_t* unit_z, int32_t column, int32_t row, int32_t unit) {
    return event_link_hooks.fieldgen_exit_unit(unit_x, unit_z, column, row, unit);
}
int32_t player_lib_free_for_event(PlayState* play) { return event_link_hooks.player_lib_free_for_event(play); }
int32_t player_lib_action_keeps_place(PlayState* play) { return event_link_hooks.player_lib_action_keeps_place(play); }
void player_lib_mark_event_scene(void) { common_data.rt.event_scene = 1; }
void player_lib_mark_event_scene_left(void) { common_data.rt.event_scene = 2; }

int32_t town_dated_condition(void) { return event_link_hooks.town_dated_condition(); }
int32_t event_guest_day(void) { return event_link_hooks.event_guest_day(); }
int32_t event_guest_due(void) { return event_link_hooks.event_guest_due(); }
int32_t event_guest_present(void) { return event_link_hooks.event_guest_present(); }
int32_t event_snow_season(void) { return event_link_hooks.event_snow_season(); }
void event_calendar_refresh(void) { event_link_hooks.event_calendar_refresh(); }
uint16_t event_guest_record(uint8_t* clothing) { return event_link_hooks.event_guest_record(clothing); }

int32_t npc_special_slot_by_id(uint16_t name_id) { return event_link_hooks.npc_special_slot_by_id(name_id); }
int32_t npc_special_register(uint16_t name_id, uint16_t villager_id) {
    return event_link_hooks.npc_special_register(name_id, villager_id);
}

void npc_birthday_letters(int32_t player) { event_link_hooks.npc_birthday_letters(player); }
void npc_year_end_letter(int32_t player) { event_link_hooks.npc_year_end_letter(player); }
void npc_feb14_letters(void) { event_link_hooks.npc_feb14_letters(); }
