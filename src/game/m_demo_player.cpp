#include "game/m_demo_player.h"

#include "game/later_parts.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"

namespace {
EventNeighbourHooks& player_hooks() { return later_event_hooks; }
} // namespace

int32_t demo_player_request_allowed(PlayState* play, int32_t action, int32_t priority) {
    return player_hooks().m_player_request_allowed ? player_hooks().m_player_request_allowed(play, action, priority)
                                                   : m_player_request_allowed(play, action, priority);
}
int32_t demo_player_lib_request_talk_hold(PlayState* play, Actor* partner, int32_t turn) {
    return player_hooks().player_lib_request_talk_hold
               ? player_hooks().player_lib_request_talk_hold(play, partner, turn)
               : player_lib_request_talk_hold(play, partner, turn, 0);
}
int32_t demo_player_lib_request_after_talk(PlayState* play, int32_t flag, int32_t value) {
    return player_hooks().player_lib_request_after_talk
               ? player_hooks().player_lib_request_after_talk(play, flag, value)
               : player_lib_request_after_talk(play, flag, value);
}
int32_t demo_player_lib_request_enter_door(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door) {
    return player_hooks().player_lib_request_enter_door
               ? player_hooks().player_lib_request_enter_door(play, position, angle, kind, door, 7)
               : player_lib_request_enter_door(play, position, angle, kind, door);
}
void demo_player_lib_request_enter_door_19(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door) {
    if (player_hooks().player_lib_request_enter_door)
        player_hooks().player_lib_request_enter_door(play, position, angle, kind, door, 19);
    else
        player_lib_request_enter_door_19(play, position, angle, kind, door);
}
int32_t demo_player_lib_in_or_requested_16(PlayState* play) {
    return player_hooks().player_lib_in_or_requested_16 ? player_hooks().player_lib_in_or_requested_16(play)
                                                        : player_lib_in_or_requested_16(play);
}
Actor* demo_player_get_door_actor(PlayState* play) {
    return player_hooks().m_player_get_door_actor ? player_hooks().m_player_get_door_actor(play)
                                                  : m_player_get_door_actor(play);
}
int32_t demo_player_lib_holds_pointer(PlayState* play, void* pointer) {
    return player_hooks().player_lib_holds_pointer ? player_hooks().player_lib_holds_pointer(play, pointer)
                                                   : player_lib_holds_pointer(play, pointer);
}
int32_t demo_player_lib_can_be_controlled(PlayState* play) {
    return player_hooks().player_lib_can_be_controlled ? player_hooks().player_lib_can_be_controlled(play)
                                                       : player_lib_can_be_controlled(play);
}
