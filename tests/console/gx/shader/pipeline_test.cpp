// Pipelines across the blend, depth, cull and logic matrix, and pixels drawn with generated
// shaders on lavapipe.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "console/gx/register_state.h"
#include "console/gx/shader/pipeline.h"
#include "console/gx/shader/shader_info.h"
#include "pixel_fixture.h"
#include "shader_configs.h"

namespace vantor::gx {
namespace {

using testing::LavapipeTest;
using testing::near;
using testing::PixelTest;

// Each loop changes one kind of state from the same base, and each config must build without
// logging an error. The calls at the end check single mappings without a pipeline.
TEST_F(LavapipeTest, PipelineMatrix) {
    EXPECT_LT(dev->max_immediate_size, 64u) << "lavapipe uses the uniform fallback";
    EXPECT_TRUE(uses_immediate_fallback());
    TargetLayout layout;
    layout.depth_format = WGPUTextureFormat_Depth32Float;
    PipelineConfig base;
    base.shaderConfig = testing::simple_config();
    int built = 0;
    auto check = [&](const PipelineConfig& c, const char* what, uint32_t value) {
        WGPURenderPipeline p = build(c, layout);
        EXPECT_NE(p, nullptr) << what << " " << value;
        EXPECT_EQ(errors.take(), "") << what << " " << value;
        // Counts real pipelines only, so the total of 60 further down fails if even one build
        // returned null.
        if (p) wgpuRenderPipelineRelease(p), ++built;
    };
    for (uint32_t mode = 0; mode < 4; ++mode) {
        for (uint32_t src = 0; src < 8; ++src) {
            PipelineConfig c = base;
            c.blendMode = mode;
            c.blendSrcFactor = src;
            // The factors run in opposite directions, so eight builds use each value once on each
            // side: source 0 meets destination 7, source 3 meets 4.
            c.blendDstFactor = 7 - src;
            // One source value in each mode carries a constant alpha of 128; the others hold -1 as
            // 32 bits, the value the pixel fixture uses for alpha from the shader.
            c.dstAlpha = src == 3 ? 128 : 0xFFFFFFFF;
            // The label packs both loop counters: 21 in a failure message means mode 2 with source
            // factor 5.
            check(c, "blend", mode * 8 + src);
        }
    }
    for (uint32_t f = 0; f < 8; ++f) {
        PipelineConfig c = base;
        c.depthFunc = f;
        // Odd functions are built with the comparison on, even ones with it off.
        c.depthCompare = f % 2;
        c.depthBias = 1.5f;
        check(c, "depth", f);
    }
    for (uint32_t cull = 0; cull < 4; ++cull) {
        PipelineConfig c = base;
        c.cullMode = cull;
        check(c, "cull", cull);
    }
    for (uint32_t op = 0; op < 16; ++op) {
        PipelineConfig c = base;
        c.blendMode = 2;
        c.logicOp = op;
        check(c, "logic", op);
    }
    EXPECT_EQ(built, 32 + 8 + 4 + 16);
    base.blendMode = 1;
    EXPECT_EQ(blend_state(base, 0).blend.color.srcFactor, WGPUBlendFactor_SrcAlpha);
    // The Src1 factor reads a second fragment output, which is why the device request asks for
    // dual-source blending.
    EXPECT_EQ(blend_state(base, 2).blend.color.dstFactor, WGPUBlendFactor_OneMinusSrc1Alpha);
    base.blendMode = 2;
    base.logicOp = 15;
    EXPECT_TRUE(blend_state(base, 0).logic_fallback);
    // Depth is reversed, so comparisons swap direction: less (1) becomes Greater, and greater or
    // equal (6) becomes LessEqual.
    EXPECT_EQ(depth_compare(1), WGPUCompareFunction_Greater);
    EXPECT_EQ(depth_compare(6), WGPUCompareFunction_LessEqual);
}

TEST_F(LavapipeTest, FailedPipelineIsLoggedOnceWithItsLabel) {
    TargetLayout layout;
    layout.color_count = 2; // a second target the shader does not write
    // The leading zero is the write mask. WebGPU rejects a target with a nonzero mask that the
    // shader has no output for.
    layout.colors[1] = {0, WGPUTextureFormat_RGBA8Unorm};
    PipelineConfig c;
    c.shaderConfig = testing::simple_config();
    c.depthCompare = 0;
    // The second target's mask is zero, so this one builds.
    WGPURenderPipeline p = build(c, layout);
    EXPECT_EQ(errors.take(), "");
    if (p) wgpuRenderPipelineRelease(p);
    layout.colors[1].format = WGPUTextureFormat_Depth32Float; // not a colour format
    // The same broken config is built twice, and the log is taken only after both tries, so a
    // repeated message would show up in the one string.
    for (int i = 0; i < 2; ++i) {
        p = build(c, layout);
        if (p) wgpuRenderPipelineRelease(p);
    }
    std::string log = errors.take();
    EXPECT_NE(log.find("test failed to build"), std::string::npos) << log;
    // The first and the last match share a position only when the text occurs once.
    EXPECT_EQ(log.find("test failed to build"), log.rfind("test failed to build"));
}

// Larger z is nearer here. The first quad passes against the cleared 0 and stores 0.5; 0.25 fails,
// 0.75 passes and is stored, and 0.6 then lies behind 0.75. Only the first draw clears, because
// the later ones need the stored depth.
TEST_F(PixelTest, ReversedDepthCompare) {
    pass_vertex_colour();
    register_state().z_compare = 3; // GX_LEQUAL: nearer or equal passes
    draw(0.5f, {255, 0, 0, 255}, true);
    EXPECT_TRUE(near(pixel(), {255, 0, 0, 255}));
    draw(0.25f, {0, 255, 0, 255}, false); // behind: fails
    EXPECT_TRUE(near(pixel(), {255, 0, 0, 255}));
    draw(0.75f, {0, 0, 255, 255}, false); // in front: passes
    EXPECT_TRUE(near(pixel(), {0, 0, 255, 255}));
    register_state().z_compare = 4; // GX_GREATER: only what lies behind
    draw(0.6f, {255, 255, 0, 255}, false);
    EXPECT_TRUE(near(pixel(), {255, 255, 0, 255}));
}

// The quad's alpha is 64. It fails against 128, so the cleared zeros remain, and passes against
// 32. Both draws clear, so neither depends on the other.
TEST_F(PixelTest, AlphaTest) {
    pass_vertex_colour();
    register_state().alpha_compare = {4, 128, 0, 7, 0}; // alpha > 128 AND always
    draw(0.5f, {255, 255, 255, 64}, true);
    EXPECT_TRUE(near(pixel(), {0, 0, 0, 0}));
    register_state().alpha_compare = {4, 32, 0, 7, 0};
    draw(0.5f, {255, 255, 255, 64}, true);
    EXPECT_TRUE(near(pixel(), {255, 255, 255, 64}));
}

// The vertex colour is zero throughout, so the result comes from the stage inputs alone. The first
// case passes the constant through: 0.2, 0.4 and 0.6 become 51, 102 and 153.
TEST_F(PixelTest, TevModes) {
    RegisterState& s = register_state();
    s.num_tev_stages = 1;
    s.tev_konst[0] = {0.2f, 0.4f, 0.6f, 1.0f};
    TevStage& st = s.tev_stages[0];
    st.color_d = 14;
    st.k_color_sel = 12;
    st.alpha_d = 6;
    st.k_alpha_sel = 0;
    draw(0.5f, {0, 0, 0, 0}, true);
    EXPECT_TRUE(near(pixel(), {51, 102, 153, 255}));
    // ((d - mix(one, b, zero)) + 0.5) * 2 with d = k0: (0.2 - 1 + 0.5) * 2 clamps to 0; 0.8 gives 0.6.
    s.tev_konst[0] = {0.8f, 0.2f, 0.9f, 1.0f};
    // With c at zero the mix is just a, here one. Blue goes from 0.9 to (0.9 - 1 + 0.5) * 2 = 0.8,
    // which is 204.
    st.color_a = 12;
    st.color_op = 1;
    st.color_bias = 1;
    st.color_scale = 1;
    draw(0.5f, {0, 0, 0, 0}, true);
    EXPECT_TRUE(near(pixel(), {153, 0, 204, 255}));
    // Unclamped register written by stage 0 wraps when stage 1 reads it: 1.5 wraps to 0.5 + 1/255.
    s.num_tev_stages = 2;
    // Clears the subtraction, bias and scale of the case before; st still refers to stage 0.
    st = TevStage{};
    st.color_a = 12, st.color_b = 12, st.color_c = 15, st.color_d = 13; // 1 + 0.5
    // With the clamp on, 1.5 would be cut to 1 and there would be nothing to wrap.
    st.color_clamp = false;
    st.color_out = 1;
    st.alpha_d = 6;
    TevStage& s1 = s.tev_stages[1];
    s1 = TevStage{};
    s1.color_d = 15;
    s1.color_a = 2; // tevreg0 through the 8-bit wrap, times (1 - 0)
    s1.alpha_d = 6;
    draw(0.5f, {0, 0, 0, 0}, true);
    auto px = pixel();
    // The three colour channels get equal inputs, so red speaks for all of them.
    EXPECT_NEAR(px[0], 128, 2);
}

TEST_F(PixelTest, Fog) {
    pass_vertex_colour();
    RegisterState& s = register_state();
    s.fog_type = 2; // linear, perspective
    // Zero takes depth out of the fog factor, so fog_c alone decides it: -1 gives full fog, and
    // 0.5 falls below zero and is held at none.
    s.fog_a = 0;
    s.fog_b = 2;
    s.fog_c = -1; // fogF = 1: the fog colour
    s.fog_color = {0, 1, 0, 1};
    draw(0.5f, {255, 0, 0, 255}, true);
    EXPECT_TRUE(near(pixel(), {0, 255, 0, 255}));
    s.fog_c = 0.5f; // fogF = 0: no fog
    draw(0.5f, {255, 0, 0, 255}, true);
    EXPECT_TRUE(near(pixel(), {255, 0, 0, 255}));
}

} // namespace
} // namespace vantor::gx
