// The GX state every frame of the interpreter starts from.
#include <cstring>

#include "console/gx/gx.h"
#include "console/widescreen/widescreen.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/gx_values.h"

namespace {

constexpr uint32_t kGxFormatI8 = 1;
// Six sixths make lines one pixel wide.
constexpr uint8_t kLineWidth = 6; // sixths of a pixel

// An 8 x 4 I8 texture of 0x88 bound to every map until a tile is bound.
alignas(32) uint8_t g_dummy_texels[32];
GXTextureObject g_dummy_texture;

const float kIdentity34[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// The render mode's reset of the GX state.
void general_reset() {
    // Each generator i reads its own source, TEX0 + i, through identity matrices;
    // gfxemu_write_gx_defaults later points generator 1 back at TEX0.
    for (uint32_t i = 0; i < 8; ++i)
        gx_set_tex_coord_gen_full(i, 1, kGxTexCoord0 + i, kGxIdentity, false, kGxPostIdentity);
    gx_set_tex_gen_count(1);
    gx_clear_vertex_descriptors();
    gx_invalidate_vertex_cache();
    gx_set_line_width(6, 0);
    gx_set_point_size(6, 0);
    gx_load_position_matrix(kIdentity34, 0);
    gx_load_normal_matrix(kIdentity34, 0);
    gx_load_texture_matrix(kIdentity34, kGxIdentity, 0);
    gx_set_current_matrix(0);
    gx_set_viewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    gx_set_scissor(0, 0, 640, 480);
    gx_set_cull_mode(2);
    GXSetClipMode(0);
    gx_set_channel_count(0);
    gx_set_tev_stage_count(1);
    // Table 0 leaves the channels as they are. Tables 1 to 3 copy red, green or blue into all
    // three colour channels and keep alpha, so a stage can use a single component as grey.
    gx_set_tev_swap_table(0, 0, 1, 2, 3);
    gx_set_tev_swap_table(1, 0, 0, 0, 3);
    gx_set_tev_swap_table(2, 1, 1, 1, 3);
    gx_set_tev_swap_table(3, 2, 2, 2, 3);
    gx_set_indirect_stage_count(0);
    gx_set_fog(0, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{0, 0, 0, 0});
    gx_set_blend_mode(0, 4, 5, 0);
    gx_set_z_mode(true, 3, true);
    gx_set_z_compare_location(true);
    gx_set_dither(false);
    gx_set_dst_alpha(false, 0);
}

// With A, B and C zero and D the previous result, the stage hands on what it received, and it uses
// no texture or raster colour.
void pass_through_stage(uint32_t stage) {
    gx_set_tev_stage_sources(stage, 255, 255, 255);
    gx_set_tev_color_inputs(stage, 15, 15, 15, 0);
    gx_set_tev_alpha_inputs(stage, 7, 7, 7, 0);
    gx_set_tev_color_op(stage, 0, 0, 0, true, 0);
    gx_set_tev_alpha_op(stage, 0, 0, 0, true, 0);
}

} // namespace

void gfxemu_write_gx_defaults(GfxEmuState* s) {
    // The reset has to come first: the calls below override parts of it, such as the channel count
    // (0 to 1), the coordinate generators (1 to 2) and the TEV stages (1 to 2).
    general_reset();

    gx_set_alpha_update(false);
    GXSetPixelFmt(1, 0);
    gx_set_dither(true);
    gx_invalidate_vertex_cache();

    pc_widescreen_projection(gfxemu_fixed_ortho, 1);
    gfxemu_identity_matrices(s);
    gx_load_position_matrix(kIdentity34, 0);
    gx_load_normal_matrix(kIdentity34, 0);

    gx_set_channel_count(1);
    gx_set_channel_control(4, false, 0, 0, 0, 0, 2);
    gx_set_tex_gen_count(2);
    gx_set_tex_coord_gen_full(0, 1, kGxTexCoord0, kGxIdentity, false, kGxPostIdentity);
    // Both generators read TEX0, since a vertex carries a single s, t pair that two textures have
    // to share.
    gx_set_tex_coord_gen_full(1, 1, kGxTexCoord0, kGxIdentity, false, kGxPostIdentity);

    gx_set_tev_stage_count(2);
    gx_set_tev_stage_sources(0, 255, 255, 4);
    gx_set_tev_color_inputs(0, 15, 15, 15, 12); // ONE
    gx_set_tev_alpha_inputs(0, 7, 7, 7, 6);     // KONST
    gx_set_tev_color_op(0, 0, 0, 0, true, 0);
    gx_set_tev_alpha_op(0, 0, 0, 0, true, 0);
    // Stage 1 is already active, so it must pass on stage 0's result; stages 2 to 7 are set the
    // same way for when the stage count is raised.
    for (uint32_t stage = 1; stage < 8; ++stage) pass_through_stage(stage);

    gx_set_current_matrix(0);
    gx_set_line_width(kLineWidth, 0);

    std::memset(g_dummy_texels, 0x88, sizeof g_dummy_texels);
    // This function runs again for later frames, so the object set up by the previous call is
    // released before it is initialised anew. The 32 bytes are exactly 8 x 4 texels of one byte
    // each.
    gx_release_texture_object(&g_dummy_texture);
    gx_init_texture_object(&g_dummy_texture, g_dummy_texels, 8, 4, kGxFormatI8, 0, 0, false);
    for (uint32_t map = 0; map < 8; ++map) gx_load_texture_object(&g_dummy_texture, map);

    // Marks all state as needing a write, so nothing left from the last frame is assumed to be in
    // GX. Filling bytes works because the fields of GfxEmuDirty are all uint8_t; a wider field
    // would read 0x0101 or more instead of 1.
    std::memset(&s->dirty, 1, sizeof s->dirty);
    s->texture_edge_alpha = kGfxTextureEdgeAlphaDefault;
    s->texture_scale_s = 32.0f;
    s->texture_scale_t = 32.0f;
}
