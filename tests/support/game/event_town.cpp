/*
 * Builds a town in which a test sets the clock, the player and the active events, then reads from
 * a log what the event manager asked for. The constructor puts recording fakes into the global
 * service tables and hooks, and the destructor takes them out again. The fakes find the town
 * through one global pointer, so one town may live at a time. After the set-up comes make_manager,
 * then frame as often as needed. days_until_visit stands apart and steps the calendar alone.
 */
#include "support/game/event_town.h"

#include "actor/control/ac_event_day.h"
#include "actor/control/control_actors.h"
#include "effect/ef_service.h"
#include "game/game_arena.h"
#include "game/m_clock.h"
#include "game/m_event_links.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_field_near.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "game/m_time.h"

#include <algorithm>
#include <cstring>

namespace orv::game_test {

namespace {

EventTown* g_event_town = nullptr;
PlayerServices g_event_saved_player{};
MessageServices g_event_saved_messages{};
npc_service_table g_event_npc{};
effect_service_table g_event_effects{};

std::string event_call(const char* name, std::initializer_list<int> values) {
    std::string s = std::string(name) + "(";
    bool first = true;
    for (int v : values) {
        if (!first) s += ",";
        s += std::to_string(v);
        first = false;
    }
    return s + ")";
}

} // namespace

EventTown::EventTown(FakeNeighbours& fakes) : fakes_(fakes) {
    g_event_town = this;
    // Copied before a test can change a row, so the destructor can put the table back.
    std::memcpy(saved_table_, event_type_table, sizeof saved_table_);
    fresh_town();
    game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    m_actor_profiles_clear();
    install_control_actors();
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    common_data.save.header.scene = 7;
    play()->scene = 7;
    event_clear_active();
    event_last_group = -1;
    // The real calendar answers the event flags (the fakes' own record them elsewhere).
    g_event_saved_messages = message_services();
    MessageServices m = g_event_saved_messages;
    event_services(m);
    m.event_flag_test = event_flag_test_real;
    m.event_flag_set = event_flag_set_real;
    m.event_flag_clear = event_flag_clear_real;
    m.event_player_flag_a_or_c = event_player_flag_a_or_c_real;
    install_message_services(m);
    g_event_saved_player = player_services();
    PlayerServices p = g_event_saved_player;
    p.player_lib_action_condition = [](PlayState*) -> int32_t { return g_event_town->in_transition ? 1 : 0; };
    install_player_services(p);
    g_event_npc = npc_service_table{};
    g_event_npc.make_npc = [](PlayState*, uint16_t id, int32_t, int32_t, int32_t, int32_t column, int32_t row,
                              int32_t ux, int32_t uz) -> int32_t {
        g_event_town->log.push_back(event_call("make", {id, column, row, ux, uz}));
        return g_event_town->make_result;
    };
    service_table_pointers().npc = &g_event_npc;
    g_event_effects = effect_service_table{};
    g_event_effects.make = [](int32_t type, const Vec3f*, int32_t, int16_t, PlayState*, uint16_t, int16_t,
                              int16_t) -> int32_t {
        g_event_town->log.push_back(event_call("effect", {type}));
        return 1;
    };
    g_event_effects.kill = [](int32_t type, uint16_t) { g_event_town->log.push_back(event_call("kill", {type})); };
    service_table_pointers().effect_service = &g_event_effects;
    // Starting from the program's own hooks keeps those not replaced below as they are; the
    // replaced ones log their call or give a scripted answer.
    event_link_hooks = event_link_program_hooks();
    event_link_hooks.event_player_flags_advance = [] { g_event_town->log.push_back("flags_advance"); };
    event_link_hooks.field_block_is_excluded = [](int32_t column, int32_t row) -> int32_t {
        return g_event_town->excluded.count({column, row}) ? 1 : 0;
    };
    event_link_hooks.npc_birthday_letters = [](int32_t p) { g_event_town->log.push_back(event_call("birthday", {p})); };
    event_link_hooks.npc_year_end_letter = [](int32_t p) { g_event_town->log.push_back(event_call("year_end", {p})); };
    event_link_hooks.npc_feb14_letters = [] { g_event_town->log.push_back("feb14"); };
    event_link_hooks.player_lib_free_for_event = [](PlayState*) -> int32_t { return 1; };
    set_time(2003, 5, 10, 12);
    put_player(3, 3, 8, 8);
    // The field steady (placement state 0) whatever an earlier play left.
    field_update_place_state(play());
    field_update_place_state(play());
}

EventTown::~EventTown() {
    // Goes first, while the hooks, services and arena the manager was made with are still in
    // place.
    delete_manager();
    // A scene start run on this town's play state leaves the calendar holding its record.
    if (event_state.record == &record()) event_state.record = nullptr;
    event_link_hooks = event_link_program_hooks();
    install_player_services(g_event_saved_player);
    install_message_services(g_event_saved_messages);
    service_table_pointers().npc = nullptr;
    service_table_pointers().effect_service = nullptr;
    std::memcpy(event_type_table, saved_table_, sizeof saved_table_);
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    event_clear_active();
    event_last_group = -1;
    m_actor_profiles_clear();
    game_arena_cleanup();
    g_event_town = nullptr;
}

void EventTown::set_time(int year, int month, int day, int hour, int minute, int second) {
    set_game_now(RtcDateTime{static_cast<uint8_t>(second), static_cast<uint8_t>(minute), static_cast<uint8_t>(hour),
                             static_cast<uint8_t>(day), 0, static_cast<uint8_t>(month), static_cast<uint16_t>(year)});
    // The same time as seconds since midnight: 12:30:05 gives 43200 + 1800 + 5 = 45005.
    game_clock().day_seconds = hour * 3600 + minute * 60 + second;
    record().month = static_cast<uint8_t>(month);
    record().day = static_cast<uint8_t>(day);
    record().hour = static_cast<uint8_t>(hour);
}

// Appends an entry and points the type's map cell at it, so the third event gets index 2.
// Activating one type twice leaves both entries in the list, with the map naming the later one.
// The caller keeps the number of events within the entry array.
void EventTown::activate(int type, uint16_t flags, uint32_t hours) {
    EventState& s = event_state;
    const int i = s.count++;
    s.entries[i] = active_event{type, hours, 0, 0, flags};
    s.map[type] = static_cast<uint8_t>(i);
}

uint16_t EventTown::raw_flags(int type) {
    const active_event* e = event_entry(type);
    return e != nullptr ? e->flags : 0;
}

// The grid is stored row by row, 7 blocks to a row, so column 3 of row 2 is cell 17. Kinds are
// ORed in, so one block can carry several.
void EventTown::landmark(int column, int row, uint32_t kind) { field_town_kind_flags[column + 7 * row] |= kind; }

// A block is 640 wide and a unit 40, and the 20 reaches the unit's centre: column 3, unit 8 gives
// 1920 + 320 + 20 = 2260.
void EventTown::put_player(int column, int row, int ux, int uz) {
    shell.place_player(static_cast<float>(column * 640 + ux * 40 + 20), 0.0f,
                       static_cast<float>(row * 640 + uz * 40 + 20));
}

// Marks the unit twice, as an item on the field and in the fakes' blocked set, so both ways of
// asking agree. The field counts units across blocks, 16 to a block: column 2, unit 5 is 37.
void EventTown::block_unit(int column, int row, int ux, int uz) {
    field.item(column * 16 + ux, row * 16 + uz, 0x9010);
    fakes_.blocked_units.insert({column, row, ux, uz});
}

void EventTown::make_manager() {
    Actor* a =
        m_actor_spawn(&play()->actors, play(), kEventManagerProfile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
    if (a == nullptr) return;
    if (a->construct != nullptr) {
        a->construct(a, play());
        a->construct = nullptr;
    }
    manager = reinterpret_cast<EventManagerActor*>(a);
}

void EventTown::delete_manager() {
    if (manager == nullptr) return;
    m_actor_delete(&play()->actors, &manager->actor, play());
    manager = nullptr;
}

// Needs a manager, so make_manager comes first. The placement state is updated before the move so
// that the manager sees this frame's transition.
void EventTown::frame() {
    field_update_place_state(play());
    manager->actor.move(&manager->actor, play());
}

std::vector<int> EventTown::active_types() const {
    std::vector<int> types;
    for (int i = 0; i < event_manager_statics.active_count; i++)
        types.push_back(event_record_type(event_manager_statics.active[i]));
    return types;
}

// Tries at most 60 days and leaves `today` on the last one tried, which is the visit's day on
// success. The running play's scene is switched to the town for the search and put back after it.
bool days_until_visit(RtcDateTime& today, uint8_t visitor) {
    EventSaveArea& calendar = event_save_area();
    PlayState* play = play_running;
    if (play == nullptr) return false;
    const int16_t scene = play->scene;
    play->scene = kFieldTownScene;
    bool came = false;
    for (int n = 0; n < 60 && !came; n++) {
        rtc_add_days(&today, 1);
        today.weekday = static_cast<uint8_t>(rtc_weekday(today.year, today.month, today.day));
        set_game_now(today);
        event_next_visit(0);
        // Anything but 1 means the morning brought no new visit. The mark is cleared before the
        // next day, so one visit is not counted again; a visit by another visitor lets the search
        // go on.
        if (calendar.new_period != 1) continue;
        calendar.new_period = 0;
        event_special_day_prepare();
        came = calendar.visitor == visitor;
    }
    play->scene = scene;
    return came;
}

} // namespace orv::game_test
