// The player's, the music manager's and the town's calls that the demo manager and the town
// events make: each forwards to its hook in later_event_hooks when a test sets one, else to the
// player's own procedure or, for modules that land later, its least answer.
#include "game/later_parts.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"

EventNeighbourHooks later_event_hooks{};

namespace {
EventNeighbourHooks& event_hooks() { return later_event_hooks; }
} // namespace

int32_t demo_player_request_allowed(PlayState* play, int32_t action, int32_t priority) {
    return event_hooks().m_player_request_allowed ? event_hooks().m_player_request_allowed(play, action, priority)
                                                  : m_player_request_allowed(play, action, priority);
}
int32_t demo_player_lib_request_talk_hold(PlayState* play, Actor* partner, int32_t turn) {
    return event_hooks().player_lib_request_talk_hold ? event_hooks().player_lib_request_talk_hold(play, partner, turn)
                                                      : player_lib_request_talk_hold(play, partner, turn, 0);
}
int32_t demo_player_lib_request_after_talk(PlayState* play, int32_t flag, int32_t value) {
    return event_hooks().player_lib_request_after_talk ? event_hooks().player_lib_request_after_talk(play, flag, value)
                                                       : player_lib_request_after_talk(play, flag, value);
}
int32_t demo_player_lib_request_enter_door(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door) {
    return event_hooks().player_lib_request_enter_door
               ? event_hooks().player_lib_request_enter_door(play, position, angle, kind, door, 7)
               : player_lib_request_enter_door(play, position, angle, kind, door);
}
void demo_player_lib_request_enter_door_19(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door) {
    if (event_hooks().player_lib_request_enter_door)
        event_hooks().player_lib_request_enter_door(play, position, angle, kind, door, 19);
    else
        player_lib_request_enter_door_19(play, position, angle, kind, door);
}
int32_t demo_player_lib_in_or_requested_16(PlayState* play) {
    return event_hooks().player_lib_in_or_requested_16 ? event_hooks().player_lib_in_or_requested_16(play)
                                                       : player_lib_in_or_requested_16(play);
}
Actor* demo_player_get_door_actor(PlayState* play) {
    return event_hooks().m_player_get_door_actor ? event_hooks().m_player_get_door_actor(play)
                                                 : m_player_get_door_actor(play);
}
int32_t demo_player_lib_holds_pointer(PlayState* play, void* pointer) {
    return event_hooks().player_lib_holds_pointer ? event_hooks().player_lib_holds_pointer(play, pointer)
                                                  : player_lib_holds_pointer(play, pointer);
}
int32_t demo_player_lib_can_be_controlled(PlayState* play) {
    return event_hooks().player_lib_can_be_controlled ? event_hooks().player_lib_can_be_controlled(play)
                                                      : player_lib_can_be_controlled(play);
}
void bgm_scene_change(void) {
    if (event_hooks().bgm_scene_change) event_hooks().bgm_scene_change();
}
int32_t town_timed_record_set(void) {
    return event_hooks().town_timed_record_set ? event_hooks().town_timed_record_set() : 0;
}
int32_t town_timed_record_date_test(void) {
    return event_hooks().town_timed_record_date_test ? event_hooks().town_timed_record_date_test() : 0;
}
void town_timed_record_clear(void) {
    if (event_hooks().town_timed_record_clear) event_hooks().town_timed_record_clear();
}
int32_t town_in_exception_state(void) {
    return event_hooks().town_in_exception_state ? event_hooks().town_in_exception_state() : 0;
}
int32_t ceremony_word(void) { return event_hooks().ceremony_word ? event_hooks().ceremony_word() : -1; }
void visitor_data_clear(void) {
    if (event_hooks().visitor_data_clear) event_hooks().visitor_data_clear();
}
int32_t town_event_day_byte(void) {
    return event_hooks().town_event_day_byte ? event_hooks().town_event_day_byte() : 0;
}
int32_t play_scene_entry_flag(void) {
    return event_hooks().play_scene_entry_flag ? event_hooks().play_scene_entry_flag() : 1;
}

// The 576-byte timed record's start date and day counter are laid out by its owner's module; until
// it lands no timer runs and nothing expires.
int32_t event_timer_running(void) { return 0; }
void event_timer_expire(void) {}
