// The fill rectangle: a screen-space quad in the fill colour (fill and copy cycles) or the
// rasterised colour.
#include "console/gx/gx.h"
#include "console/widescreen/widescreen.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

namespace {

// The factor is 1/320, mapping a 640-wide screen to clip space: 0 gives -1, 320 gives 0 and 640
// gives 1.
float clip_x(uint32_t x) { return static_cast<float>(x) * 0.003125f - 1.0f; }
// The factor is -1/240, as screen y grows downwards and clip y upwards: 0 gives 1 and 480 gives
// -1.
float clip_y(uint32_t y) { return static_cast<float>(y) * -0.004166667f + 1.0f; }

// Inputs A, B and C are all zero, so the stage outputs just its D input, clamped.
void stage_output(uint32_t stage, uint32_t color_d, uint32_t alpha_d) {
    gx_set_tev_stage_sources(stage, 255, 255, 4);
    gx_set_tev_color_inputs(stage, 15, 15, 15, color_d);
    gx_set_tev_alpha_inputs(stage, 7, 7, 7, alpha_d);
    gx_set_tev_color_op(stage, 0, 0, 0, true, 0);
    gx_set_tev_alpha_op(stage, 0, 0, 0, true, 0);
}

} // namespace

void gfxemu_mark_rect_replaced(GfxEmuState* s) {
    s->dirty.combine = 1;
    s->dirty.alpha_depth = 1;
    s->dirty.geometry = 1;
    s->dirty.projection = 1;
    s->dirty.channels = 1;
    s->dirty.texture_matrices = 1;
}

void gfxemu_fill_rect(GfxEmuState* s) {
    // Pending state is written first, so that the settings below replace it for this quad and are
    // not overwritten by it.
    gfxemu_flush_state(s, -1, 0, false);
    const uint32_t w0 = s->cmd.w0, w1 = s->cmd.w1;
    // Coordinates are 12-bit with two fraction bits; the shift drops the fraction and leaves whole
    // pixels from 0 to 1023.
    uint32_t lrx = (w0 >> 14) & 0x3FF, lry = (w0 >> 2) & 0x3FF;
    const uint32_t ulx = (w1 >> 14) & 0x3FF, uly = (w1 >> 2) & 0x3FF;
    if (s->othermode_h & G_CYC_COPY_OR_FILL_BIT) {
        gx_set_tev_stage_count(1);
        stage_output(0, 2, 6); // TEV register 0, konst alpha
        gx_set_tev_konst_alpha_select(0, 0);
        gx_set_z_mode(false, 7, false);
        // In these cycles the lower-right corner is inclusive: a rectangle from 0 to 319 must
        // reach 320 to cover its last column.
        ++lrx;
        ++lry;
    } else {
        gx_set_tev_stage_count(2);
        stage_output(0, 10, 5); // rasterised colour and alpha
        stage_output(1, 10, 5);
    }
    gx_set_channel_control(4, false, 0, 0, 0, 0, 2);
    gx_set_tex_gen_count(0);
    pc_widescreen_projection(gfxemu_fixed_ortho, 1);
    gx_set_current_matrix(0);
    gx_set_cull_mode(0);
    gx_clear_vertex_descriptors();
    gx_set_vertex_descriptor(9, 1);
    gx_set_vertex_attr_format(0, 9, 0, 4, 0);
    // Opens one quad in vertex format 0; the count of 4 must match the positions sent before
    // GXEnd.
    GXBegin(0x80, 0, 4);
    gx_position_2f32(clip_x(ulx), clip_y(uly));
    gx_position_2f32(clip_x(lrx), clip_y(uly));
    gx_position_2f32(clip_x(lrx), clip_y(lry));
    gx_position_2f32(clip_x(ulx), clip_y(lry));
    GXEnd();
    gfxemu_mark_rect_replaced(s);
    for (uint8_t& t : s->dirty.tile) t = 1;
}
