// The player's procedures as the demo manager and the town events call them: the demo types' accept
// test, the talk hold toward a partner with a turn parameter, the end-of-talk request (plain end
// with the flag, the timed end with a value, else the stand), the door entry at priority 7 and 19
// with its raise, the running door entry's actor, the held-pointer test and whether the player may be
// controlled. A test substitutes each through its hook in event_neighbour_hooks.
#pragma once

#include <cstdint>

struct Actor;
struct PlayState;
struct Vec3f;

int32_t demo_player_lib_can_request_for(PlayState* play, int32_t type);
int32_t demo_player_lib_request_talk_hold(PlayState* play, Actor* partner, int32_t turn);
int32_t demo_player_lib_request_after_talk(PlayState* play, int32_t flag, int32_t value);
int32_t demo_player_lib_request_enter_door(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door);
void demo_player_lib_request_enter_door_19(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door);
int32_t demo_player_lib_in_or_requested_16(PlayState* play);
Actor* demo_player_get_door_actor(PlayState* play);
int32_t demo_player_lib_holds_pointer(PlayState* play, void* pointer);
int32_t demo_player_lib_can_be_controlled(PlayState* play);
