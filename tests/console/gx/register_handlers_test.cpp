// Register write paths (mask register, change detection, always-call, partial XF loads) and
// the register-map decodes.
#include <bit>
#include <cmath>

#include "console/gx/command_stream.h"
#include "console/gx/register_handlers.h"
#include "gx_test_support.h"

namespace vantor::gx::test {
namespace {

using fifo::write_bp;
using fifo::write_cp;

// The value is not masked, so it has to fit in 24 bits; anything larger would spill into the top
// byte and address another register. bp(0x41, 0x10) gives 0x41000010.
uint32_t bp(uint8_t id, uint32_t value) { return uint32_t{id} << 24 | value; }

std::vector<uint8_t> words(std::initializer_list<float> values) {
    Stream s;
    for (float v : values) s.f32(v);
    return s.bytes;
}

class RegisterHandlersTest : public GxTest {};

TEST_F(RegisterHandlersTest, WriteMaskAppliesToTheNextLoadOnly) {
    RegisterState& s = register_state();
    write_bp(bp(0x41, 0x000000));
    // Lets only bit 4 change in the following load. The register holds 0 at this point, so 0xFF
    // arrives as 0x10.
    write_bp(bp(0xFE, 0x000010));
    write_bp(bp(0x41, 0x0000FF));
    EXPECT_EQ(s.bp[0x41], bp(0x41, 0x10));
    // Once used, the mask falls back to all 24 bits, and its entry holds the bare mask with no
    // register number on top.
    EXPECT_EQ(s.bp[0xFE], 0xFFFFFFu);
    write_bp(bp(0x41, 0x0000FF));
    EXPECT_EQ(s.bp[0x41], bp(0x41, 0xFF));
}

TEST_F(RegisterHandlersTest, ChangeDetectionAndAlwaysCall) {
    RegisterState& s = register_state();
    s.dirty = 0;
    write_bp(bp(0x40, 0)); // first write calls the handler even when equal to the initial image
    EXPECT_EQ(s.z_enable, 0);
    EXPECT_EQ(s.dirty, kDirtyPipeline);
    s.dirty = 0;
    write_bp(bp(0x40, 0));
    EXPECT_EQ(s.dirty, 0);
    // The low bits name the palette, 5, and the 0xC00 above them yields an entry count of 4. This
    // write puts the value in place so that the next one is a true repeat.
    write_bp(bp(0x65, 0x000C05));
    s.dirty = 0;
    write_bp(bp(0x65, 0x000C05)); // always-call: handled again
    EXPECT_EQ(s.dirty, kDirtyTextures);
    EXPECT_EQ(s.tluts[5].entry_count, 4);
    s.dirty = 0;
    write_bp(bp(0x65, 0x000C14)); // palette 20: ignored, dirty still set
    EXPECT_EQ(s.dirty, kDirtyTextures);

    write_cp(0x50, 0x200);
    s.dirty = 0;
    write_cp(0x50, 0x200);
    EXPECT_EQ(s.dirty, 0);
    LogCapture log;
    write_cp(0xA0, 1);
    write_cp(0xA0, 1); // array base is always called and always complains
    int complaints = 0;
    for (auto& line : log.lines()) complaints += line.find("CP_REG_ARRAYBASE_ID") != std::string::npos;
    EXPECT_EQ(complaints, 2);
}

TEST_F(RegisterHandlersTest, MirroredRegistersForgetEachOther) {
    RegisterState& s = register_state();
    // This register and XF 0x103F both set the texture generator count. A value remembered for one
    // goes stale when the other is written, and a later load of that same value would then be
    // skipped.
    write_bp(bp(0x00, 0x000002));
    fifo::write_xf(0x103F, Stream().u32(2).bytes); // BP 0x00 made XF 0x103F forget its value
    EXPECT_EQ(s.num_tex_gens, 2);
    // The index counts matrix rows, three to a matrix: 6 selects matrix 2, and the 3 sent to XF
    // 0x1018 below selects matrix 1.
    write_cp(0x30, 6);
    EXPECT_EQ(s.pos_matrix_index, 2u);
    fifo::write_xf(0x1018, Stream().u32(3).bytes);
    EXPECT_EQ(s.pos_matrix_index, 1u);
    write_cp(0x30, 6); // XF 0x1018 made CP 0x30 forget: applies again
    EXPECT_EQ(s.pos_matrix_index, 2u);
}

TEST_F(RegisterHandlersTest, PartialViewportAndProjectionLoads) {
    RegisterState& s = register_state();
    auto viewport = words({320, -240, 16777215, 660, 580, 16777215});
    fifo::write_xf(0x101A, std::span(viewport).subspan(0, 12)); // 3 words: ignored
    EXPECT_EQ(s.gx_viewport, (std::array<float, 6>{0, 0, 640, 480, 0, 1}));
    // The words are half sizes and a centre shifted by 340: width is 2 x 100, height is 2 x 50,
    // left is 440 - 100 - 340 = 0 and top is 390 - 50 - 340 = 0. 16777215 is the 24-bit depth
    // maximum, so the depth range comes out as 0 to 1.
    viewport = words({100, -50, 16777215, 440, 390, 16777215});
    fifo::write_xf(0x101A, viewport);
    EXPECT_EQ(s.gx_viewport, (std::array<float, 6>{0, 0, 200, 100, 0, 1}));

    Stream projection;
    for (float v : {1.f, 0.f, 2.f, 0.f, -1.f, -2.f}) projection.f32(v);
    projection.u32(0);
    fifo::write_xf(0x1020, projection.bytes);
    EXPECT_EQ(s.projection[14], -1.f);
    // Planting 99 in the decoded matrix tells the two outcomes apart: a skipped load leaves it
    // there, an applied one puts the 1 back.
    s.projection[0] = 99;
    fifo::write_xf(0x1020, projection.bytes); // unchanged: not applied
    EXPECT_EQ(s.projection[0], 99.f);
    // The raw load replaces the matrix without going through XF 0x1020. The bytes remembered for
    // that register then no longer describe the matrix, so they must be forgotten.
    Stream load;
    load.vantor(3);
    for (int i = 0; i < 16; ++i) load.u32(0);
    decode(load.bytes);
    fifo::write_xf(0x1020, projection.bytes); // applies again after the raw projection load
    EXPECT_EQ(s.projection[0], 1.f);
    fifo::write_xf(0x1020, std::span(projection.bytes).subspan(0, 24)); // 6 words: ignored
    EXPECT_EQ(s.projection[0], 1.f);
}

TEST_F(RegisterHandlersTest, XfMemoryStores) {
    RegisterState& s = register_state();
    Stream light;
    // A light spans 16 words: three sent as zero, the packed colour with red in the top byte, then
    // cos_att, dist_att, pos and dir. With floats 1 to 12, pos begins at 7 and dir ends at 12.
    light.u32(0).u32(0).u32(0).u32(0xFF8000FF);
    for (int i = 0; i < 12; ++i) light.f32(float(i + 1));
    fifo::write_xf(0x600 + 16 * 3, light.bytes);
    const Light& l = s.lights[3];
    EXPECT_FLOAT_EQ(l.color.x, 1.f);
    EXPECT_FLOAT_EQ(l.color.y, 128 / 255.f);
    EXPECT_EQ(l.cos_att.x, 1.f);
    EXPECT_EQ(l.dist_att.z, 6.f);
    EXPECT_EQ(l.pos.x, 7.f);
    EXPECT_EQ(l.dir.z, 12.f);
    fifo::write_xf(0x60A, words({20, 21, 22, 23})); // light 0 position and first direction word
    EXPECT_EQ(s.lights[0].pos.x, 20.f);
    EXPECT_EQ(s.lights[0].dir.x, 23.f);

    s.dirty = 0;
    fifo::write_xf(3 * 4, words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})); // position matrix 1
    EXPECT_EQ(s.pos_nrm_matrices[1].pos[2][3], 12.f);
    EXPECT_EQ(s.dirty, kDirtyUniforms);
    s.dirty = 0;
    fifo::write_xf(3 * 4, words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(s.dirty, 0);
    fifo::write_xf(0x400 + 9, words({1, 2, 3, 4, 5, 6, 7, 8, 9})); // normal matrix 1
    EXPECT_EQ(s.pos_nrm_matrices[1].nrm[1][0], 4.f);
    EXPECT_EQ(s.pos_nrm_matrices[1].nrm[2][2], 9.f);
    // A load running past a matrix never writes into the next one.
    fifo::write_xf(0x78 + 12 * 9 + 8, words({1, 2, 3, 4, 5, 6, 7, 8}));
    // The load starts eight words into texture matrix 9, at its last row. Values 1 to 4 fill that
    // row, and 5 to 8 lie past the end of the matrix.
    EXPECT_EQ(s.texture_matrices[9][2][3], 4.f);
    // 0x0F0 comes straight after texture matrix 9 and is the identity slot. Its first two rows are
    // accepted when they hold the identity, while a 2 on the diagonal is refused, as is the load
    // to 0x300.
    EXPECT_TRUE(fifo::write_xf_block(0x0F0, words({1, 0, 0, 0, 0, 1, 0, 0}).data(), 8, true));
    EXPECT_FALSE(fifo::write_xf_block(0x0F0, words({2, 0, 0, 0, 0, 1, 0, 0}).data(), 8, true));
    EXPECT_FALSE(fifo::write_xf_block(0x300, words({1}).data(), 1, true));
}

struct DecodeCase {
    const char* name;
    std::function<void()> write;
    std::function<bool(const RegisterState&)> check;
};

TEST_F(RegisterHandlersTest, RegisterMapDecodes) {
    const DecodeCase cases[] = {
        {"gen mode cull 1 is back", [] { write_bp(bp(0x00, 1 << 14)); },
         [](const RegisterState& s) { return s.cull_mode == 2; }},
        {"gen mode cull 2 is front", [] { write_bp(bp(0x00, 2 << 14)); },
         [](const RegisterState& s) { return s.cull_mode == 1; }},
        {"gen mode cull 3 is all", [] { write_bp(bp(0x00, 3 << 14)); },
         [](const RegisterState& s) { return s.cull_mode == 3; }},
        {"gen mode counts are clamped to their arrays", [] { write_bp(bp(0x00, 0xF | 7 << 4 | 15 << 10 | 7 << 16)); },
         [](const RegisterState& s) {
             // Counts beyond the arrays are cut to size: 15 generators become 8, 7 channels become
             // 2 and 7 indirect stages become 4. The TEV stage field stores the count less one, so
             // its 15 is a legal 16.
             return s.num_tex_gens == 8 && s.num_channels == 2 && s.num_tev_stages == 16 && s.num_ind_stages == 4;
         }},
        {"XF counts are clamped", [] { fifo::write_xf(0x103F, Stream().u32(200).bytes); },
         [](const RegisterState& s) { return s.num_tex_gens == 8; }},
        {"TEV register signed 11-bit", [] { write_bp(bp(0xE0, 0x7FF)); },
         [](const RegisterState& s) { return s.tev_colors[0].x == -1 / 255.f; }},
        {"konst register", [] { write_bp(bp(0xE3, 1 << 23 | 0x80 << 12 | 0x40)); },
         [](const RegisterState& s) { return s.tev_konst[1].z == 0x40 / 255.f && s.tev_konst[1].y == 0x80 / 255.f; }},
        {"TEV compare op", [] { write_bp(bp(0xC0, 3 << 16 | 2 << 20 | 1 << 18)); },
         [](const RegisterState& s) {
             // Bias 3 marks a comparison, and the scale and op bits then choose which one: 8 + 2 x
             // 2 + 1 = 13. Bias and scale read 0 afterwards because they are folded into the
             // operation.
             const TevStage& t = s.tev_stages[0];
             return t.color_op == 13 && t.color_bias == 0 && t.color_scale == 0;
         }},
        {"TEV order with enable clear", [] { write_bp(bp(0x28, 5 << 3 | 3)); },
         [](const RegisterState& s) { return s.tev_stages[0].tex_map == 255 && s.tev_stages[0].tex_coord == 5; }},
        {"TEV order odd stage channel", [] { write_bp(bp(0x29, (1 << 18 | 2 << 12 | 6 << 19))); },
         [](const RegisterState& s) { return s.tev_stages[3].tex_map == 2 && s.tev_stages[3].channel == 8; }},
        {"VAT A NBT3 by bit 31", [] { write_cp(0x71, 1u << 31); },
         [](const RegisterState& s) { return s.vertex_formats[1][10].count == 2; }},
        {"VAT A normal fraction by type", [] { write_cp(0x72, 3 << 10); },
         [](const RegisterState& s) { return s.vertex_formats[2][10].frac == 14; }},
        {"VAT C texture 7 fraction", [] { write_cp(0x93, 1 << 23 | 4 << 24 | 9u << 27); },
         [](const RegisterState& s) {
             const auto& f = s.vertex_formats[3][20];
             return f.count == 1 && f.type == 4 && f.frac == 9;
         }},
        {"tex gen SRTG ignores the row", [] { fifo::write_xf(0x1040, Stream().u32(2 << 4 | 0 << 7).bytes); },
         [](const RegisterState& s) { return s.tex_gens[0].type == 10 && s.tex_gens[0].source == 19; }},
        {"tex gen row 3 is binormal", [] { fifo::write_xf(0x1041, Stream().u32(3 << 7 | 2).bytes); },
         [](const RegisterState& s) { return s.tex_gens[1].type == 0 && s.tex_gens[1].source == 2; }},
        {"post tex gen", [] { fifo::write_xf(0x1052, Stream().u32(1 << 8 | 5).bytes); },
         [](const RegisterState& s) { return s.tex_gens[2].post_matrix == 69 && s.tex_gens[2].normalize == 1; }},
        {"channel control",
         [] { fifo::write_xf(0x100F, Stream().u32(1 | 2 | 0xF << 2 | 1 << 9 | 1 << 10 | 1 << 11).bytes); },
         [](const RegisterState& s) {
             // The light mask is split in the register: bits 2 to 5 hold the first four lights and
             // bit 11 the fifth, which join to 0x1F. Bits 9 and 10 together select attenuation
             // function 1.
             return s.channels[1].enabled && s.channels[1].attn_fn == 1 && s.channel_colors[1].light_mask == 0x1F;
         }},
        {"pixel format 4 with subtype 2",
         [] {
             // Format 4 is refined by the subtype in this register, so 4 + 2 gives 6. The subtype
             // is in place before 0x43 is decoded.
             write_bp(bp(0x42, 2 << 9));
             write_bp(bp(0x43, 4));
         },
         [](const RegisterState& s) { return s.pixel_format == 6; }},
        {"pixel format 5 is 7", [] { write_bp(bp(0x43, 5)); },
         [](const RegisterState& s) { return s.pixel_format == 7; }},
        {"constant alpha", [] { write_bp(bp(0x42, 1 << 8 | 0x33)); },
         [](const RegisterState& s) { return s.dst_alpha == 0x33; }},
        {"blend subtract wins", [] { write_bp(bp(0x41, 1 << 11 | 1 | 2)); },
         [](const RegisterState& s) { return s.blend_mode == 3; }},
        {"fog range", [] { write_bp(bp(0xE8, 1 << 10 | 350)); },
         [](const RegisterState& s) { return s.fog_range_enabled == 1 && s.fog_range_center == 8; }},
        {"fog range values", [] { write_bp(bp(0xEA, 0x123 | 0x456 << 12)); },
         [](const RegisterState& s) { return s.fog_range_values[2] == 0x123 && s.fog_range_values[3] == 0x456; }},
        {"indirect matrix column 2 scale bit", [] { write_bp(bp(0x0E, 3u << 22 | 0x200)); },
         [](const RegisterState& s) { return s.ind_matrices[2].raw_scale == 0x10 && s.ind_matrices[2].m[4] == 0.5f; }},
        {"scissor",
         [] {
             // Vertical positions sit in the low field and horizontal ones from bit 12. The second
             // corner is inclusive: 981 - 342 + 1 = 640 wide and 821 - 342 + 1 = 480 high.
             write_bp(bp(0x20, 342 | 342 << 12));
             write_bp(bp(0x21, 821 | 981 << 12));
         },
         [](const RegisterState& s) {
             return s.gx_scissor == std::array<uint32_t, 4>{342, 342, 640, 480};
         }},
        {"texture image 0 resets the loaded size", [] { write_bp(bp(0x89, 0x123)); },
         [](const RegisterState& s) {
             return s.texture_maps[1].image0 == bp(0x89, 0x123) && s.texture_maps[1].format == 0xFFFFFFFF;
         }},
        {"texture mode of map 5", [] { write_bp(bp(0xA1, 7)); },
         [](const RegisterState& s) { return s.texture_maps[5].mode0 == bp(0xA1, 7); }},
    };
    for (const DecodeCase& c : cases) {
        // The rows share one test, so the fixture's set-up is run by hand for each; registers left
        // by one row could otherwise decide the next.
        SetUp();
        c.write();
        EXPECT_TRUE(c.check(register_state())) << c.name;
    }
}

TEST_F(RegisterHandlersTest, FogParametersFromRawRegisters) {
    RegisterState& s = register_state();
    float a = 0.25f;
    // The register takes only the top 20 bits of the float. 0.25 and 2 have zeros in the 12 bits
    // dropped, so they come back exactly.
    write_bp(bp(0xEE, std::bit_cast<uint32_t>(a) >> 12));
    // 8388638 is the scale of this field, so half of it decodes to 0.5.
    write_bp(bp(0xEF, 8388638 / 2));
    write_bp(bp(0xF0, 1));
    write_bp(bp(0xF1, std::bit_cast<uint32_t>(2.f) >> 12));
    EXPECT_FLOAT_EQ(s.fog_a, 0.5f); // perspective: a x 2^shift
    EXPECT_FLOAT_EQ(s.fog_b, 0.5f);
    EXPECT_FLOAT_EQ(s.fog_c, 2.f);
    // Bit 20 selects the orthographic form, which shows up as 8 in the fog type. Only this
    // register is rewritten, yet fog_a changes too: the parameters are worked out again from the
    // raw values kept from the earlier writes.
    write_bp(bp(0xF1, 1 << 20 | std::bit_cast<uint32_t>(2.f) >> 12));
    EXPECT_EQ(s.fog_type, 8);
    EXPECT_FLOAT_EQ(s.fog_a, 0.25f); // orthographic: unscaled
}

} // namespace
} // namespace vantor::gx::test
