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

// Colour registers, fog, combiner, depth, blend and alpha compare join here with the combiner
// code; the cull mode follows the geometry mode.
void gfxemu_write_render_state(GfxEmuState* s) {
    if (s->dirty.fill_color || s->dirty.lod_fraction) {
        gx_set_tev_color(1, GXColor{s->fill_rgba[0], s->fill_rgba[1], s->fill_rgba[2], s->fill_rgba[3]});
        s->dirty.fill_color = 0;
        s->dirty.lod_fraction = 0;
    }
    if (s->dirty.geometry) {
        gfxemu_apply_cull_mode(s);
        s->dirty.geometry = 0;
    }
}

void gfxemu_apply_cull_mode(GfxEmuState* s) {
    const uint32_t mode = ((s->geometry_mode & G_CULL_BACK) ? 1 : 0) + ((s->geometry_mode & G_CULL_FRONT) ? 2 : 0);
    gx_set_cull_mode(mode);
}
