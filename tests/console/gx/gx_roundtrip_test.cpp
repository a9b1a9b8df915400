// GX calls through the FIFO into the decoded register state, and the interface's own
// computations (objects, lights, projections, render modes).
#include <cmath>

#include "console/gx/command_stream.h"
#include "gx_test_support.h"

namespace vantor::gx::test {
namespace {

// Sends GX calls through the FIFO and checks the register state decoded from them, together with
// values the interface computes itself, such as texture sizes, light coefficients and projected
// points. The fixture flushes the defaults of gx_init, so each of its tests starts from a decoded
// baseline. A call first changes the API shadow or writes to the FIFO, and its effect is looked up
// in the register state only after gx_flush. Tests that read the shadow or the FIFO size need no
// flush for that. The pure calculations use plain tests without the fixture.
class GxRoundTripTest : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        gx_init(nullptr, 0);
        gx_flush();
    }
};

TEST_F(GxRoundTripTest, InitDefaultsReachTheRegisterState) {
    const RegisterState& s = register_state();
    EXPECT_EQ(s.cull_mode, 2u);
    EXPECT_EQ(s.num_tev_stages, 1);
    EXPECT_EQ(s.num_tex_gens, 1);
    EXPECT_EQ(s.gx_viewport, (std::array<float, 6>{0, 0, 640, 480, 0, 1}));
    EXPECT_EQ(s.gx_scissor, (std::array<uint32_t, 4>{0, 0, 640, 480}));
    EXPECT_EQ(s.z_compare, 3u);
    EXPECT_EQ(s.blend_src, 4u);
    EXPECT_EQ(s.tev_stages[0].color_d, 8u); // replace preset
    EXPECT_EQ(s.tev_stages[0].tex_map, 0u);
    // 255 is how a stage without a texture map decodes; init gives only the low stages a map.
    EXPECT_EQ(s.tev_stages[9].tex_map, 255u);
    EXPECT_EQ(s.swap_tables[2].red, 1u);
    EXPECT_EQ(s.tex_gens[3].source, 7u); // GX_TG_TEX3
    EXPECT_EQ(s.tex_gens[3].matrix, 60u);
    EXPECT_EQ(s.tex_gens[3].post_matrix, 125u);
    EXPECT_FLOAT_EQ(s.clear_color.x, 0x40 / 255.f);
    EXPECT_EQ(s.pos_nrm_matrices[0].pos[1][1], 1.f);
    EXPECT_EQ(s.channel_colors[0].material.w, 1.f);
    EXPECT_EQ(s.channels[0].attn_fn, 2u);
}

TEST_F(GxRoundTripTest, StateCallsRoundTrip) {
    gx_set_viewport(10, 20, 300, 200, 0.25f, 0.75f);
    gx_set_scissor(8, 16, 100, 50);
    gx_set_cull_mode(1);
    gx_set_z_mode(true, 1, false);
    gx_set_blend_mode(3, 2, 3, 5);
    gx_set_dst_alpha(true, 0x7F);
    gx_set_alpha_compare(4, 10, 2, 6, 20);
    gx_set_tev_color(2, {255, 0, 128, 64});
    // This variant takes signed components, so -255 must come back as -1.0 and not be clamped to
    // 0.
    gx_set_tev_color_s10(3, {-255, 10, 20, 30});
    gx_set_tev_swap_mode(4, 1, 2);
    gx_set_tev_konst_color_select(5, 12);
    gx_set_indirect_stage_count(2);
    gx_set_indirect_stage_order(1, 3, 5);
    gx_set_indirect_stage_scale(1, 4, 5);
    const float m[2][3] = {{0.5f, 0, 0}, {0, -0.5f, 0}};
    // Indirect matrix ids start at 1, so id 2 ends up in decoded slot 1.
    gx_set_indirect_matrix(2, m, 3);
    // One call sets up consecutive stages: stage 4 gets the s form of matrix 2, decoded as 6, and
    // stage 5 the t form, decoded as 10, which also adds the result of the stage before.
    gx_set_tev_indirect_bump_st(4, 1, 2);
    gx_set_channel_count(2);
    // Channel 5 stands for a colour and alpha pair, and the check below reads it back from entry
    // 3.
    gx_set_channel_ambient_color(5, {0, 255, 0, 255});
    gx_set_line_width(12, 3);
    // Matrix ids count rows, three to a matrix, so id 9 selects position matrix 3.
    gx_set_current_matrix(9);
    gx_set_tex_coord_gen_full(5, 0, 1, 33, true, 70);
    gx_set_fog_range_adjust(true, 20, std::array<uint16_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}.data());
    // For type 1 the x and y offsets come from the fourth column, so 0.5 must come back as element
    // 3 of the decoded matrix.
    const float p[4][4] = {{2, 0, 0, 0.5f}, {0, 3, 0, 0.25f}, {0, 0, -1, -2}, {0, 0, 0, 1}};
    gx_set_projection(p, 1);
    gx_set_depth_bias(1, 2, 3, 4, 5);
    gx_flush();

    const RegisterState& s = register_state();
    const float viewport[6] = {10, 20, 300, 200, 0.25f, 0.75f};
    // The viewport travels as scales and offsets and is turned back into a rectangle, so the
    // floats are compared with a tolerance.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s.gx_viewport[i], viewport[i], 1e-6) << i;
    EXPECT_EQ(s.gx_scissor, (std::array<uint32_t, 4>{8, 16, 100, 50}));
    EXPECT_EQ(s.cull_mode, 1u);
    EXPECT_EQ(s.z_compare, 1u);
    EXPECT_EQ(s.z_update, 0);
    EXPECT_EQ(s.blend_mode, 3u);
    EXPECT_EQ(s.logic_op, 5u);
    EXPECT_EQ(s.dst_alpha, 0x7F);
    EXPECT_EQ(s.alpha_compare.comp0, 4u);
    EXPECT_EQ(s.alpha_compare.ref1, 20u);
    EXPECT_EQ(s.alpha_compare.op, 2u);
    EXPECT_FLOAT_EQ(s.tev_colors[2].x, 1.f);
    EXPECT_FLOAT_EQ(s.tev_colors[2].w, 64 / 255.f);
    EXPECT_FLOAT_EQ(s.tev_colors[3].x, -1.f);
    EXPECT_EQ(s.tev_stages[4].ras_swap, 1u);
    EXPECT_EQ(s.tev_stages[4].tex_swap, 2u);
    EXPECT_EQ(s.tev_stages[5].k_color_sel, 12u);
    EXPECT_EQ(s.num_ind_stages, 2);
    EXPECT_EQ(s.ind_stages[1].tex_map, 5u);
    EXPECT_EQ(s.ind_stages[1].tex_coord, 3u);
    EXPECT_EQ(s.ind_stages[1].scale_t, 5u);
    EXPECT_FLOAT_EQ(s.ind_matrices[1].m[0], 0.5f);
    EXPECT_FLOAT_EQ(s.ind_matrices[1].m[3], -0.5f);
    EXPECT_EQ(s.ind_matrices[1].scale_exp, 3);
    EXPECT_EQ(s.tev_stages[4].ind_matrix, 6u);
    EXPECT_EQ(s.tev_stages[5].ind_matrix, 10u);
    EXPECT_TRUE(s.tev_stages[5].ind_add_prev);
    EXPECT_EQ(s.num_channels, 2);
    EXPECT_FLOAT_EQ(s.channel_colors[3].ambient.y, 1.f);
    EXPECT_EQ(s.line_width, 12);
    EXPECT_EQ(s.line_tex_offset, 3u);
    EXPECT_EQ(s.pos_matrix_index, 3u);
    EXPECT_EQ(s.tex_gens[5].matrix, 33u);
    EXPECT_EQ(s.tex_gens[5].source, 1u);
    EXPECT_EQ(s.tex_gens[5].normalize, 1);
    EXPECT_EQ(s.tex_gens[5].post_matrix, 70u);
    EXPECT_EQ(s.fog_range_enabled, 1);
    EXPECT_EQ(s.fog_range_center, 20);
    EXPECT_EQ(s.fog_range_values[9], 10);
    EXPECT_EQ(s.projection_type, 1u);
    EXPECT_EQ(s.projection[3], 0.5f);
    EXPECT_EQ(s.projection[15], 1.f);
    EXPECT_EQ(s.depth_bias[4], 5.f);
}

TEST_F(GxRoundTripTest, FogSetterRoundTrips) {
    gx_set_fog(2, 10, 100, 1, 1000, {10, 20, 30, 0});
    gx_flush();
    const RegisterState& s = register_state();
    // Perspective fog: A = n f / ((e - s)(f - n)), C = s / (e - s), B from the mantissa of f / (f - n).
    EXPECT_NEAR(s.fog_a, 1000.f / (90.f * 999.f), 1e-4);
    // s = 10 and e = 100 give 10 / 90, about 0.111. The tolerances allow for the precision lost
    // when the values are packed into registers.
    EXPECT_NEAR(s.fog_c, 10.f / 90.f, 1e-4);
    EXPECT_NEAR(s.fog_b, 1000.f / 999.f, 1e-4);
    EXPECT_EQ(s.fog_type, 2);
    EXPECT_FLOAT_EQ(s.fog_color.z, 30 / 255.f);

    gx_set_fog(2, 5, 5, 1, 1, {0, 0, 0, 0}); // degenerate: a = c = 0, magnitude half of 8388638
    // Here e - s and f - n are both 0, so the formulas above would divide by zero; the setter has
    // to send fixed values instead.
    gx_flush();
    EXPECT_EQ(s.fog_a_raw, 0u);
    // Half of 8388638 is 4194319; the shift of 1 below belongs to this same magnitude.
    EXPECT_EQ(s.fog_b_magnitude, 8388638u / 2);
    EXPECT_EQ(s.fog_b_shift, 1u);
}

TEST_F(GxRoundTripTest, VertexDescriptorAndFormatsRoundTrip) {
    gx_clear_vertex_descriptors();
    const GXVtxDescList desc[] = {{GX_VA_POS, GX_DIRECT},
                                  {GX_VA_NBT, GX_INDEX16},
                                  {GX_VA_CLR0, GX_DIRECT},
                                  {GX_VA_TEX1, GX_INDEX8},
                                  {GX_VA_NULL, 0}};
    // GX_VA_NULL ends the list, as it does for the format list below, so both need it as their
    // last entry.
    gx_set_vertex_descriptors(desc);
    const GXVtxAttrFmtList fmts[] = {{GX_VA_POS, GX_POS_XYZ, GX_F32, 0},
                                     {GX_VA_NBT, GX_NRM_NBT3, GX_S16, 0},
                                     {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
                                     {GX_VA_TEX1, GX_TEX_ST, GX_S16, 7},
                                     {GX_VA_NULL, 0, 0, 0}};
    gx_set_vertex_attr_formats(4, fmts);
    gx_set_vertex_attr_format(6, GX_VA_TEX4, GX_TEX_ST, GX_U16, 9);
    // An empty draw is enough to send the dirty descriptor and formats. Format 6 is sent too,
    // although the draw uses format 4.
    GXBegin(GX_POINTS, 4, 0);
    GXEnd();
    gx_flush();
    const RegisterState& s = register_state();
    // NBT has no slot of its own after decoding: it shares the normal's, and the count in the
    // format tells the two apart.
    EXPECT_EQ(s.vertex_descriptor[GX_VA_NRM], GX_INDEX16);
    EXPECT_EQ(s.vertex_descriptor[GX_VA_TEX0 + 1], GX_INDEX8);
    EXPECT_EQ(s.vertex_formats[4][GX_VA_NRM].count, GX_NRM_NBT3);
    EXPECT_EQ(s.vertex_formats[4][GX_VA_TEX0 + 1].frac, 7u);
    EXPECT_EQ(s.vertex_formats[6][GX_VA_TEX0 + 4].frac, 9u);
    EXPECT_EQ(s.vertex_formats[6][GX_VA_TEX0 + 4].type, GX_U16);
    // 12 position + 6 NBT3 indices + 4 colour + 1 texture index.
    EXPECT_EQ(fifo::vertex_size(4), 23u);
}

TEST_F(GxRoundTripTest, VertexDescriptorShadowRules) {
    ApiState& a = api_state();
    gx_set_vertex_descriptor(GX_VA_NBT, GX_INDEX8);
    gx_set_vertex_descriptor(GX_VA_NRM, GX_NONE);
    // Normal and NBT share the two bits from bit 11. Switching the normal off must not remove an
    // NBT that is still on, so the bits clear only when both are off.
    EXPECT_EQ((a.vcd_low >> 11) & 3, GX_INDEX8); // NBT still present
    gx_set_vertex_descriptor(GX_VA_NBT, GX_NONE);
    EXPECT_EQ((a.vcd_low >> 11) & 3, 0u);
    gx_set_vertex_attr_format(2, GX_VA_NRM, GX_NRM_NBT3, GX_S8, 0);
    // Bit 9 selects three vectors per normal and bit 31 an index for each of them. Plain NBT
    // clears bit 31 again.
    EXPECT_EQ(a.vat_a[2] & (1u << 9 | 1u << 31), 1u << 9 | 1u << 31);
    gx_set_vertex_attr_format(2, GX_VA_NRM, GX_NRM_NBT, GX_S8, 0);
    EXPECT_EQ(a.vat_a[2] & (1u << 31), 0u);
    EXPECT_NE(a.vat_a[2] & (1u << 30), 0u); // set by gx_init, left alone
    // Clears the marks left by earlier calls, so the next check sees only what the following call
    // sets.
    a.dirty_vertex_formats = 0;
    uint32_t words[3] = {a.vat_a[3], a.vat_b[3], a.vat_c[3]};
    // This attribute has no field in the format words: the first two stay as they were, yet format
    // 3 is still marked dirty.
    gx_set_vertex_attr_format(3, GX_NRM_MTX_ARRAY, 1, 1, 1);
    EXPECT_EQ(a.dirty_vertex_formats, 1u << 3);
    EXPECT_EQ(a.vat_a[3], words[0]);
    EXPECT_EQ(a.vat_b[3], words[1]);
}

TEST_F(GxRoundTripTest, GXEndWarnsAboutUnevenVertexData) {
    LogCapture log;
    gx_set_vertex_attr_format(2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXBegin(GX_TRIANGLES, 2, 3);
    // Three vertices of three floats need 36 bytes, so 35 cannot be divided evenly.
    std::vector<uint8_t> bytes(35);
    gx_write_bytes(bytes.data(), 35);
    GXEnd();
    EXPECT_TRUE(log.contains("GXEnd: vertex data not evenly divisible: 35 bytes for 3 vertices"));
    // The short draw must not reach the decoder, where missing vertex data is fatal, so it is
    // dropped here.
    fifo::clear_buffer();
}

TEST_F(GxRoundTripTest, IndexedMatrixLoadsReadTheHostArray) {
    std::vector<float> matrices(24);
    for (int i = 0; i < 24; ++i) matrices[i] = float(i);
    gx_set_vertex_array(GX_POS_MTX_ARRAY, matrices.data(), 96, 48, 1);
    // Entry 1 starts at byte 48, which is float 12, and runs to float 23. Matrix id 3 is slot 1
    // because ids count rows. The array is read when the command is decoded, so it must stay alive
    // until the flush.
    gx_load_position_matrix_indexed(1, 3); // second matrix of the array into position matrix 1
    gx_flush();
    EXPECT_EQ(register_state().pos_nrm_matrices[1].pos[0][0], 12.f);
    EXPECT_EQ(register_state().pos_nrm_matrices[1].pos[2][3], 23.f);
}

TEST_F(GxRoundTripTest, TextureObjects) {
    GXTextureObject a, b;
    gx_init_texture_object(&a, nullptr, 256, 64, 6, 1, 2, true);
    // The same linear filtering request gives minimum filter 6 with mipmaps and 4 without.
    EXPECT_EQ((a.mode0 >> 5) & 7, 6u);
    // The largest level is kept in sixteenths from bit 8: 256 texels halve 8 times, and (8 * 16)
    // << 8 = 0x8000.
    EXPECT_EQ(a.mode1, 0x8000u);
    // Width and height are stored less one in ten bits each.
    EXPECT_EQ(a.image0 & 0x3FF, 255u);
    EXPECT_EQ((a.image0 >> 10) & 0x3FF, 63u);
    EXPECT_EQ((a.image0 >> 20) & 0xF, 6u);
    gx_init_texture_object(&b, nullptr, 256, 64, 6, 0, 0, false);
    EXPECT_EQ((b.mode0 >> 5) & 7, 4u);
    EXPECT_EQ(b.mode1, 0u);
    EXPECT_EQ(a.object_id, 1u);
    EXPECT_EQ(b.object_id, 2u);
    gx_set_texture_object_data(&a, &b);
    // Giving the object new data raises its generation from 1 to 2 while it keeps its id.
    EXPECT_EQ(a.generation, 2u);

    // 20 and -5 lie outside the register ranges, so they read back as the limits 10 and -4.
    gx_init_texture_object_lod(&a, 5, 1, 0.5f, 20.f, -5.f, true, false, 2);
    uint32_t min_filter, mag_filter, aniso;
    float min_lod, max_lod, bias;
    bool clamp, edge;
    gx_get_texture_object_lod_all(&a, &min_filter, &mag_filter, &min_lod, &max_lod, &bias, &clamp, &edge, &aniso);
    EXPECT_EQ(min_filter, 5u);
    EXPECT_EQ(mag_filter, 1u);
    EXPECT_EQ(min_lod, 0.5f);
    EXPECT_EQ(max_lod, 10.f);
    EXPECT_EQ(bias, -4.f);
    EXPECT_TRUE(clamp);
    EXPECT_FALSE(edge);
    EXPECT_EQ(aniso, 2u);

    // Released ids are reused; releasing twice writes one command.
    uint32_t before = fifo::size();
    gx_release_texture_object(&b);
    gx_release_texture_object(&b);
    // One release is an opcode, a 16-bit command and a 32-bit id: 1 + 2 + 4 = 7 bytes.
    EXPECT_EQ(fifo::size() - before, 7u);
    GXTextureObject c;
    gx_init_texture_object(&c, nullptr, 8, 8, 1, 0, 0, false);
    // The id freed by b is handed out again before a new one, which would have been 3.
    EXPECT_EQ(c.object_id, 2u);

    // A width of 0 is taken from the image word.
    c.width = 0;
    // Puts 31 into the width field, which means 32 texels because the field holds the size less
    // one.
    c.image0 = (c.image0 & ~0x3FFu) | 31;
    gx_load_texture_object(&c, 2);
    gx_flush();
    EXPECT_EQ(register_state().texture_maps[2].width, 32u);
    EXPECT_EQ(api_state().bound_size[2], c.image0);
}

TEST_F(GxRoundTripTest, ObjectIdsNeverReachAFatalWrap) {
    LogCapture log;
    set_next_object_ids_for_testing(0xFFFFFFFF, 0xFFFFFFFF);
    GXTextureObject t;
    gx_init_texture_object(&t, nullptr, 8, 8, 1, 0, 0, false);
    EXPECT_EQ(t.object_id, 0xFFFFFFFFu);
    gx_init_texture_object(&t, nullptr, 8, 8, 1, 0, 0, false);
    // After the highest id the counter goes on at 1, so 0 is skipped. The second init takes a new
    // id although the object already had one.
    EXPECT_EQ(t.object_id, 1u);
    GXPaletteObject p;
    gx_init_palette_object(&p, nullptr, 0, 16);
    gx_init_palette_object(&p, nullptr, 0, 16);
    EXPECT_EQ(p.object_id, 1u);
    EXPECT_TRUE(log.contains("texture object ids wrapped around"));
}

TEST(GxTextureMath, BufferSizes) {
    // Two bytes per texel: 640 * 480 * 2 = 614400.
    EXPECT_EQ(gx_texture_buffer_size(640, 480, 4, false, 0), 614400u);
    // The 8x8 level takes four 4x4 tiles of 64 bytes, 256 in all, and the 4x4 level one more tile:
    // 320.
    EXPECT_EQ(gx_texture_buffer_size(8, 8, 6, true, 2), 320u);
    EXPECT_EQ(gx_texture_buffer_size(8, 8, 14, true, 10), 32u * 4); // 8x8, 4x4, 2x2, 1x1: one tile each
    // An unknown format is counted as one 32-byte tile per texel, so 3 by 3 gives 288 bytes.
    EXPECT_EQ(gx_texture_buffer_size(3, 3, 100, false, 0), 9u * 32);
}

TEST(GxTextureMath, RenderModeAndYScale) {
    GXRenderMode mode{};
    mode.fbWidth = 640;
    mode.efbHeight = 480;
    mode.xfbHeight = 480;
    mode.viXOrigin = 40;
    mode.viWidth = 640;
    mode.viHeight = 480;
    mode.xFBmode = 1;
    GXRenderMode out;
    gx_adjust_render_mode_for_overscan(&mode, &out, 16, 8);
    // Overscan is taken off both sides: 640 - 2 * 16 = 608 and 480 - 2 * 8 = 464, while the origin
    // moves in by one side, 40 + 16 = 56.
    EXPECT_EQ(out.fbWidth, 608);
    EXPECT_EQ(out.efbHeight, 464);
    EXPECT_EQ(out.xfbHeight, 464);
    EXPECT_EQ(out.viXOrigin, 56);
    EXPECT_EQ(out.viHeight, 464);
    EXPECT_EQ(gx_xfb_line_count(480, 1.0f), 480u);
    EXPECT_FLOAT_EQ(gx_y_scale_factor(480, 480), 1.0f);
    EXPECT_EQ(gx_xfb_line_count(480, 1e9f), 0u); // no division by a zero step
}

TEST_F(GxRoundTripTest, TexCoordScaling) {
    gx_set_tex_coord_gen_full(0, 1, 4, 60, false, 125);
    // Coordinate 0 keeps its matrix id in the six bits from bit 6 of the shadow word.
    EXPECT_EQ((api_state().matrix_index_a >> 6) & 0x3F, 60u);
    GXTextureObject t;
    gx_init_texture_object(&t, nullptr, 64, 32, 1, 1, 0, false);
    gx_load_texture_object(&t, 0);
    gx_set_tex_coord_scale_manually(2, true, 64, 32);
    gx_flush();
    const RegisterState& s = register_state();
    // Coordinate 0 follows the texture loaded on map 0, so the 64 by 32 size arrives less one as
    // 63 and 31.
    EXPECT_EQ(s.tex_coord_scales[0].scale_s, 63);
    EXPECT_EQ(s.tex_coord_scales[0].scale_t, 31);
    EXPECT_EQ(s.tex_coord_scales[0].bias_s, 1); // wrap s repeat
    EXPECT_EQ(s.tex_coord_scales[2].scale_s, 63);
    gx_set_tev_stage_sources(0, 2, 0, 4); // coordinate 2 is manual: left alone
    // Leaving manual mode and entering it again with a new size must replace the old scale: 8 is
    // sent as 7.
    gx_set_tex_coord_scale_manually(2, false, 0, 0);
    gx_set_tex_coord_scale_manually(2, true, 8, 8);
    gx_flush();
    EXPECT_EQ(s.tex_coord_scales[2].scale_s, 7);
}

TEST_F(GxRoundTripTest, IndirectMaskIsSentOnlyWhenItChanges) {
    gx_set_indirect_stage_count(1);
    gx_set_indirect_stage_order(0, 0, 3);
    gx_flush_dirty_state();
    // Measured after the dirty state has gone out, so the difference counts only what the next two
    // calls write.
    uint32_t before = fifo::size();
    gx_set_indirect_stage_order(0, 1, 3); // same map: no BP 0x0F
    gx_write_indirect_mask();
    // One BP write is an opcode, a register number and three value bytes. A repeated mask would
    // add 5 more.
    EXPECT_EQ(fifo::size() - before, 5u); // only the reference image itself
}

TEST(GxLights, AttenuationAndProjection) {
    GXLightObject light{};
    gx_init_light_spot(&light, 90, 2);
    // Computed in the same single precision as the interface; the cosine of 90 degrees is not
    // exactly 0 there.
    float c = std::cos(90 * 3.1415927f / 180.f);
    EXPECT_FLOAT_EQ(light.a0, -c / (1 - c));
    EXPECT_FLOAT_EQ(light.a1, 1 / (1 - c));
    // A cut-off above 90 degrees switches the spot off: the constant term alone gives full
    // strength in each direction.
    gx_init_light_spot(&light, 91, 2);
    EXPECT_EQ(light.a0, 1.f);
    EXPECT_EQ(light.a1, 0.f);
    // The cosine, sharp and first ring shapes are 0 at the cut-off; the non-ring ones 1 on the axis.
    for (uint32_t fn = 1; fn <= 6; ++fn) {
        gx_init_light_spot(&light, 30, fn);
        float cc = std::cos(30 * 3.1415927f / 180.f);
        // Angular attenuation is a quadratic in the cosine of the angle to the light's axis, so x
        // = 1 is the axis and x = cc the edge of the cone.
        auto f = [&](float x) { return light.a0 + light.a1 * x + light.a2 * x * x; };
        if (fn >= 2 && fn <= 5) EXPECT_NEAR(f(cc), 0.f, 1e-3) << fn;
        if (fn >= 2 && fn <= 4) EXPECT_NEAR(f(1), 1.f, 1e-3) << fn;
    }
    // A reference brightness of 1 leaves nothing to fall off, so the constant term alone remains.
    gx_init_light_distance_attenuation(&light, 10, 1.0f, 2);
    EXPECT_EQ(light.k0, 1.f);
    EXPECT_EQ(light.k1, 0.f);
    gx_init_light_distance_attenuation(&light, 10, 0.5f, 2);
    // With brightness 0.5 at distance 10, k1 = 0.5 * (1 - 0.5) / (0.5 * 10) = 0.05, and k2 divides
    // by the distance once more.
    EXPECT_FLOAT_EQ(light.k1, 0.05f);
    EXPECT_FLOAT_EQ(light.k2, 0.005f);
    gx_init_light_specular_direction(&light, 0, 0, 1);
    EXPECT_EQ(light.nx, 0.f);
    // The half vector for this direction has length 0, so it has to stay zero instead of being
    // normalised.
    EXPECT_EQ(light.nz, 0.f); // h = (0, 0, 0)
    EXPECT_EQ(light.pz, -1048576.f);

    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // The first value is the type, 1 for orthographic; scale and offset pairs for x, y and z
    // follow.
    const float ortho[7] = {1, 1, 0, 1, 0, -1, 0};
    const float viewport[6] = {0, 0, 640, 480, 0, 1};
    float x, y, z;
    gx_project_point(0.5f, 0.5f, -0.5f, identity, ortho, viewport, &x, &y, &z);
    // x = 320 + 0.5 * 320 = 480. Screen y runs downwards, so y = 240 - 0.5 * 240 = 120. Depth is 1
    // + 0.5 = 1.5, which is not clamped to the viewport range.
    EXPECT_FLOAT_EQ(x, 480);
    EXPECT_FLOAT_EQ(y, 120);
    EXPECT_FLOAT_EQ(z, 1.5f);
}

TEST_F(GxRoundTripTest, ExtensionCalls) {
    LogCapture log;
    std::string long_text(70000, 'x');
    gx_push_debug_group(long_text.c_str());
    // 3 bytes of command, 2 of length and the text cut to the largest 16-bit length.
    EXPECT_EQ(fifo::size(), 3u + 2u + 65535u);
    EXPECT_TRUE(log.contains("Debug marker size over u16 max, truncating"));
    gx_flush();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].size(), 5u + 65535u);

    EXPECT_EQ(take_requested_frame_mode(), -1);
    gx_request_frame_mode(0);
    gx_request_frame_mode(2);
    // Only the last request counts, and taking it resets the value to -1, which means none is
    // pending.
    EXPECT_EQ(take_requested_frame_mode(), 2);
    EXPECT_EQ(take_requested_frame_mode(), -1);

    // Null outputs are accepted, here even before a size source has been set.
    gx_get_framebuffer_size(nullptr, nullptr);
    set_framebuffer_size_source([](uint32_t* w, uint32_t* h) {
        *w = 1280;
        *h = 960;
    });
    int32_t w = 0, h = 0;
    gx_get_framebuffer_size(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    // The source outlives the test, so it is removed again before other tests run.
    set_framebuffer_size_source(nullptr);
    EXPECT_EQ(gx_get_frame_rate(), 60.f);

    gx_set_raw_viewport(1, 2, 3, 4, 0, 1);
    gx_set_raw_scissor(5, 6, 7, 8);
    gx_flush();
    // Raw rectangles go to separate target fields in the register state, without the scale and
    // offset conversion of the normal viewport.
    EXPECT_EQ(register_state().target_viewport, (std::array<float, 6>{1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(register_state().target_scissor, (std::array<uint32_t, 4>{5, 6, 7, 8}));

    // The outputs start at 9, a value the call does not report, so an output left unwritten would
    // be noticed.
    uint8_t over = 9, under = 9, read = 9, command = 9, brk = 9;
    gx_get_gp_status(&over, &under, &read, &command, &brk);
    EXPECT_EQ(read, 1);
    // The values are unsigned, so a sum of 0 means that each of the four is 0.
    EXPECT_EQ(over + under + command + brk, 0);
    // Both pointers start non-null, so the null results below must have been written by the call.
    void* r = &over;
    void* wp = &over;
    gx_get_fifo_pointers(gx_get_cpu_fifo(), &r, &wp);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(wp, nullptr);
    EXPECT_NE(gx_get_gp_fifo(), nullptr);
}

} // namespace
} // namespace vantor::gx::test
