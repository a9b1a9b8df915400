#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstring>

#include "console/gx/register_state.h"
#include "console/gx/shader/config.h"
#include "console/gx/shader/gx_names.h"
#include "console/gx/shader/runtime.h"
#include "console/gx/shader/shader_info.h"
#include "console/gx/shader/stored_bytes.h"
#include "console/gx/shader/viewport.h"

namespace vantor::gx {
namespace {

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
        set_backend_runtime(nullptr);
        reset_register_state();
    }
    PipelineConfig populate(uint32_t primitive = 0x90) {
        PipelineConfig c;
        std::memset(&c, 0xAB, sizeof(c)); // every byte is written
        populate_pipeline_config(c, primitive, 0);
        return c;
    }
    FakeRuntime fake;
};

void set_position_f32(RegisterState& s) {
    s.vertex_descriptor[9] = 1;
    s.vertex_formats[0][9] = {1, 4, 0}; // xyz, GX_F32
}

TEST_F(ShaderConfigTest, InitialStateBlobAndNormalisation) {
    PipelineConfig c = populate();
    PipelineConfigBytes bytes = to_stored_bytes(c);
    // Golden hash of the 2,772 bytes of the initial state: one stage runs (stage 0 as it stands).
    EXPECT_EQ(c.version, 13u);
    EXPECT_EQ(c.marker, 1u);
    EXPECT_EQ(c.shaderConfig.numTevStages, 1u);
    EXPECT_EQ(c.cullMode, 2u);
    EXPECT_EQ(c.dstAlpha, 0xFFFFFFFFu);
    EXPECT_EQ(c.alphaUpdate, 0);
    const uint8_t head[] = {13, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 1, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof(head)), 0);
    const uint8_t tail[] = {3, 0, 0,    0,    2,    0,    0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0,
                            0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};
    EXPECT_EQ(std::memcmp(bytes.data() + 2728, tail, sizeof(tail)), 0);
    EXPECT_EQ(XXH3_64bits(bytes.data(), bytes.size()), XXH3_64bits(config_bytes(c), kPipelineConfigSize));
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
    EXPECT_EQ(c.shaderConfig.vertexStride, uint8_t((12 + 36 + 2 + 64) & 0xFF));
    EXPECT_EQ(c.shaderConfig.attrs[11].arrayStride, 4);
    EXPECT_EQ(c.shaderConfig.attrs[11].arrayLittleEndian, 1);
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
    c.tevStages[3].texMap = 1;
    c.tevStages[2].texMap = 3;
    c.tevStages[1].texMap = 5;
    c.tevStages[0].texMap = 6;
    c.tevStages[3].indAddPrev = 1;
    c.tevStages[3].indStage = 0;
    c.tevStages[3].texMap = 4;
    for (auto& ch : c.colorChannels) ch = {0, 0, 1, 1, 1, {}};
    for (uint32_t l = 0; l < 8; ++l) c.texGens[l] = {1, 4, 60, 64, 0, 0, {}};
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
    EXPECT_EQ(s.dirty & 4, 0);
    ASSERT_EQ(fake.viewports.size(), 2u);
    EXPECT_EQ(fake.viewports[1][1], 18.f);
    store_mapped_viewport({0, 18, 1280, 960, 0.5f, 0.7f});
    EXPECT_EQ(s.dirty & 4, 0);
    store_mapped_viewport({0, 18, 1280, NAN, 0, 1});
    EXPECT_EQ(s.dirty & 4, 4);
    apply_scissor({10, 10, 101, 51});
    EXPECT_EQ(s.gx_scissor, (Scissor{10, 10, 101, 51}));
    EXPECT_EQ(s.target_scissor, (Scissor{20, 20, 202, 102}));
}

TEST(GxNames, NamesAndFallbacks) {
    EXPECT_EQ(gx_enum_name(GxEnum::TevOp, 3), "GXTevOp(3)");
    EXPECT_EQ(gx_enum_name(GxEnum::TevOp, 15), "GX_TEV_COMP_RGB8_EQ");
    EXPECT_EQ(gx_enum_name(GxEnum::TexMapID, 256), "GX_TEX_DISABLE");
    EXPECT_EQ(gx_enum_name(GxEnum::TevKColorSel, 17), "GX_TEV_KCSEL_K1_R");
    EXPECT_EQ(gx_enum_name(GxEnum::TevKAlphaSel, 31), "GX_TEV_KASEL_K3_A");
    EXPECT_EQ(gx_enum_name(GxEnum::TevKColorSel, 1), "GX_TEV_KCSEL_7_8");
    EXPECT_EQ(gx_enum_name(GxEnum::IndTexMtxID, 4), "GXIndTexMtxID(4)");
    EXPECT_EQ(gx_enum_name(GxEnum::PTTexMtx, 67), "GX_PTTEXMTX1");
    EXPECT_EQ(gx_enum_name(GxEnum::TexMtx, 60), "GX_IDENTITY");
    EXPECT_EQ(gx_enum_name(GxEnum::TexGenSrc, 14), "GX_TG_TEXCOORD2");
    EXPECT_EQ(gx_enum_name(GxEnum::Compare, -1), "GXCompare(-1)");
    EXPECT_EQ(fmt::format("[{:>12}]", GxName<GxEnum::TevRegID>{1}), "[  GX_TEVREG0]");
}

} // namespace
} // namespace vantor::gx
