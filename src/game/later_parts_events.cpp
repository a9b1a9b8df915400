// The player's, the music manager's and the town's calls that the demo manager and the town
// events make: each forwards to its hook in later_event_hooks when a test sets one, else to the
// player's own procedure or, for modules that land later, its least answer.
#include "game/later_parts.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"

EventNeighbourHooks later_event_hooks{};

namespace {
EventNeighbourHooks& hooks() { return later_event_hooks; }
} // namespace

int32_t demo_player_request_allowed(PlayState* play, int32_t action, int32_t priority) {
    return hooks().m_player_request_allowed ? hooks().m_player_request_allowed(play, action, priority)
                                            : m_player_request_allowed(play, action, priority);
}
int32_t demo_player_lib_request_talk_hold(PlayState* play, Actor* partner, int32_t turn) {
    return hooks().player_lib_request_talk_hold ? hooks().player_lib_request_talk_hold(play, partner, turn)
                                                : player_lib_request_talk_hold(play, partner, turn, 0);
}
int32_t demo_player_lib_request_after_talk(PlayState* play, int32_t flag, int32_t value) {
    return hooks().player_lib_request_after_talk ? hooks().player_lib_request_after_talk(play, flag, value)
                                                 : player_lib_request_after_talk(play, flag, value);
}
int32_t demo_player_lib_request_enter_door(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door) {
    return hooks().player_lib_request_enter_door
               ? hooks().player_lib_request_enter_door(play, position, angle, kind, door, 7)
               : player_lib_request_enter_door(play, position, angle, kind, door);
}
void demo_player_lib_request_enter_door_19(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door) {
    if (hooks().player_lib_request_enter_door)
        hooks().player_lib_request_enter_door(play, position, angle, kind, door, 19);
    else
        player_lib_request_enter_door_19(play, position, angle, kind, door);
}
int32_t demo_player_lib_in_or_requested_16(PlayState* play) {
    return hooks().player_lib_in_or_requested_16 ? hooks().player_lib_in_or_requested_16(play)
                                                 : player_lib_in_or_requested_16(play);
}
Actor* demo_player_get_door_actor(PlayState* play) {
    return hooks().m_player_get_door_actor ? hooks().m_player_get_door_actor(play) : m_player_get_door_actor(play);
}
int32_t demo_player_lib_holds_pointer(PlayState* play, void* pointer) {
    return hooks().player_lib_holds_pointer ? hooks().player_lib_holds_pointer(play, pointer)
                                            : player_lib_holds_pointer(play, pointer);
}
int32_t demo_player_lib_can_be_controlled(PlayState* play) {
    return hooks().player_lib_can_be_controlled ? hooks().player_lib_can_be_controlled(play)
                                                : player_lib_can_be_controlled(play);
}
uint8_t* player_talk_stamp(uint8_t* record) {
    return hooks().player_talk_stamp ? hooks().player_talk_stamp(record) : nullptr;
}
void bgm_scene_change(void) {
    if (hooks().bgm_scene_change) hooks().bgm_scene_change();
}
int32_t town_timed_record_set(void) { return hooks().town_timed_record_set ? hooks().town_timed_record_set() : 0; }
int32_t town_timed_record_date_test(void) {
    return hooks().town_timed_record_date_test ? hooks().town_timed_record_date_test() : 0;
}
void town_timed_record_clear(void) {
    if (hooks().town_timed_record_clear) hooks().town_timed_record_clear();
}
int32_t town_in_exception_state(void) {
    return hooks().town_in_exception_state ? hooks().town_in_exception_state() : 0;
}
int32_t ceremony_word(void) { return hooks().ceremony_word ? hooks().ceremony_word() : -1; }
void visitor_data_clear(void) {
    if (hooks().visitor_data_clear) hooks().visitor_data_clear();
}
int32_t town_event_day_byte(void) { return hooks().town_event_day_byte ? hooks().town_event_day_byte() : 0; }
int32_t play_scene_entry_flag(void) { return hooks().play_scene_entry_flag ? hooks().play_scene_entry_flag() : 1; }

// The 576-byte timed record's start date and day counter are laid out by its owner's module; until
// it lands no timer runs and nothing expires.
int32_t event_timer_running(void) { return 0; }
void event_timer_expire(void) {}
