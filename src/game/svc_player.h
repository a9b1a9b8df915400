// What the game core uses of the player character.
#pragma once

#include <cstdint>

struct PlayState;

struct PlayerServices {
    // The record's clothing item and clothing index.
    void (*player_clothing_set)(uint8_t* record, uint16_t item);
    // The player library's scene set-up and requests.
    int32_t (*player_lib_action_condition)(PlayState* play);
    void (*player_lib_request_service_2)(PlayState* play);
    void (*player_lib_model_bank_set)(PlayState* play);
    void (*player_lib_clothing_texture_bank)(PlayState* play, int32_t slot, int32_t offset);
    void (*player_lib_clothing_palette_bank)(PlayState* play, int32_t slot, int32_t offset);
    void (*player_lib_work_bank)(PlayState* play);
    void (*player_lib_scene_setup)(PlayState* play, int32_t offset, int32_t slot);
};

PlayerServices& player_services();
PlayerServices player_standins();
void install_player_services(const PlayerServices& table);

void player_clothing_set(uint8_t* record, uint16_t item);
int32_t player_lib_action_condition(PlayState* play);
void player_lib_request_service_2(PlayState* play);
void player_lib_model_bank_set(PlayState* play);
void player_lib_clothing_texture_bank(PlayState* play, int32_t slot, int32_t offset);
void player_lib_clothing_palette_bank(PlayState* play, int32_t slot, int32_t offset);
void player_lib_work_bank(PlayState* play);
void player_lib_scene_setup(PlayState* play, int32_t offset, int32_t slot);
