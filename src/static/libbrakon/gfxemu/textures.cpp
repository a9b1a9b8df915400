// The texture side of the interpreter: tiles bound by the state writer, the converted-texture
// cache and the per-frame palette staging area. Nothing is converted yet, so these hold no state.
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

void gfxemu_write_textures(GfxEmuState*, int, int, bool) {}

void gfxemu_clear_texture_cache() {}

void gfxemu_reset_palette_staging() {}
