// The confirm window (kind 15): "Is this OK?" with "Yes", "Rewrite" and, in most layouts, "Throw
// it out". The answer (0, 1 or 2; 1 also for B) is left in the window's arg_b.
#pragma once

#include <cstdint>

struct submenu_manager;
struct PlayState;

struct confirm_work {
    uint8_t list_shown;
    uint8_t cursor;
    uint8_t blink_phase; // 0-29
    uint8_t blink_alpha;
    float list_scale; // 0 to 1
    float blink_accumulator;
};

// The layouts by arg_a (0-4): choices, frame offset, list position, choice-text offset.
struct confirm_layout {
    int32_t choices;
    float frame_x, frame_y;
    float list_x, list_y;
    float text_x, text_y;
    const char* list_asset;
    const char* list_texture;
};
const confirm_layout& confirm_layout_of(int32_t arg_a);

void confirm_window_construct(submenu_manager* manager);
void confirm_window_destruct(submenu_manager* manager);
void confirm_window_set(submenu_manager* manager);
void confirm_window_move(submenu_manager* manager);
void confirm_window_draw(submenu_manager* manager, PlayState* play);
