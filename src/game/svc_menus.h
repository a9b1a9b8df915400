// What the game core uses of the menus.
#pragma once

#include <cstdint>

struct GameState;
struct PlayState;

struct MenuServices {
    void (*hold_gauge_update)();
    void (*hold_gauge_draw)(GameState* state);
    // 1 when the current player's first (second) 40-entry collection record is complete.
    int32_t (*player_list_a_complete)();
    int32_t (*player_list_b_complete)();
    void (*submenu_pre_init)();
    void (*submenu_manager_clear)(void*);
    void (*submenu_manager_step)(void*);
    void (*submenu_check_open_button)(void*);
    void* (*submenu_draw)(void*, PlayState*);
    void (*submenu_release_overlay)(void*);
    void (*hand_cursor_screen_offset)(float*, float*);
    // A design record's 32-byte palette and 512-byte texture.
    void (*design_copy_palette)(uint8_t* destination, const uint8_t* design);
    void (*design_copy_texture)(uint8_t* destination, const uint8_t* design);
    // Sixteen notes of a melody packed as 4-bit notes in 64 bits.
    void (*score_unpack_melody)(uint8_t* destination, const uint8_t* packed);
    // The menu's per-scene set-up.
    void (*submenu_scene_setup)(PlayState* play);
    // The chime position, the tune and design resets and the saved slots of the event record.
    void (*sound_position_from_listener)(uint8_t* record);
    void (*town_tune_reset)();
    void (*town_designs_reset)();
    void (*player_designs_reset_all)();
    void (*player_designs_reset)(int32_t player);
    void (*menu_saved_slots_reset)(uint8_t* record);
};

MenuServices& menu_services();
// The program's table: the menus' calls.
MenuServices menu_program_table();
void install_menu_services(const MenuServices& table);

void hold_gauge_update(void);
void hold_gauge_draw(GameState* state);
int32_t player_list_a_complete(void);
int32_t player_list_b_complete(void);
void submenu_pre_init(void);
void submenu_manager_clear(void* record);
void submenu_manager_step(void* record);
void submenu_check_open_button(void* record);
void* submenu_draw(void* record, PlayState* play);
void submenu_release_overlay(void* record);
void hand_cursor_screen_offset(float* x, float* y);
void design_copy_palette(uint8_t* destination, const uint8_t* design);
void design_copy_texture(uint8_t* destination, const uint8_t* design);
void score_unpack_melody(uint8_t* destination, const uint8_t* packed);
void submenu_scene_setup(PlayState* play);
void sound_position_from_listener(uint8_t* record);
void town_tune_reset(void);
void town_designs_reset(void);
void player_designs_reset_all(void);
void player_designs_reset(int32_t player);
void menu_saved_slots_reset(uint8_t* record);
