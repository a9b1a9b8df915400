// Pipelines across the blend, depth, cull and logic matrix, and pixels drawn with generated
// shaders on lavapipe.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "console/gx/register_state.h"
#include "console/gx/shader/pipeline.h"
#include "console/gx/shader/shader_info.h"
#include "gpu_fixture.h"
#include "shader_configs.h"

namespace vantor::gx {
namespace {

class LavapipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dev = std::make_unique<orv::test::TestDevice>(WGPUBackendType_Vulkan, testing::gx_device_request());
        if (!*dev) GTEST_SKIP() << "no Vulkan device: " << dev->error;
        rt = std::make_unique<testing::DeviceRuntime>(*dev);
        set_backend_runtime(rt.get());
        initialize();
        reset_register_state();
    }
    void TearDown() override {
        if (!rt) return;
        release_layouts();
        set_backend_runtime(nullptr);
        reset_register_state();
    }

    WGPURenderPipeline build(const PipelineConfig& c, const TargetLayout& layout, uint8_t mode = 0) {
        WGPUShaderModule module = create_shader_module(c, layout, mode);
        WGPURenderPipeline p =
            create_pipeline(c, layout, {mode, c.colorUpdate, c.alphaUpdate, c.depthUpdate}, module, "test");
        wgpuShaderModuleRelease(module);
        dev->wait_idle();
        return p;
    }

    std::unique_ptr<orv::test::TestDevice> dev;
    std::unique_ptr<testing::DeviceRuntime> rt;
    testing::ErrorLog errors;
};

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
        if (p) wgpuRenderPipelineRelease(p), ++built;
    };
    for (uint32_t mode = 0; mode < 4; ++mode) {
        for (uint32_t src = 0; src < 8; ++src) {
            PipelineConfig c = base;
            c.blendMode = mode;
            c.blendSrcFactor = src;
            c.blendDstFactor = 7 - src;
            c.dstAlpha = src == 3 ? 128 : 0xFFFFFFFF;
            check(c, "blend", mode * 8 + src);
        }
    }
    for (uint32_t f = 0; f < 8; ++f) {
        PipelineConfig c = base;
        c.depthFunc = f;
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
    EXPECT_EQ(blend_state(base, 2).blend.color.dstFactor, WGPUBlendFactor_OneMinusSrc1Alpha);
    base.blendMode = 2;
    base.logicOp = 15;
    EXPECT_TRUE(blend_state(base, 0).logic_fallback);
    EXPECT_EQ(depth_compare(1), WGPUCompareFunction_Greater);
    EXPECT_EQ(depth_compare(6), WGPUCompareFunction_LessEqual);
}

TEST_F(LavapipeTest, FailedPipelineIsLoggedOnceWithItsLabel) {
    TargetLayout layout;
    layout.color_count = 2; // a second target the shader does not write
    layout.colors[1] = {0, WGPUTextureFormat_RGBA8Unorm};
    PipelineConfig c;
    c.shaderConfig = testing::simple_config();
    c.depthCompare = 0;
    // The second target's mask is zero, so this one builds.
    WGPURenderPipeline p = build(c, layout);
    EXPECT_EQ(errors.take(), "");
    if (p) wgpuRenderPipelineRelease(p);
    layout.colors[1].format = WGPUTextureFormat_Depth32Float; // not a colour format
    for (int i = 0; i < 2; ++i) {
        p = build(c, layout);
        if (p) wgpuRenderPipelineRelease(p);
    }
    std::string log = errors.take();
    EXPECT_NE(log.find("test failed to build"), std::string::npos) << log;
    EXPECT_EQ(log.find("test failed to build"), log.rfind("test failed to build"));
}

// Draws two triangles covering a 4 x 4 target and reads the centre pixel.
class PixelTest : public LavapipeTest {
protected:
    struct Vertex {
        float x, y, z;
        uint8_t rgba[4];
    };

    static uint32_t be(float f) { return __builtin_bswap32(std::bit_cast<uint32_t>(f)); }

    WGPUBuffer buffer(WGPUBufferUsage usage, const void* data, size_t size) {
        WGPUBufferDescriptor d{};
        d.usage = usage | WGPUBufferUsage_CopyDst;
        d.size = (size + 255) / 256 * 256;
        WGPUBuffer b = wgpuDeviceCreateBuffer(dev->device, &d);
        if (data) wgpuQueueWriteBuffer(dev->queue, b, 0, data, size);
        return b;
    }

    void SetUp() override {
        LavapipeTest::SetUp();
        if (!rt) return;
        RegisterState& s = register_state();
        s.pixel_format = 1; // RGBA6: alpha is written
        s.dst_alpha = -1;   // from the shader, not the constant
        s.projection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        s.pos_nrm_matrices[0].pos = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
        WGPUTextureDescriptor td{};
        td.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
        td.dimension = WGPUTextureDimension_2D;
        td.size = {4, 4, 1};
        td.format = WGPUTextureFormat_RGBA8Unorm;
        td.mipLevelCount = 1;
        td.sampleCount = 1;
        color = wgpuDeviceCreateTexture(dev->device, &td);
        td.format = WGPUTextureFormat_Depth32Float;
        td.usage = WGPUTextureUsage_RenderAttachment;
        depth = wgpuDeviceCreateTexture(dev->device, &td);
        layout.depth_format = WGPUTextureFormat_Depth32Float;
    }
    void TearDown() override {
        if (color) wgpuTextureRelease(color);
        if (depth) wgpuTextureRelease(depth);
        LavapipeTest::TearDown();
    }

    // Draws a quad at depth `z` (console units: 0 near side of the clip volume) with the current
    // register state and the configuration populated from it.
    void draw(float z, std::array<uint8_t, 4> rgba, bool clear) {
        RegisterState& s = register_state();
        s.vertex_descriptor[9] = 1;
        s.vertex_formats[0][9] = {1, 4, 0};
        s.vertex_descriptor[11] = 1;
        s.vertex_formats[0][11] = {1, 5, 0};
        PipelineConfig c;
        populate_pipeline_config(c, 0x90, 0);
        c.cullMode = 0;
        ShaderInfo info = build_shader_info(c.shaderConfig, 256);
        std::vector<uint8_t> uniform;
        write_uniform_data(uniform, info, c.shaderConfig);
        uniform.resize(3840);

        const float q[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        std::vector<uint32_t> verts;
        for (const auto& p : q) {
            verts.push_back(be(p[0]));
            verts.push_back(be(p[1]));
            verts.push_back(be(-z));
            uint32_t word;
            std::memcpy(&word, rgba.data(), 4);
            verts.push_back(word);
        }
        WGPUBuffer vbuf = buffer(WGPUBufferUsage_Storage, verts.data(), verts.size() * 4);
        WGPUBuffer abuf = buffer(WGPUBufferUsage_Storage, nullptr, 16);
        WGPUBuffer ubuf = buffer(WGPUBufferUsage_Uniform, uniform.data(), uniform.size());
        uint32_t imm[16] = {};
        WGPUBuffer ibuf = buffer(WGPUBufferUsage_Uniform, imm, sizeof(imm));

        WGPUBindGroupEntry se[2] = {};
        se[0].binding = 0, se[0].buffer = vbuf, se[0].size = verts.size() * 4;
        se[1].binding = 1, se[1].buffer = abuf, se[1].size = 16;
        WGPUBindGroupDescriptor bd{};
        bd.layout = rt->static_bind_group_layout();
        bd.entryCount = 2;
        bd.entries = se;
        WGPUBindGroup sg = wgpuDeviceCreateBindGroup(dev->device, &bd);
        WGPUBindGroupEntry ue{};
        ue.binding = 0, ue.buffer = ubuf, ue.size = 3840;
        bd.layout = rt->uniform_bind_group_layout();
        bd.entryCount = 1;
        bd.entries = &ue;
        WGPUBindGroup ug = wgpuDeviceCreateBindGroup(dev->device, &bd);
        WGPUBindGroupEntry ie{};
        ie.binding = 0, ie.buffer = ibuf, ie.size = 64;
        bd.layout = immediate_bind_group_layout();
        bd.entries = &ie;
        WGPUBindGroup ig = wgpuDeviceCreateBindGroup(dev->device, &bd);

        WGPURenderPipeline p = build(c, layout);
        ASSERT_NE(p, nullptr);
        WGPUTextureView cv = wgpuTextureCreateView(color, nullptr);
        WGPUTextureView dv = wgpuTextureCreateView(depth, nullptr);
        WGPURenderPassColorAttachment ca{};
        ca.view = cv;
        ca.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
        ca.loadOp = clear ? WGPULoadOp_Clear : WGPULoadOp_Load;
        ca.storeOp = WGPUStoreOp_Store;
        ca.clearValue = {0, 0, 0, 0};
        WGPURenderPassDepthStencilAttachment da{};
        da.view = dv;
        da.depthLoadOp = clear ? WGPULoadOp_Clear : WGPULoadOp_Load;
        da.depthStoreOp = WGPUStoreOp_Store;
        da.depthClearValue = 0; // reversed: 0 is the far plane
        WGPURenderPassDescriptor rp{};
        rp.colorAttachmentCount = 1;
        rp.colorAttachments = &ca;
        rp.depthStencilAttachment = &da;
        WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(dev->device, nullptr);
        WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(enc, &rp);
        wgpuRenderPassEncoderSetPipeline(pass, p);
        uint32_t zero = 0;
        wgpuRenderPassEncoderSetBindGroup(pass, 0, sg, 0, nullptr);
        wgpuRenderPassEncoderSetBindGroup(pass, 1, ug, 1, &zero);
        wgpuRenderPassEncoderSetBindGroup(pass, 2, empty_texture_bind_group(), 0, nullptr);
        wgpuRenderPassEncoderSetBindGroup(pass, 3, ig, 1, &zero);
        wgpuRenderPassEncoderDraw(pass, 6, 1, 0, 0);
        wgpuRenderPassEncoderEnd(pass);
        WGPUCommandBuffer cb = wgpuCommandEncoderFinish(enc, nullptr);
        wgpuQueueSubmit(dev->queue, 1, &cb);
        dev->wait_idle();
        EXPECT_EQ(errors.take(), "");
        EXPECT_EQ(dev->validation_errors.load(), 0) << (dev->messages.empty() ? "" : dev->messages.back());
        wgpuCommandBufferRelease(cb);
        wgpuRenderPassEncoderRelease(pass);
        wgpuCommandEncoderRelease(enc);
        wgpuTextureViewRelease(cv);
        wgpuTextureViewRelease(dv);
        wgpuRenderPipelineRelease(p);
        for (WGPUBindGroup g : {sg, ug, ig}) wgpuBindGroupRelease(g);
        for (WGPUBuffer b : {vbuf, abuf, ubuf, ibuf}) wgpuBufferRelease(b);
    }

    std::array<uint8_t, 4> pixel() {
        WGPUBufferDescriptor d{};
        d.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
        d.size = 256 * 4;
        WGPUBuffer out = wgpuDeviceCreateBuffer(dev->device, &d);
        WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(dev->device, nullptr);
        WGPUTexelCopyTextureInfo src{};
        src.texture = color;
        src.aspect = WGPUTextureAspect_All;
        WGPUTexelCopyBufferInfo dst{};
        dst.buffer = out;
        dst.layout.bytesPerRow = 256;
        dst.layout.rowsPerImage = 4;
        WGPUExtent3D size{4, 4, 1};
        wgpuCommandEncoderCopyTextureToBuffer(enc, &src, &dst, &size);
        WGPUCommandBuffer cb = wgpuCommandEncoderFinish(enc, nullptr);
        wgpuQueueSubmit(dev->queue, 1, &cb);
        const auto* bytes = static_cast<const uint8_t*>(dev->map_read(out, 256 * 4));
        std::array<uint8_t, 4> px{};
        if (bytes) std::memcpy(px.data(), bytes + 2 * 256 + 2 * 4, 4);
        wgpuBufferUnmap(out);
        wgpuBufferRelease(out);
        wgpuCommandBufferRelease(cb);
        wgpuCommandEncoderRelease(enc);
        return px;
    }

    void pass_vertex_colour() {
        TevStage& st = register_state().tev_stages[0];
        st.color_d = 10;
        st.alpha_d = 5;
        st.channel = 4;
        register_state().num_tev_stages = 1;
        register_state().channels[0].mat_src = 1;
        register_state().channels[2].mat_src = 1;
    }

    WGPUTexture color = nullptr, depth = nullptr;
    TargetLayout layout;
};

::testing::AssertionResult near(std::array<uint8_t, 4> a, std::array<uint8_t, 4> b) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > 2) {
            return ::testing::AssertionFailure()
                   << "pixel " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]) << "," << int(a[3]);
        }
    }
    return ::testing::AssertionSuccess();
}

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

TEST_F(PixelTest, AlphaTest) {
    pass_vertex_colour();
    register_state().alpha_compare = {4, 128, 0, 7, 0}; // alpha > 128 AND always
    draw(0.5f, {255, 255, 255, 64}, true);
    EXPECT_TRUE(near(pixel(), {0, 0, 0, 0}));
    register_state().alpha_compare = {4, 32, 0, 7, 0};
    draw(0.5f, {255, 255, 255, 64}, true);
    EXPECT_TRUE(near(pixel(), {255, 255, 255, 64}));
}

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
    st.color_a = 12;
    st.color_op = 1;
    st.color_bias = 1;
    st.color_scale = 1;
    draw(0.5f, {0, 0, 0, 0}, true);
    EXPECT_TRUE(near(pixel(), {153, 0, 204, 255}));
    // Unclamped register written by stage 0 wraps when stage 1 reads it: 1.5 wraps to 0.5 + 1/255.
    s.num_tev_stages = 2;
    st = TevStage{};
    st.color_a = 12, st.color_b = 12, st.color_c = 15, st.color_d = 13; // 1 + 0.5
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
    EXPECT_NEAR(px[0], 128, 2);
}

TEST_F(PixelTest, Fog) {
    pass_vertex_colour();
    RegisterState& s = register_state();
    s.fog_type = 2; // linear, perspective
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
