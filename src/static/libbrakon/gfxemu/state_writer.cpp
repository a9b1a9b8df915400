// Writes the parts of the state that changed since the last draw, in a fixed order.
#include "console/gx/gx.h"
#include "console/widescreen/widescreen.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

void gfxemu_flush_state(GfxEmuState* s, int tile, int levels, bool texture_matrices) {
    gfxemu_write_render_state(s);
    if (s->dirty.projection) {
        pc_widescreen_projection(s->projection, static_cast<int32_t>(s->projection_is_ortho));
        s->dirty.projection = 0;
    }
    gfxemu_write_lights(s);
    gfxemu_write_channels(s);
    gfxemu_write_textures(s, tile, levels, texture_matrices);
}
