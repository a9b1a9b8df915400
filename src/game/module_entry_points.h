// Entry points of game modules that the frame loop and the boot call, and the hook tables through
// which the events and the message window reach their neighbours.
#pragma once

#include <cstdint>

#include "game/least_forms.h"
#include "port/save/save_records.h"

struct GameState;
struct GamePad;
struct Vec3f;

// Pad manager and rumble.
void padmgr_init(void);
void padmgr_Create(void* queue, int32_t a, int32_t b, void* stack);
void padmgr_read(GamePad* pads, int32_t mode);
void padmgr_no_input(GamePad* pads);
void rumble_state_start(void);
void rumble_state_end(void);
void rumble_stop_all(void);

// What the save layer asks of the game at a town change: the villagers' per-visit state and list
// reset.
void npc_visit_state_reset(void);
void npc_visit_list_reset(void);

// Rooms: the light bits of the light rooms (0-12) and the current scene's light room.
// Field step: the player-action edge state (the title sets 0).

struct PlayState;
// Scene 49: the guest bit of the other town's record when it belongs to the named town, else
// null.
uint8_t* scene49_guest_bit(void);
// The boat trip's world switch: the island blocks' item grid.
void island_set_block_items(void);
// The managers' bank reload calls after a menu closes.
void scene_managers_reload(void);

// What the message window uses of the music manager: the program's table holds the music
// manager's own calls; tests put their fakes there.
struct Actor;
struct MessageNeighbourHooks {
    void (*bgm_start_kind2)(int32_t value);
    void (*bgm_stop_kind2)();
    void (*bgm_start_kind3)(int32_t song, int32_t value);
    void (*bgm_stop_kind3)(int32_t song, int32_t fade);
    void (*bgm_start_kind8)(int32_t value);
};
extern MessageNeighbourHooks message_neighbour_hooks;
MessageNeighbourHooks message_neighbour_program_hooks(void);
// The town tune's villager voices: a character plays its melody when it is ready to talk.
struct Actor;
// The music manager's request byte 2, set by the shop assistant's goodbye.

// What the town events use of the town and the characters: the town's exception states, the
// travelling visitor's data record and the play state's scene-entry flag.
int32_t town_in_exception_state(void);
void visitor_data_clear(void);
int32_t play_scene_entry_flag(void);
// Each of the calls above and the player's procedures of m_demo_player.h forward to their slot here:
// the program's table holds the player's calls, the event data's clear of the visitor's record
// and the owning modules' least forms.
struct Vec3f;
struct EventNeighbourHooks {
    int32_t (*player_lib_can_request_for)(PlayState* play, int32_t type);
    int32_t (*player_lib_request_talk_hold)(PlayState* play, Actor* partner, int32_t turn);
    int32_t (*player_lib_request_after_talk)(PlayState* play, int32_t flag, int32_t value);
    int32_t (*player_lib_request_enter_door)(PlayState* play, const Vec3f* position, uint16_t angle, int32_t kind,
                                             Actor* door, int32_t priority);
    int32_t (*player_lib_in_or_requested_16)(PlayState* play);
    Actor* (*m_player_get_door_actor)(PlayState* play);
    int32_t (*player_lib_holds_pointer)(PlayState* play, void* pointer);
    int32_t (*player_lib_can_be_controlled)(PlayState* play);
    int32_t (*town_in_exception_state)();
    void (*visitor_data_clear)();
    int32_t (*play_scene_entry_flag)();
};
extern EventNeighbourHooks event_neighbour_hooks;
EventNeighbourHooks event_neighbour_program_hooks(void);
// Player checks and counters used by the held-item and frame-service code (built with the
// player's checks, m_player_check.h) and the shovel's dig decision (an action 58-62 with its
// target, or -1).
struct PlayerActor;
struct PlayState;
struct Actor;
void m_player_sun_fix_date(void);
void m_player_sun_grace(void);
void m_player_sun_fade_check(PlayerActor* player);
void m_player_sun_count(PlayerActor* player);
void m_player_repeat_timer(PlayerActor* player, PlayState* play);
uint16_t m_player_shake_target(PlayerActor* player, Vec3f* out);
uint16_t* m_player_unit_item_near(const Vec3f* position, float distance_sq, float height);
void m_player_tree_effect(PlayState* play, uint16_t item, int32_t mode, int32_t ux, int32_t uz);
int32_t m_player_shovel_decision(PlayerActor* player, PlayState* play, bool second_shovel, Vec3f* target,
                                 uint16_t* item, Actor** actor);
bool m_player_shake_check(PlayState* play);
bool m_player_pick_up_check(PlayState* play);
bool m_player_gesture_check(PlayState* play, bool only_update);
void m_player_cue_step(PlayerActor* player, PlayState* play, float frame_before);
void m_player_talk_start_fish(Actor* actor, PlayState* play);
