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
};

MenuServices& menu_services();
MenuServices menu_standins();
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
