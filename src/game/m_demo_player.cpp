/*
 * Routes calls to the player library and a few town procedures through one table of function
 * pointers. event_neighbour_program_hooks fills the table with the program's own procedures,
 * event_neighbour_hooks holds it, and the demo_player functions call through it without a null
 * test. A replacement must therefore keep each hook that will be called non-null.
 */
#include "game/m_demo_player.h"

#include "game/module_entry_points.h"
#include "game/m_event_links.h"
#include "game/m_land.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/play.h"

namespace {

// The fixed 0 fits the library's four arguments to the hook's three.
int32_t talk_hold(PlayState* play, Actor* partner, int32_t turn) {
    return player_lib_request_talk_hold(play, partner, turn, 0);
}
// Priority 19 has its own procedure, and 1 is returned after it whatever happened; any other
// priority takes the general request and passes its answer on.
int32_t enter_door(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind, Actor* door,
                   int32_t priority) {
    if (priority != 19) return player_lib_request_enter_door(play, position, angle, kind, door);
    player_lib_request_enter_door_19(play, position, angle, kind, door);
    return 1;
}
int32_t holds_pointer(PlayState* play, void* pointer) { return player_lib_holds_pointer(play, pointer); }

} // namespace

EventNeighbourHooks event_neighbour_program_hooks(void) {
    EventNeighbourHooks h{};
    h.player_lib_can_request_for = &player_lib_can_request_for;
    h.player_lib_request_talk_hold = &talk_hold;
    h.player_lib_request_after_talk = &player_lib_request_after_talk;
    h.player_lib_request_enter_door = &enter_door;
    h.player_lib_in_or_requested_16 = &player_lib_in_or_requested_16;
    h.m_player_get_door_actor = &m_player_get_door_actor;
    h.player_lib_holds_pointer = &holds_pointer;
    h.player_lib_can_be_controlled = &player_lib_can_be_controlled;
    h.town_in_exception_state = &least::town_in_exception_state;
    h.visitor_data_clear = &event_visitor_record_clear;
    h.play_scene_entry_flag = &least::play_scene_entry_flag;
    return h;
}

// Filled during static initialisation, which C++ does not order across source files, so
// initialisers elsewhere must not rely on these hooks.
EventNeighbourHooks event_neighbour_hooks = event_neighbour_program_hooks();

int32_t demo_player_lib_can_request_for(PlayState* play, int32_t type) {
    return event_neighbour_hooks.player_lib_can_request_for(play, type);
}
int32_t demo_player_lib_request_talk_hold(PlayState* play, Actor* partner, int32_t turn) {
    return event_neighbour_hooks.player_lib_request_talk_hold(play, partner, turn);
}
int32_t demo_player_lib_request_after_talk(PlayState* play, int32_t flag, int32_t value) {
    return event_neighbour_hooks.player_lib_request_after_talk(play, flag, value);
}
int32_t demo_player_lib_request_enter_door(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door) {
    // The 7 goes no further than enter_door, where it selects the general request.
    return event_neighbour_hooks.player_lib_request_enter_door(play, position, angle, kind, door, 7);
}
void demo_player_lib_request_enter_door_19(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                           Actor* door) {
    // The 19 selects the separate procedure in enter_door; the returned 1 is dropped.
    event_neighbour_hooks.player_lib_request_enter_door(play, position, angle, kind, door, 19);
}
int32_t demo_player_lib_in_or_requested_16(PlayState* play) {
    return event_neighbour_hooks.player_lib_in_or_requested_16(play);
}
Actor* demo_player_get_door_actor(PlayState* play) { return event_neighbour_hooks.m_player_get_door_actor(play); }
int32_t demo_player_lib_holds_pointer(PlayState* play, void* pointer) {
    return event_neighbour_hooks.player_lib_holds_pointer(play, pointer);
}
int32_t demo_player_lib_can_be_controlled(PlayState* play) {
    return event_neighbour_hooks.player_lib_can_be_controlled(play);
}
