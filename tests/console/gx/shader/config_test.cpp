/*
 * Checks the path from console graphics registers to what the renderer consumes: the pipeline
 * configuration, its stored little-endian bytes, the shader's uniform block, the mapped viewport
 * and scissor, and readable enum names. The configuration and mapping tests set fields in one
 * global register state, which the functions under test read for themselves. The fixture therefore
 * resets that state around a test and installs a fake backend that records uploads, viewports and
 * scissors. Expected stored bytes come from a separate hand-written layout, so a mistake in the
 * real layout code cannot hide itself.
 */
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <string>

#include "console/gx/register_state.h"
#include "console/gx/shader/config.h"
#include "console/gx/shader/gx_names.h"
#include "console/gx/shader/runtime.h"
#include "console/gx/shader/shader_info.h"
#include "console/gx/shader/stored_bytes.h"
#include "console/gx/shader/viewport.h"

namespace vantor::gx {
namespace {

// Answers size and alignment queries from plain fields that a test may change midway, and keeps
// what is sent to it in lists so that the number and order of calls can be checked.
class FakeRuntime : public BackendRuntime {
public:
    uint32_t alignment = 256;
    uint32_t pass_w = 640, pass_h = 480, render_w = 640, render_h = 480;
    bool offscreen = false;
    std::vector<std::array<float, 6>> viewports;
    std::vector<std::array<uint32_t, 4>> scissors;
    std::vector<std::vector<uint8_t>> uniforms;
    uint32_t uniform_alignment() override { return alignment; }
    BufferRange push_uniform(const void* bytes, uint32_t size) override {
        const auto* p = static_cast<const uint8_t*>(bytes);
        // The bytes are copied because the caller's buffer need not outlive the call. The returned
        // offset is 0 for every push, so only the size tells a test anything.
        uniforms.emplace_back(p, p + size);
        return {0, size};
    }
    void set_viewport(const std::array<float, 6>& v) override { viewports.push_back(v); }
    void set_scissor(const std::array<uint32_t, 4>& s) override { scissors.push_back(s); }
    void current_pass_size(uint32_t& w, uint32_t& h) override { w = pass_w, h = pass_h; }
    void render_size(uint32_t& w, uint32_t& h) override { w = render_w, h = render_h; }
    bool offscreen_active() override { return offscreen; }
};

class ShaderConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_register_state();
        set_backend_runtime(&fake);
    }
    void TearDown() override {
        // The fake is a member of the fixture and dies with it, so the global pointer has to be
        // cleared here or it would be left pointing at a destroyed object.
        set_backend_runtime(nullptr);
        reset_register_state();
    }
    // The vertex format is fixed at 0, so attributes meant for this helper belong in
    // vertex_formats[0]. The 0xAB fill keeps memory that happened to be zero from hiding a field
    // nobody wrote.
    PipelineConfig populate(uint32_t primitive = 0x90) {
        PipelineConfig c;
        std::memset(&c, 0xAB, sizeof(c)); // every byte is written
        populate_pipeline_config(c, primitive, 0);
        return c;
    }
    FakeRuntime fake;
};

void set_position_f32(RegisterState& s) {
    // 1 means the data is in the vertex itself; 2 and 3 stand for 8-bit and 16-bit indices into an
    // array. Attribute 9 is the position.
    s.vertex_descriptor[9] = 1;
    s.vertex_formats[0][9] = {1, 4, 0}; // xyz, GX_F32
}

// A stored configuration written field by field at the offsets of the persisted layout, every
// multi-byte field little-endian; it starts with the defaults of every record.
struct Blob {
    PipelineConfigBytes bytes{};
    // Section starts follow from record sizes after an 8-byte header: 26 attributes of 8 bytes run
    // from 4 to 212, four swap tables of 16 bytes reach 276 and 16 stages of 132 bytes reach 2388.
    // Resizing a record moves all that follows, including the literal 2728 in pipeline(), which is
    // 8 + 2716 + 4.
    static constexpr size_t kShader = 8, kAttrs = kShader + 4, kSwap = kShader + 212, kStages = kShader + 276,
                            kNumStages = kShader + 2388, kChannels = kShader + 2392, kGens = kShader + 2472,
                            kAlpha = kShader + 2632, kInd = kShader + 2652, kNumInd = kShader + 2716;

    void u8(size_t at, uint32_t v) { bytes.at(at) = uint8_t(v); }
    // Shifting rather than copying memory puts the low byte first on any host: 13 is stored as 0D
    // 00 00 00.
    void u32(size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = uint8_t(v >> (8 * i));
    }
    void f32(size_t at, float v) { u32(at, std::bit_cast<uint32_t>(v)); }
    void attr(size_t i, std::array<uint8_t, 8> v) {
        for (size_t k = 0; k < 8; ++k) u8(kAttrs + 8 * i + k, v[k]);
    }
    void swap_table(size_t t, std::array<uint32_t, 4> v) {
        for (size_t k = 0; k < 4; ++k) u32(kSwap + 16 * t + 4 * k, v[k]);
    }
    size_t stage(size_t n) const { return kStages + 132 * n; }
    void channel(size_t c, std::array<uint32_t, 4> v, uint8_t lit) {
        for (size_t k = 0; k < 4; ++k) u32(kChannels + 20 * c + 4 * k, v[k]);
        u8(kChannels + 20 * c + 16, lit);
    }
    void gen(size_t g, std::array<uint32_t, 4> v, uint8_t normalize, uint8_t emboss) {
        for (size_t k = 0; k < 4; ++k) u32(kGens + 20 * g + 4 * k, v[k]);
        u8(kGens + 20 * g + 16, normalize);
        u8(kGens + 20 * g + 17, emboss);
    }
    void alpha_compare(std::array<uint32_t, 5> v) {
        for (size_t k = 0; k < 5; ++k) u32(kAlpha + 4 * k, v[k]);
    }
    // depthFunc, cullMode, blendMode, blendSrcFactor, blendDstFactor, logicOp, dstAlpha; the
    // three biases; depthCompare, depthUpdate, alphaUpdate, colorUpdate.
    void pipeline(std::array<uint32_t, 7> words, std::array<float, 3> bias, std::array<uint8_t, 4> flags) {
        for (size_t k = 0; k < 7; ++k) u32(2728 + 4 * k, words[k]);
        for (size_t k = 0; k < 3; ++k) f32(2756 + 4 * k, bias[k]);
        for (size_t k = 0; k < 4; ++k) u8(2768 + k, flags[k]);
    }

    Blob() {
        u32(0, 13);
        u32(4, 1);
        // An attribute that is not in use still has fixed non-zero bytes: 0xFF for the component
        // count and type, and 1 for the array's little-endian flag.
        for (size_t i = 0; i < 26; ++i) attr(i, {0, 0xFF, 0xFF, 0, 0, 0, 1, 0});
        for (size_t t = 0; t < 4; ++t) swap_table(t, {0, 1, 2, 3});
        for (size_t n = 0; n < 16; ++n) {
            // 15 and 7 are the zero inputs of the colour and alpha combiners. The two single bytes
            // are the clamp flags, and 255 stands for no coordinate, no map and no channel.
            for (size_t k = 0; k < 4; ++k) u32(stage(n) + 4 * k, 15);
            for (size_t k = 0; k < 4; ++k) u32(stage(n) + 16 + 4 * k, 7);
            u8(stage(n) + 48, 1);
            u8(stage(n) + 68, 1);
            u32(stage(n) + 80, 255);
            u32(stage(n) + 84, 255);
            u32(stage(n) + 88, 255);
        }
        for (size_t c = 0; c < 4; ++c) channel(c, {0, 0, 0, 2}, 0);
        for (size_t g = 0; g < 8; ++g) gen(g, {1, 21, 60, 125}, 0, 0);
        alpha_compare({7, 0, 0, 7, 0});
    }
};

// Gives the offset of the first mismatch, which can be looked up in Blob's constants, instead of a
// dump of both arrays. An empty string means equal.
std::string first_difference(const PipelineConfigBytes& got, const PipelineConfigBytes& want) {
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) return fmt::format("byte {} is {:#04x}, expected {:#04x}", i, got[i], want[i]);
    return "";
}

// After a reset, tables 1 to 3 copy red, green or blue into all three colours, unlike the straight
// tables of a fresh Blob. Call this before a case sets a table of its own, because it overwrites
// them.
void initial_swap_tables(Blob& b) {
    b.swap_table(1, {0, 0, 0, 3});
    b.swap_table(2, {1, 1, 1, 3});
    b.swap_table(3, {2, 2, 2, 3});
}

// Two separate routes must meet: registers go through populate_pipeline_config and
// to_stored_bytes, while a default Blob is patched by hand. The state and blob halves of a case
// have to be changed together.
TEST_F(ShaderConfigTest, StoredBlobsOfKnownStatesMatchTheirLayoutByteForByte) {
    struct Case {
        const char* name;
        uint32_t primitive, vertex_format;
        void (*state)(RegisterState&);
        void (*blob)(Blob&);
    };
    const Case cases[] = {
        {"initial state, triangles", 0x90, 0, [](RegisterState&) {},
         [](Blob& b) {
             initial_swap_tables(b);
             b.u32(Blob::kNumStages, 1); // the console always runs stage 0
             b.pipeline({3, 2, 0, 4, 5, 0, 0xFFFFFFFF}, {0, 0, 0}, {1, 1, 0, 1});
         }},
        {"lit, textured, indirect, fogged quads on an RGBA6 EFB", 0x80, 3,
         [](RegisterState& s) {
             s.fog_type = 2;
             s.fog_range_enabled = 1;
             s.vertex_descriptor[9] = 1;
             s.vertex_formats[3][9] = {1, 4, 0}; // xyz f32
             s.vertex_descriptor[10] = 2;
             s.vertex_formats[3][10] = {0, 3, 14}; // xyz s16, 8-bit index
             s.arrays[10].stride = 6;
             s.arrays[10].little_endian = 0;
             s.vertex_descriptor[11] = 1;
             s.vertex_formats[3][11] = {1, 5, 0}; // rgba8
             s.vertex_descriptor[13] = 1;
             s.vertex_formats[3][13] = {1, 4, 0}; // st f32
             s.vertex_formats[0][9] = {0, 0, 0};  // another format: not read
             s.swap_tables[1] = {3, 2, 1, 0};
             s.num_tev_stages = 2;
             TevStage& t = s.tev_stages[0];
             t.color_a = 8, t.color_b = 10, t.color_c = 9, t.color_d = 15;
             t.alpha_a = 4, t.alpha_b = 5, t.alpha_c = 6, t.alpha_d = 7;
             t.color_op = 1, t.color_bias = 2, t.color_scale = 3, t.color_out = 1, t.color_clamp = false;
             t.alpha_scale = 1, t.alpha_out = 2;
             t.k_color_sel = 12, t.k_alpha_sel = 28;
             t.tex_coord = 0, t.tex_map = 0, t.channel = 4;
             t.ras_swap = 1, t.tex_swap = 2;
             t.ind_format = 1, t.ind_bias = 7, t.ind_alpha = 2, t.ind_matrix = 1, t.ind_wrap_s = 3, t.ind_wrap_t = 6;
             t.ind_lod_unmodified = true;
             s.tev_stages[1].color_d = 0;
             s.tev_stages[1].alpha_d = 0;
             s.tev_stages[1].ind_add_prev = true;
             s.tev_stages[5].color_a = 3; // beyond the count
             s.num_ind_stages = 1;
             s.ind_stages[0] = {1, 2, 3, 4};
             s.ind_stages[1] = {5, 5, 5, 5};
             s.channels[0] = {1, 0, 2, 1, true};
             s.channels[2] = {1, 1, 2, 0, false};
             s.num_tex_gens = 2;
             s.tex_gens[0] = {1, 4, 30, 67, 1, 0};
             s.tex_gens[1] = {3, 21, 60, 125, 0, 0};
             s.tex_gens[2] = {0, 5, 33, 70, 1, 1};
             s.alpha_compare = {4, 128, 1, 2, 40};
             s.pixel_format = 1;
             s.blend_mode = 1, s.blend_src = 6, s.blend_dst = 7, s.logic_op = 3;
             s.alpha_update = 1;
             s.dst_alpha = 77;
             s.cull_mode = 1;
             s.depth_bias = {1, 2, 3, 4, 5};
             s.z_compare = 4;
             s.z_update = 0;
         },
         [](Blob& b) {
             b.u8(Blob::kShader, 2);
             // The stride adds a 12-byte position, a 1-byte normal index, a 4-byte colour and an
             // 8-byte texture coordinate. The offsets 0, 12, 13 and 17 in the attribute records
             // below are the running sums.
             b.u8(Blob::kShader + 1, 25);
             // The low two bits of this byte hold the line mode, 0 for quads, so the fog range
             // flag is the 4 above them.
             b.u8(Blob::kShader + 2, 4);
             b.attr(9, {1, 3, 4, 0, 0, 0, 0, 0});
             b.attr(10, {2, 3, 3, 12, 6, 14, 0, 0});
             b.attr(11, {1, 1, 5, 13, 0, 0, 0, 0});
             b.attr(13, {1, 2, 4, 17, 0, 0, 0, 0});
             initial_swap_tables(b);
             b.swap_table(1, {3, 2, 1, 0});
             size_t s0 = b.stage(0);
             const uint32_t words0[] = {8, 10, 9, 15, 4, 5, 6, 7, 1, 2, 3, 1};
             for (size_t k = 0; k < 12; ++k) b.u32(s0 + 4 * k, words0[k]);
             b.u8(s0 + 48, 0);
             const uint32_t alpha_op[] = {0, 0, 1, 2};
             for (size_t k = 0; k < 4; ++k) b.u32(s0 + 52 + 4 * k, alpha_op[k]);
             // These words run from byte 72 to 128: constant selects, coordinate, map, channel,
             // two swap tables, then the indirect settings. Two single-byte flags follow,
             // unmodified LOD at 128 and add-previous at 129.
             const uint32_t words1[] = {12, 28, 0, 0, 4, 1, 2, 0, 1, 7, 2, 1, 3, 6};
             for (size_t k = 0; k < 14; ++k) b.u32(s0 + 72 + 4 * k, words1[k]);
             b.u8(s0 + 128, 1);
             b.u32(b.stage(1) + 12, 0);
             b.u32(b.stage(1) + 28, 0);
             b.u8(b.stage(1) + 129, 1);
             b.u32(Blob::kNumStages, 2);
             b.channel(0, {1, 0, 2, 1}, 1);
             // Channel 2 is unlit, so only its material source survives: {1, 1, 2, 0} becomes {1,
             // 0, 0, 2}.
             b.channel(2, {1, 0, 0, 2}, 0);
             b.gen(0, {1, 4, 30, 67}, 1, 0);
             b.gen(1, {3, 21, 60, 125}, 0, 0);
             b.alpha_compare({4, 128, 1, 2, 40});
             for (size_t k = 0; k < 4; ++k) b.u32(Blob::kInd + 4 * k, k + 1);
             b.u32(Blob::kNumInd, 1);
             // Cull mode 1 takes the second offset and slope pair, 3 and 4, from {1, 2, 3, 4, 5};
             // the 5 is a clamp shared by both pairs. The constant alpha 77 is kept because pixel
             // format 1 stores alpha.
             b.pipeline({4, 1, 1, 6, 7, 3, 77}, {3, 4, 5}, {1, 0, 1, 1});
         }},
        {"points on an RGB8 EFB with counts past the arrays", 0xB8, 7,
         [](RegisterState& s) {
             s.vertex_descriptor[0] = 1;
             s.vertex_formats[7][0] = {0, 0, 0};
             s.vertex_descriptor[9] = 3;
             s.vertex_formats[7][9] = {0, 3, 6}; // xy s16, 16-bit index
             s.arrays[9].stride = 4;
             s.num_tev_stages = 1;
             s.num_tex_gens = 15;
             for (uint32_t g = 0; g < 8; ++g) s.tex_gens[g] = {0, g, 30 + 3 * g, 64 + 3 * g, 0, 0};
             s.num_ind_stages = 7;
             for (uint32_t i = 0; i < 4; ++i) s.ind_stages[i] = {i, i + 1, 0, 1};
             s.alpha_compare = {7, 40, 1, 7, 90}; // always passes
             s.channels[1] = {1, 1, 1, 1, false};
             s.blend_mode = 1, s.blend_src = 7, s.blend_dst = 6;
             s.alpha_update = 1;
             s.dst_alpha = 30;
             s.cull_mode = 2;
             s.depth_bias = {1, 2, 3, 4, 5};
             s.color_update = 0;
         },
         [](Blob& b) {
             b.u8(Blob::kShader + 1, 3);
             b.u8(Blob::kShader + 2, 3);
             b.attr(0, {1, 1, 0, 0, 0, 0, 0, 0});
             b.attr(9, {3, 2, 3, 1, 4, 6, 1, 0});
             initial_swap_tables(b);
             b.u32(Blob::kNumStages, 1);
             b.channel(1, {1, 0, 0, 2}, 0);
             for (uint32_t g = 0; g < 8; ++g) b.gen(g, {0, g, 30 + 3 * g, 64 + 3 * g}, 0, 0);
             for (uint32_t i = 0; i < 4; ++i) {
                 b.u32(Blob::kInd + 16 * i, i);
                 b.u32(Blob::kInd + 16 * i + 4, i + 1);
                 b.u32(Blob::kInd + 16 * i + 12, 1);
             }
             // The register asks for seven indirect stages, but only four exist, so the count is
             // cut to 4.
             b.u32(Blob::kNumInd, 4);
             // An EFB without alpha reads as alpha one, so factor 6, destination alpha, becomes 1
             // and its inverse, 7, becomes 0. Alpha writes and the constant alpha are switched off
             // for the same reason. Points have no faces, so culling is 0 and the first bias pair
             // applies.
             b.pipeline({3, 0, 1, 0, 1, 0, 0xFFFFFFFF}, {1, 2, 5}, {1, 1, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_register_state();
        c.state(register_state());
        PipelineConfig config;
        std::memset(&config, 0xAB, sizeof(config)); // every byte is written
        populate_pipeline_config(config, c.primitive, c.vertex_format);
        Blob expected;
        c.blob(expected);
        EXPECT_EQ(first_difference(to_stored_bytes(config), expected.bytes), "");
        // Loading the hand-made blob gives the populated configuration back.
        PipelineConfig loaded;
        ASSERT_TRUE(from_stored_bytes(expected.bytes.data(), expected.bytes.size(), loaded));
        EXPECT_EQ(std::memcmp(&loaded, &config, sizeof(config)), 0);
    }
}

TEST_F(ShaderConfigTest, PositionOnlyAttributesAndStride) {
    set_position_f32(register_state());
    PipelineConfig c = populate();
    EXPECT_EQ(c.shaderConfig.vertexStride, 12);
    EXPECT_EQ(c.shaderConfig.attrs[9], (VertexAttrConfig{1, 3, 4, 0, 0, 0, 0, 0}));
    for (size_t i = 0; i < 26; ++i) {
        if (i != 9) EXPECT_EQ(c.shaderConfig.attrs[i], VertexAttrConfig{}) << i;
    }
}

TEST_F(ShaderConfigTest, NormalisationRows) {
    struct Row {
        const char* name;
        void (*change)(RegisterState&);
        // True when the change cannot matter to the draw and must vanish from the configuration,
        // so that equivalent states give byte-identical results.
        bool same;
    };
    const Row rows[] = {
        {"alpha refs while both always",
         [](RegisterState& s) {
             s.alpha_compare = {7, 40, 2, 7, 99};
         },
         true},
        {"alpha compare active",
         [](RegisterState& s) {
             s.alpha_compare = {4, 40, 0, 7, 0};
         },
         false},
        {"unlit channel ambient",
         [](RegisterState& s) {
             s.channels[0] = {0, 1, 2, 1, false};
         },
         true},
        {"lit channel",
         [](RegisterState& s) {
             // These are the values of the previous row with lighting turned on; once a channel is
             // lit, its ambient source and light functions count.
             s.channels[0] = {0, 1, 2, 1, true};
         },
         false},
        {"stage beyond count", [](RegisterState& s) { s.tev_stages[5].color_a = 3; }, true},
        {"generator beyond count", [](RegisterState& s) { s.tex_gens[3].source = 4; }, true},
        {"indirect beyond count", [](RegisterState& s) { s.ind_stages[2].tex_map = 5; }, true},
        {"dst alpha without rgba6", [](RegisterState& s) { s.dst_alpha = 30; }, true},
        {"generator count above 8", [](RegisterState& s) { s.num_tex_gens = 15, s.tex_gens[7].source = 4; }, false},
    };
    PipelineConfig base = populate();
    for (const Row& row : rows) {
        reset_register_state();
        row.change(register_state());
        PipelineConfig c = populate();
        EXPECT_EQ(std::memcmp(&base, &c, sizeof(c)) == 0, row.same) << row.name;
    }
}

TEST_F(ShaderConfigTest, BlendFactorsAlphaAndDepthBias) {
    RegisterState& s = register_state();
    s.blend_src = 6;
    s.blend_dst = 7;
    s.alpha_update = 1;
    s.dst_alpha = 77;
    s.depth_bias = {1, 2, 3, 4, 5};
    s.cull_mode = 1;
    PipelineConfig c = populate();
    EXPECT_EQ(c.blendSrcFactor, 1u);
    EXPECT_EQ(c.blendDstFactor, 0u);
    EXPECT_EQ(c.dstAlpha, 0xFFFFFFFFu);
    EXPECT_EQ(c.depthBias, 3.f);
    EXPECT_EQ(c.depthBiasSlope, 4.f);
    EXPECT_EQ(c.depthBiasClamp, 5.f);
    // Format 1 stores alpha, so the same registers now pass through unreplaced: factors 6 and 7,
    // alpha writes and the value 77.
    s.pixel_format = 1;
    c = populate(0xA8); // lines: no culling, first bias pair
    EXPECT_EQ(c.blendSrcFactor, 6u);
    EXPECT_EQ(c.blendDstFactor, 7u);
    EXPECT_EQ(c.alphaUpdate, 1);
    EXPECT_EQ(c.dstAlpha, 77u);
    EXPECT_EQ(c.cullMode, 0u);
    EXPECT_EQ(c.depthBias, 1.f);
    EXPECT_EQ(c.shaderConfig.line_mode(), 1u);
    EXPECT_EQ(populate(0xB8).shaderConfig.line_mode(), 3u);
    EXPECT_EQ(populate(0xB0).shaderConfig.line_mode(), 2u);
}

TEST_F(ShaderConfigTest, StrideWrapsAndIndexedArrays) {
    RegisterState& s = register_state();
    for (uint32_t a = 13; a <= 20; ++a) {
        s.vertex_descriptor[a] = 1;
        s.vertex_formats[0][a] = {1, 4, 0}; // st, f32: 8 bytes each
    }
    s.vertex_descriptor[9] = 1;
    s.vertex_formats[0][9] = {1, 4, 0};
    s.vertex_descriptor[10] = 1;
    s.vertex_formats[0][10] = {1, 4, 0}; // NBT f32: 36 bytes
    s.vertex_descriptor[11] = 3;
    s.arrays[11].stride = 4;
    s.arrays[11].little_endian = 1;
    s.vertex_formats[0][11] = {1, 5, 0};
    PipelineConfig c = populate();
    // The position takes 12 bytes, the NBT normal 36, the 16-bit colour index 2 and eight
    // coordinates 64, which makes 114. The colour array's own stride of 4 plays no part in it. The
    // field is one byte wide, hence the mask.
    EXPECT_EQ(c.shaderConfig.vertexStride, uint8_t((12 + 36 + 2 + 64) & 0xFF));
    EXPECT_EQ(c.shaderConfig.attrs[11].arrayStride, 4);
    EXPECT_EQ(c.shaderConfig.attrs[11].arrayLittleEndian, 1);
    // Count 1 on the normal attribute means normal, binormal and tangent together, so three
    // vectors give nine components.
    EXPECT_EQ(c.shaderConfig.attrs[10].count, 9);
}

TEST_F(ShaderConfigTest, StoredFormIsLittleEndianPerField) {
    // Words that are 32-bit fields; the byte groups stay as they are.
    EXPECT_TRUE(is_stored_word(0));
    EXPECT_FALSE(is_stored_word(8));                 // fogType, stride, flags, pad
    EXPECT_FALSE(is_stored_word(8 + 4));             // attribute bytes
    EXPECT_TRUE(is_stored_word(8 + 212));            // swap tables
    EXPECT_FALSE(is_stored_word(8 + 276 + 48));      // stage clamp byte
    EXPECT_TRUE(is_stored_word(8 + 276 + 132 + 52)); // next stage alpha op
    EXPECT_FALSE(is_stored_word(8 + 2392 + 16));     // channel enable byte
    EXPECT_TRUE(is_stored_word(8 + 2472 + 20 + 12)); // generator postMtx
    EXPECT_FALSE(is_stored_word(2768));
    PipelineConfig c = populate();
    PipelineConfigBytes bytes = to_stored_bytes(c);
    PipelineConfigBytes swapped = bytes;
    // Swapping moves the low byte of a word from index 0 to index 3 and leaves the byte groups
    // alone. The version then reads as 0x0D000000 in little-endian order, and loading has to
    // refuse the blob, as it does one that is a byte short.
    swap_stored_words(swapped.data());
    EXPECT_EQ(swapped[3], 13); // version big-endian
    EXPECT_EQ(swapped[8 + 2], bytes[8 + 2]);
    PipelineConfig back;
    ASSERT_TRUE(from_stored_bytes(bytes.data(), bytes.size(), back));
    EXPECT_EQ(std::memcmp(&back, &c, sizeof(c)), 0);
    EXPECT_FALSE(from_stored_bytes(swapped.data(), swapped.size(), back));
    EXPECT_FALSE(from_stored_bytes(bytes.data(), bytes.size() - 1, back));
}

ShaderConfig base_shader() {
    ShaderConfig c;
    c.numTevStages = 1;
    c.attrs[9] = {1, 3, 4, 0, 0, 0, 0, 0};
    return c;
}

TEST_F(ShaderConfigTest, UniformSizeRows) {
    struct Row {
        const char* name;
        void (*change)(ShaderConfig&);
        uint32_t unaligned;
    };
    // 1648 bytes are there for the plainest shader, and the sums show what a feature adds on top.
    // A single 16-byte vector pays for a loaded register, a constant or a sampled texture's entry.
    const Row rows[] = {
        {"plain triangles", [](ShaderConfig&) {}, 1648},
        {"lines", [](ShaderConfig& c) { c.flags = 1; }, 1664},
        {"prev loaded by alpha", [](ShaderConfig& c) { c.tevStages[0].colorOp.outReg = 1; }, 1648 + 16},
        {"konst k2_r", [](ShaderConfig& c) { c.tevStages[0].colorIn[3] = 14, c.tevStages[0].kcSel = 18; }, 1648 + 16},
        {"konst fraction", [](ShaderConfig& c) { c.tevStages[0].colorIn[3] = 14, c.tevStages[0].kcSel = 3; }, 1648},
        {"unlit reg material",
         [](ShaderConfig& c) {
             c.tevStages[0].colorIn[3] = 10, c.tevStages[0].channel = 0, c.colorChannels[2].matSrc = 1;
         },
         1648 + 16},
        {"bump source",
         [](ShaderConfig& c) {
             // Input 8 samples the texture through coordinate 1. Generator 1 is a bump type whose
             // sixth field, 3, points at generator 3 as its source. The sampled texture costs 16
             // bytes, as in the last row, and the bump mapping the other 656.
             c.tevStages[0].colorIn[3] = 8, c.tevStages[0].texMap = 0, c.tevStages[0].texCoord = 1;
             c.texGens[1] = {2, 21, 60, 125, 0, 3, {}};
             c.texGens[3] = {1, 4, 60, 125, 0, 0, {}};
         },
         1648 + 656 + 16},
        {"fog", [](ShaderConfig& c) { c.fogType = 2; }, 1648 + 80},
        {"coordinate 255 samples no generator",
         [](ShaderConfig& c) { c.tevStages[0].colorIn[3] = 8, c.tevStages[0].texMap = 2; }, 1648 + 16},
    };
    for (const Row& row : rows) {
        ShaderConfig c = base_shader();
        row.change(c);
        EXPECT_EQ(build_shader_info(c, 1).uniformSize, row.unaligned) << row.name;
        // Rounds up to the next multiple of 256: the 1664 bytes of the lines row become 1792.
        EXPECT_EQ(build_shader_info(c, 256).uniformSize, (row.unaligned + 255) / 256 * 256) << row.name;
    }
}

TEST_F(ShaderConfigTest, LargestBlockAndWriterAgree) {
    ShaderConfig c = base_shader();
    c.flags = 1;
    c.fogType = 2;
    c.numTevStages = 4;
    c.numIndStages = 1;
    c.indStages[0] = {0, 7, 0, 0};
    for (uint32_t s = 0; s < 4; ++s) {
        TevStageConfig& st = c.tevStages[s];
        // Over the four stages the first input is 0, 2, 4 and 6, the colours of all four
        // registers. Inputs 8, 10 and 14 bring in the texture, raster and constant colours.
        st.colorIn = {2 * s % 8, 8, 10, 14};
        st.alphaIn = {s, 4, 5, 6};
        st.colorOp.outReg = 3 - s;
        st.texMap = s * 2;
        st.texCoord = s;
        st.channel = s % 2 == 0 ? 4 : 5;
        st.kcSel = 12 + s;
        st.kaSel = 16 + s;
        st.indMtx = s < 3 ? s + 1 : 0;
    }
    // The maps set in the loop are replaced here. Stages 0 to 3 end on maps 6, 5, 3 and 4, since
    // stage 3 is set once more below, and the indirect stage adds the fifth texture that the check
    // asks for.
    c.tevStages[3].texMap = 1;
    c.tevStages[2].texMap = 3;
    c.tevStages[1].texMap = 5;
    c.tevStages[0].texMap = 6;
    c.tevStages[3].indAddPrev = 1;
    c.tevStages[3].indStage = 0;
    c.tevStages[3].texMap = 4;
    for (auto& ch : c.colorChannels) ch = {0, 0, 1, 1, 1, {}};
    // Post matrix 64 is a real matrix, unlike the identity 125, so the shader must ask for
    // post-transform matrices.
    for (uint32_t l = 0; l < 8; ++l) c.texGens[l] = {1, 4, 60, 64, 0, 0, {}};
    // Alignment 1 leaves the size unrounded, so it can be compared with the exact number of bytes
    // written. The size calculation and the writer have to include the same optional parts, or the
    // shader would read fields at the wrong offsets.
    ShaderInfo info = build_shader_info(c, 1);
    EXPECT_GE(std::popcount(info.sampledTextures), 5);
    EXPECT_NE(info.usesPTTexMtx, 0u);
    EXPECT_NE(info.usesIndMtx, 0u);
    std::vector<uint8_t> bytes;
    write_uniform_data(bytes, info, c);
    EXPECT_EQ(bytes.size(), info.uniformSize);
    EXPECT_LE(info.uniformSize, kMaxUniformSize);
}

TEST_F(ShaderConfigTest, UniformFieldsFromRegisterState) {
    RegisterState& s = register_state();
    // The projection is stored by rows, so index 8 opens row 2. The matrix begins at byte 32 of
    // the block and a row takes 16 bytes, which puts this value at 32 + 32.
    s.projection[8] = 2.f;
    s.projection[0] = 3.f;
    s.point_size = 12;
    s.point_tex_offset = 4;
    s.tex_coord_scales[2].point_offset = 1;
    s.target_viewport = {0, 0, 1280, 960, 0, 1};
    ShaderConfig c = base_shader();
    c.flags = 3;
    ShaderInfo info = build_shader_info(c, 1);
    BufferRange r = build_uniform(info, c);
    ASSERT_EQ(fake.uniforms.size(), 1u);
    const auto& u = fake.uniforms[0];
    EXPECT_EQ(r.size, u.size());
    auto f = [&u](size_t offset) {
        float v;
        std::memcpy(&v, u.data() + offset, 4);
        return v;
    };
    EXPECT_EQ(f(0), 1280.f);
    EXPECT_EQ(f(8), 640.f);
    EXPECT_EQ(f(16), 2.f); // point size / 6
    EXPECT_EQ(f(20), 1.f);
    EXPECT_EQ(f(24), 0.5f); // setting 4
    EXPECT_EQ(u[28], 4);    // mask bit 2
    EXPECT_EQ(f(32), 3.f);
    EXPECT_EQ(f(32 + 32), -2.f); // row 2 negated
}

TEST_F(ShaderConfigTest, ViewportAndScissorMappingRows) {
    fake.pass_w = 1280;
    fake.pass_h = 960;
    EXPECT_EQ(viewport_to_target({0, 0, 640, 480, 0, 1}), (Viewport{0, 0, 1280, 960, 0, 1}));
    struct Row {
        Scissor in, out;
        uint32_t pass_w, pass_h, mode;
    };
    // At scale 2 the rectangle at 600, 400 moves to 1200, 800 and its 200 x 200 pixels are cut to
    // 80 x 160 by the edge of the pass. A left edge of -5, held as a wrapped unsigned value,
    // scales to -10 and is cut at 0, leaving 30 of 40 pixels. At scale 1.5 the edges 1 and 2
    // become 1.5, rounded down to 1, and 3, so the size is 2. Frame mode 2 passes the rectangle
    // through unscaled.
    const Row rows[] = {
        {{10, 10, 101, 51}, {20, 20, 202, 102}, 1280, 960, 0},
        {{1, 1, 1, 1}, {1, 1, 2, 2}, 960, 720, 0},
        {{600, 400, 100, 100}, {1200, 800, 80, 160}, 1280, 960, 0},
        {{uint32_t(-5), 0, 20, 10}, {0, 0, 30, 20}, 1280, 960, 0},
        {{3, 4, 5, 6}, {3, 4, 5, 6}, 1280, 960, 2},
    };
    for (const Row& row : rows) {
        fake.pass_w = row.pass_w;
        fake.pass_h = row.pass_h;
        register_state().frame_mode = row.mode;
        EXPECT_EQ(scissor_to_target(row.in), row.out);
    }
    register_state().frame_mode = 0;
    fake.offscreen = true;
    fake.pass_w = 256;
    fake.pass_h = 128;
    EXPECT_EQ(scissor_to_target({1, 2, 3, 4}), (Scissor{1, 2, 3, 4}));
}

TEST_F(ShaderConfigTest, ViewportDirtyBitAndRecording) {
    RegisterState& s = register_state();
    fake.pass_w = 1280;
    fake.pass_h = 960;
    s.dirty = 0;
    apply_viewport({0, 5, 640, 480, 0, 1}); // only the top changed in console units
    EXPECT_EQ(s.dirty & 4, 4);              // the mapped width changed
    s.dirty = 0;
    apply_viewport({0, 9, 640, 480, 0, 1});
    // Only the top moved and the mapped size is the same, so the bit stays clear, though the
    // viewport is still sent to the backend.
    EXPECT_EQ(s.dirty & 4, 0);
    ASSERT_EQ(fake.viewports.size(), 2u);
    EXPECT_EQ(fake.viewports[1][1], 18.f);
    store_mapped_viewport({0, 18, 1280, 960, 0.5f, 0.7f});
    EXPECT_EQ(s.dirty & 4, 0);
    // NaN is unequal to every number, so a NaN height counts as a changed size.
    store_mapped_viewport({0, 18, 1280, NAN, 0, 1});
    EXPECT_EQ(s.dirty & 4, 4);
    apply_scissor({10, 10, 101, 51});
    EXPECT_EQ(s.gx_scissor, (Scissor{10, 10, 101, 51}));
    EXPECT_EQ(s.target_scissor, (Scissor{20, 20, 202, 102}));
}

TEST(GxNames, NamesAndFallbacks) {
    // A number with no name prints as its type and value instead of failing; 3 lies in a gap
    // between the named operations.
    EXPECT_EQ(gx_enum_name(GxEnum::TevOp, 3), "GXTevOp(3)");
    EXPECT_EQ(gx_enum_name(GxEnum::TevOp, 15), "GX_TEV_COMP_RGB8_EQ");
    EXPECT_EQ(gx_enum_name(GxEnum::TexMapID, 256), "GX_TEX_DISABLE");
    EXPECT_EQ(gx_enum_name(GxEnum::TevKColorSel, 17), "GX_TEV_KCSEL_K1_R");
    EXPECT_EQ(gx_enum_name(GxEnum::TevKAlphaSel, 31), "GX_TEV_KASEL_K3_A");
    EXPECT_EQ(gx_enum_name(GxEnum::TevKColorSel, 1), "GX_TEV_KCSEL_7_8");
    EXPECT_EQ(gx_enum_name(GxEnum::IndTexMtxID, 4), "GXIndTexMtxID(4)");
    // Matrix ids count rows, so the first post matrix is 64 and the second is 67.
    EXPECT_EQ(gx_enum_name(GxEnum::PTTexMtx, 67), "GX_PTTEXMTX1");
    EXPECT_EQ(gx_enum_name(GxEnum::TexMtx, 60), "GX_IDENTITY");
    EXPECT_EQ(gx_enum_name(GxEnum::TexGenSrc, 14), "GX_TG_TEXCOORD2");
    EXPECT_EQ(gx_enum_name(GxEnum::Compare, -1), "GXCompare(-1)");
    // The width applies to the finished name: its 10 characters get two leading spaces.
    EXPECT_EQ(fmt::format("[{:>12}]", GxName<GxEnum::TevRegID>{1}), "[  GX_TEVREG0]");
}

} // namespace
} // namespace vantor::gx
