// The texture rectangle: a screen-space quad textured from one tile, three records long.
#include "console/gx/gx.h"
#include "console/widescreen/widescreen.h"
#include "static/libbrakon/gfxemu/gx_values.h"
#include "static/libbrakon/gfxemu/textures.h"

namespace {

// Maps a 640 by 480 screen to clip space: x 0, 320 and 640 become -1, 0 and 1. In y the sign is
// flipped because screen rows count downwards, so 0 becomes 1 and 480 about -1.
float clip_x(float x) { return x * 0.003125f - 1.0f; }
float clip_y(float y) { return y * -0.004166667f + 1.0f; }

} // namespace

// Reads the current command and the two after it, so all three must be readable. The corners are
// in the first, the texture start in the second's w1 and the steps in the third's w1.
void gfxemu_cmd_texture_rect(GfxEmuState* s) {
    const GfxCommand* c = s->cur;
    const uint32_t w0 = c[0].w0, w1 = c[0].w1;
    const int tile = static_cast<int>((w1 >> 24) & 7);
    // Corners are in quarter pixels: a field of 1280 is 320.0.
    float lrx = static_cast<float>((w0 >> 12) & 0xFFF) / 4.0f, lry = static_cast<float>(w0 & 0xFFF) / 4.0f;
    const float ulx = static_cast<float>((w1 >> 12) & 0xFFF) / 4.0f, uly = static_cast<float>(w1 & 0xFFF) / 4.0f;
    // The casts to int16_t keep the sign, so starts and steps may be negative. Starts have 5
    // fraction bits and steps 10, so a step of 1024 is one texel per pixel.
    const float s_start = static_cast<float>(static_cast<int16_t>(c[1].w1 >> 16)) / 32.0f;
    const float t_start = static_cast<float>(static_cast<int16_t>(c[1].w1)) / 32.0f;
    const float dsdx = static_cast<float>(static_cast<int16_t>(c[2].w1 >> 16)) / 1024.0f;
    const float dtdy = static_cast<float>(static_cast<int16_t>(c[2].w1)) / 1024.0f;

    // This comes before the GX calls below, so that their settings are the ones in force for the
    // draw.
    gfxemu_flush_state(s, tile, 0, false);
    const bool copy_or_fill = (s->othermode_h & G_CYC_COPY_OR_FILL_BIT) != 0;
    // The second stage samples the following tile, wrapping from 7 to 0.
    const uint32_t map = static_cast<uint32_t>(tile), next_map = static_cast<uint32_t>((tile + 1) & 7);
    if (copy_or_fill) {
        gx_set_tev_stage_count(1);
        gx_set_tev_stage_sources(0, 0, map, kGxNone);
        gx_set_tev_color_inputs(0, 15, 15, 15, 8);
        gx_set_tev_alpha_inputs(0, 7, 7, 7, 4);
        gx_set_tev_color_op(0, 0, 0, 0, true, 0);
        gx_set_tev_alpha_op(0, 0, 0, 0, true, 0);
        gx_set_z_mode(false, 7, false);
        // In copy and fill modes the lower right corner is inclusive, so a field for pixel 319
        // must reach 320. The texture end below grows with it, since it is computed from the moved
        // corner.
        lrx += 1.0f;
        lry += 1.0f;
    }
    gx_set_channel_control(kGxChannel0, false, 0, 0, 0, 0, 2);
    const float half = gfxemu_bilinear(s) && s->texel_centre_mode != 1 ? 0.5f : 0.0f;
    pc_widescreen_projection(gfxemu_fixed_ortho, 1);
    gx_set_current_matrix(0);
    gx_set_tex_coord_gen(0, kGxTexMtx2x4, kGxTexCoord0, kGxIdentity);
    gx_set_tev_stage_sources(0, 0, map, copy_or_fill ? kGxNone : kGxChannel0);
    if (!copy_or_fill) {
        gx_set_tex_coord_gen(1, kGxTexMtx2x4, kGxTexCoord0, kGxIdentity);
        gx_set_tev_stage_sources(1, 1, next_map, kGxChannel0);
    }
    gx_set_cull_mode(0);
    gx_clear_vertex_descriptors();
    gx_set_vertex_descriptor(9, 1);
    gx_set_vertex_descriptor(13, 1);
    gx_set_vertex_attr_format(0, 9, 0, 4, 0);
    gx_set_vertex_attr_format(0, 13, 1, 4, 0);

    const GfxEmuTileInfo& info = s->texture.tiles[tile].info;
    const GfxEmuTileSize& z = s->texture.sizes[tile];
    // A tile with no size yet would divide by zero below.
    const float w = info.width != 0 ? static_cast<float>(info.width) : 1.0f;
    const float h = info.height != 0 ? static_cast<float>(info.height) : 1.0f;
    const float s0 = static_cast<float>(z.uls) / 16.0f, t0 = static_cast<float>(z.ult) / 16.0f;
    // The far coordinate is the start plus step times the rectangle's extent, less the tile start,
    // over the texture width. With step 1, x from 10 to 42, zero starts and width 32, it goes from
    // 0 to 1.
    const float s_ul = (s_start - s0 + half) / w, s_lr = (dsdx * (lrx - ulx) + s_start - s0 + half) / w;
    const float t_ul = (t_start - t0 + half) / h, t_lr = (dtdy * (lry - uly) + t_start - t0 + half) / h;
    // The corners go round the quad from the upper left. Position then texture coordinate must
    // match the two descriptors set above.
    GXBegin(0x80, 0, 4);
    gx_position_2f32(clip_x(ulx), clip_y(uly));
    gx_tex_coord_2f32(s_ul, t_ul);
    gx_position_2f32(clip_x(lrx), clip_y(uly));
    gx_tex_coord_2f32(s_lr, t_ul);
    gx_position_2f32(clip_x(lrx), clip_y(lry));
    gx_tex_coord_2f32(s_lr, t_lr);
    gx_position_2f32(clip_x(ulx), clip_y(lry));
    gx_tex_coord_2f32(s_ul, t_lr);
    GXEnd();
    // The projection, matrix, stages and vertex format were set directly above, so the interpreter
    // must be told that they were replaced.
    gfxemu_mark_rect_replaced(s);
}
