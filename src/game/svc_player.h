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
    // The player library's scene set-up and requests.
    int32_t (*player_lib_action_condition)(PlayState* play);
    // 1 while the player swings or holds a catch in the net (44 with a net target, 45, 47, 48) or
    // lands a fish (55-57).
    int32_t (*player_lib_tool_action)(PlayState* play);
    void (*player_lib_request_service_2)(PlayState* play);
    void (*player_lib_model_bank_set)(PlayState* play);
    void (*player_lib_clothing_texture_bank)(PlayState* play, int32_t slot, int32_t offset);
    void (*player_lib_clothing_palette_bank)(PlayState* play, int32_t slot, int32_t offset);
    void (*player_lib_work_bank)(PlayState* play);
    void (*player_lib_scene_setup)(PlayState* play, int32_t offset, int32_t slot);
    // The title demo: the player's demo value and its recorded pad values.
    void (*player_lib_demo_value_set)(int32_t value);
    void (*player_lib_demo_pad_set)(uint16_t button1, uint16_t button2, int8_t stick_x, int8_t stick_y);
    // The on-screen clock's display state and the item the player faces (0 none).
    int32_t (*player_lib_clock_display_state)();
    uint16_t (*player_lib_shown_item)();
    // Whether the HUD may start its room hint (the player's answer to the value; 0 without a
    // player or while a menu blocks).
    int32_t (*player_lib_hud_ready)(int32_t value);
};

PlayerServices& player_services();
// The program's table, built by the player's module from its real procedures.
PlayerServices player_program_table(void);
void install_player_services(const PlayerServices& table);

void player_clothing_set(uint8_t* record, uint16_t item);
int32_t player_lib_wide_view_active(void);
int32_t player_lib_action(PlayState* play);
Actor* player_lib_get_actor(PlayState* play);
int32_t player_lib_requested_action(PlayState* play);
uint8_t player_lib_status(PlayState* play);
// 1 when bit 7 of the player's status byte is clear.
int32_t player_lib_flag_clear(PlayState* play);
void player_lib_scene_reset(void);
void player_lib_scene_cleanup(void);
int32_t player_lib_action_condition(PlayState* play);
int32_t player_lib_tool_action(PlayState* play);
void player_lib_request_service_2(PlayState* play);
void player_lib_model_bank_set(PlayState* play);
void player_lib_clothing_texture_bank(PlayState* play, int32_t slot, int32_t offset);
void player_lib_clothing_palette_bank(PlayState* play, int32_t slot, int32_t offset);
void player_lib_work_bank(PlayState* play);
void player_lib_scene_setup(PlayState* play, int32_t offset, int32_t slot);
void player_lib_demo_value_set(int32_t value);
void player_lib_demo_pad_set(uint16_t button1, uint16_t button2, int8_t stick_x, int8_t stick_y);
int32_t player_lib_clock_display_state(void);
uint16_t player_lib_shown_item(void);
int32_t player_lib_hud_ready(int32_t value);
