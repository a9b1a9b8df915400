// The display-list interpreter's entry points: the game core's frame submit and the boot
// warning screens hand their 16-byte command lists to it once per frame.
#pragma once

#include <cstdint>

#include "static/libbrakon/gfxemu/gfx_command.h"

struct GfxEmuState;

struct GfxEmuUcode {
    int32_t variant;
    const void* ucode;
};

void gfxemu_begin_frame();
void gfxemu_set_ucode_table(int32_t count, const GfxEmuUcode* table);
void gfxemu_select_ucode(const void* ucode);
int32_t gfxemu_process_list(const GfxCommand* list);
void gfxemu_reset_gx_state();
void gfxemu_clear_texture_cache();
void gfxemu_reset_palette_staging();
// The port's frame-end hook: clears the address-resolution counter, empties the palette staging.
void gfxemu_reset_frame_counter();
void gfxemu_register_pair(const void* module_start, const void* module_end);
int32_t gfxemu_debug_value_get(int32_t index);
void gfxemu_debug_value_set(int32_t index);

// Walks one list on the given state; returns the state's error count.
int32_t gfxemu_run_list(GfxEmuState* state, const GfxCommand* list);

// The single interpreter instance.
GfxEmuState* gfxemu_state();
