// What the game core uses of the player character.
#pragma once

#include <cstdint>

struct PlayState;

struct PlayerServices {
    // The record's clothing item and clothing index.
    void (*player_clothing_set)(uint8_t* record, uint16_t item);
    // 1 while the wider view is in force and no title demo plays.
    int32_t (*player_lib_wide_view_active)();
    // The player's current action number.
    int32_t (*player_lib_action)(PlayState* play);
    // The title demo: the player's demo value, its recorded pad values, and the request to stop.
    void (*player_lib_demo_value_set)(int32_t value);
    void (*player_lib_demo_pad_set)(uint16_t button1, uint16_t button2, int8_t stick_x, int8_t stick_y);
    void (*player_lib_request_service_2)(PlayState* play);
};

PlayerServices& player_services();
PlayerServices player_standins();
void install_player_services(const PlayerServices& table);

void player_clothing_set(uint8_t* record, uint16_t item);
int32_t player_lib_wide_view_active(void);
int32_t player_lib_action(PlayState* play);
void player_lib_demo_value_set(int32_t value);
void player_lib_demo_pad_set(uint16_t button1, uint16_t button2, int8_t stick_x, int8_t stick_y);
void player_lib_request_service_2(PlayState* play);
