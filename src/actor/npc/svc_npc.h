// What the villager framework calls of its neighbours: the think and talk processes and the
// actions of the villager framework itself, the house structure's door, and the greeting values
// of the player's record. Built by npc_neighbours_program_table() (the real calls and the least
// forms) and installed by the program; tests replace single slots.
#pragma once

#include <cstdint>

struct Actor;
struct PlayState;
struct npc_request_control;

struct NpcNeighbours {
    // Think and talk processes: the table's think, cut-scene orders, talk start and talk request;
    // the current talk process's main step, the player-talk availability of a frame and the
    // controller's own talk end of town villagers.
    int32_t (*npc_think)(Actor* actor, PlayState* play, int32_t process, int32_t mode);
    int32_t (*npc_apply_demo_orders)(Actor* actor);
    void (*npc_start_talk_process)(Actor* actor, PlayState* play, uint8_t process);
    int32_t (*npc_request_talk)(Actor* actor, int32_t message);
    void (*npc_talk_process_main)(Actor* actor, PlayState* play);
    void (*npc_player_talk_check)(Actor* actor, PlayState* play);
    int32_t (*npc_town_talk_end)(Actor* actor);
    // The current action's procedure: mode 0 initialise, 1 take the request's argument, 2 step.
    void (*npc_action)(Actor* actor, PlayState* play, int32_t mode);
    // The house structure's door: request 1 (going in) or 2 (coming out); 1 when accepted.
    int32_t (*house_door_request)(Actor* structure, int32_t request);
    // The current player's greeting state and group value.
    void (*player_greeting)(int32_t* state, int32_t* group);
    // The field item layer: trample the flower on a unit (item 42-66 becomes item + 25, 1 when
    // done) and start an item animation of a kind on a unit.
    int32_t (*field_item_trample)(uint16_t item, int32_t unit_x, int32_t unit_z, uint16_t name_id);
    void (*field_item_animate)(int32_t unit_x, int32_t unit_z, int32_t kind);
    // The menus' melodies: the talk melody of a villager or special character.
    void (*score_play_npc_melody)(Actor* actor);
    // The player's animated figure: its runtime flag (set while the player holds it out).
    int32_t (*figure_held_flag)();
    // The player record's flag (bit 9 of its flags word) that keeps the house's look byte.
    int32_t (*player_house_look_kept)();
    // The request control's talk processes: errands, hand-ins and the two chats.
    void (*request_talk_errand)(npc_request_control* control);
    void (*request_talk_hand_in)(npc_request_control* control);
    void (*request_talk_chat_b)(npc_request_control* control);
    void (*request_talk_chat_a)(npc_request_control* control);
};

extern NpcNeighbours npc_neighbours;
NpcNeighbours npc_neighbours_program_table(void);
