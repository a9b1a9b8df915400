// What the game core uses of the player character.
#pragma once

#include <cstdint>

struct Actor;
struct PlayState;

struct PlayerServices {
    // The record's clothing item and clothing index.
    void (*player_clothing_set)(uint8_t* record, uint16_t item);
    // 1 while the wider view is in force and no title demo plays.
    int32_t (*player_lib_wide_view_active)();
    // The player's current action number.
    int32_t (*player_lib_action)(PlayState* play);
    Actor* (*player_lib_get_actor)(PlayState*);
    int32_t (*player_lib_requested_action)(PlayState*);
    uint8_t (*player_lib_status)(PlayState*);
    void (*player_lib_scene_reset)();
    void (*player_lib_scene_cleanup)();
};

PlayerServices& player_services();
PlayerServices player_standins();
void install_player_services(const PlayerServices& table);

void player_clothing_set(uint8_t* record, uint16_t item);
int32_t player_lib_wide_view_active(void);
int32_t player_lib_action(PlayState* play);
Actor* player_lib_get_actor(PlayState* play);
int32_t player_lib_requested_action(PlayState* play);
uint8_t player_lib_status(PlayState* play);
void player_lib_scene_reset(void);
void player_lib_scene_cleanup(void);
