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

// Lends the game data file's display lists `bytes` bytes of the program's own memory at `base`
// for the frame being built (`list`: display list commands, which they may call at `base`). A
// file's list reaches the program's memory only through a segment set to the base of such a
// piece, and reads no further than the bytes lent; any other use is not made and is logged once.
// A piece lent where another was replaces it; past the pool's room a piece is not lent.
void gfxemu_lend(const void* base, uint64_t bytes, bool list);

// Walks one list on the given state; returns the state's error count.
int32_t gfxemu_run_list(GfxEmuState* state, const GfxCommand* list);

// The single interpreter instance.
GfxEmuState* gfxemu_state();
