// The layer's WebGPU device on lavapipe (Vulkan) and on the Null backend, and its presentation
// pipelines read back on lavapipe.
#include <gtest/gtest.h>

#include "console/config/layer_config.h"
#include "console/gpu/context.h"
#include "console/gpu/present_pipelines.h"
#include "console/gpu/render_targets.h"
#include "console/gpu/surface.h"
#include "console/gpu/viewport.h"
#include "console/log/log.h"
#include "fakes/calls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vantor;

namespace {

// Tests the layer's device from name tables and limit rules up to pixels drawn on a software
// Vulkan driver. The plain tests call pure helpers, some of which read global state that the test
// must put back. The fixture tests install a configuration, initialise a backend and always shut
// down afterwards; log lines collected in this vector serve as evidence of what happened inside.
// The golden-image tests upload pixels, draw, submit and read the target back to compare bytes.
std::vector<std::string> g_lines;
void capture(int32_t level, const char*, const char* message, uint32_t length) {
    // Stores the level number in front of the text, as in "1 Creating WebGPU instance". The length
    // is passed along, so the message need not be null-terminated.
    g_lines.push_back(std::to_string(level) + " " + std::string(message, length));
    if (std::getenv("ORV_SHOW_LOG")) fprintf(stderr, "%s\n", g_lines.back().c_str());
}

// Matches at the start of a line only. Since lines begin with the level, a prefix such as "2
// Device lost: " checks severity and text together.
bool has_line(const std::string& prefix) {
    for (const auto& l : g_lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

class DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        // The fakes and the captured lines are global, so both are emptied to keep one test's
        // records out of the next.
        orv::fakes::reset();
        g_lines.clear();
        VantorConfig config{};
        config.surface.surfaceKind = VANTOR_SURFACE_NONE;
        config.sampleCount = 1;
        config.anisotropyLimit = 16;
        config.logSink = &capture;
        install_config(config);
    }
    void TearDown() override {
        // Shutdown comes before the sink is removed, so its messages are still captured. It also
        // runs after tests whose initialisation was refused.
        gpu::shutdown();
        set_log_sink(nullptr);
    }
};

// Reads a single-sample RGBA8 texture back.
std::vector<uint8_t> read_back(const gpu::TextureWithView& target) {
    uint32_t w = target.size.width, h = target.size.height;
    // WebGPU wants the row pitch of a texture-to-buffer copy to be a multiple of 256. A width of 4
    // gives 16 bytes, rounded up to 256.
    uint32_t row = (w * 4 + 255) / 256 * 256;
    WGPUBufferDescriptor bd{};
    bd.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    bd.size = uint64_t(row) * h;
    gpu::Handle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(gpu::device.get(), &bd));
    gpu::Handle<WGPUCommandEncoder> enc(wgpuDeviceCreateCommandEncoder(gpu::device.get(), nullptr));
    WGPUTexelCopyTextureInfo src{target.texture.get(), 0, {0, 0, 0}, WGPUTextureAspect_All};
    WGPUTexelCopyBufferInfo dst{{0, row, h}, buffer.get()};
    WGPUExtent3D size{w, h, 1};
    wgpuCommandEncoderCopyTextureToBuffer(enc.get(), &src, &dst, &size);
    gpu::Handle<WGPUCommandBuffer> cmd(wgpuCommandEncoderFinish(enc.get(), nullptr));
    WGPUCommandBuffer list[] = {cmd.get()};
    wgpuQueueSubmit(gpu::queue.get(), 1, list);
    bool ok = false;
    WGPUBufferMapCallbackInfo cb{};
    // In this mode the callback runs inside the wait call below, while the local flag it writes to
    // is still alive.
    cb.mode = WGPUCallbackMode_WaitAnyOnly;
    cb.callback = [](WGPUMapAsyncStatus s, WGPUStringView, void* u, void*) {
        *static_cast<bool*>(u) = s == WGPUMapAsyncStatus_Success;
    };
    cb.userdata1 = &ok;
    WGPUFutureWaitInfo wait{wgpuBufferMapAsync(buffer.get(), WGPUMapMode_Read, 0, bd.size, cb), 0};
    wgpuInstanceWaitAny(gpu::instance.get(), 1, &wait, UINT64_MAX);
    std::vector<uint8_t> out;
    // An empty result signals a failed mapping, so callers check the size before they index.
    if (!ok) return out;
    auto* p = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer.get(), 0, bd.size));
    // Copies w * 4 bytes out of each padded row, giving tightly packed pixels. This must happen
    // before the unmap, which invalidates the pointer.
    for (uint32_t y = 0; y < h; ++y) out.insert(out.end(), p + y * row, p + y * row + w * 4);
    wgpuBufferUnmap(buffer.get());
    return out;
}

void upload(const gpu::TextureWithView& target, const std::vector<uint8_t>& rgba) {
    WGPUTexelCopyTextureInfo dst{target.texture.get(), 0, {0, 0, 0}, WGPUTextureAspect_All};
    // Queue writes have no 256-byte pitch rule, so rows can be tightly packed. The vector must
    // hold width * height * 4 bytes.
    WGPUTexelCopyBufferLayout layout{0, target.size.width * 4, target.size.height};
    WGPUExtent3D size{target.size.width, target.size.height, 1};
    wgpuQueueWriteTexture(gpu::queue.get(), &dst, rgba.data(), rgba.size(), &layout, &size);
}

} // namespace

TEST(GpuNames, TablesAndMappings) {
    // Both the automatic choice and an unknown value such as 42 end up at Null.
    EXPECT_EQ(gpu::to_wgpu_backend(VANTOR_BACKEND_AUTO), WGPUBackendType_Null);
    EXPECT_EQ(gpu::to_wgpu_backend(VANTOR_BACKEND_NULL), WGPUBackendType_Null);
    EXPECT_EQ(gpu::to_wgpu_backend(VANTOR_BACKEND_VULKAN), WGPUBackendType_Vulkan);
    EXPECT_EQ(gpu::to_wgpu_backend(VANTOR_BACKEND_D3D12), WGPUBackendType_D3D12);
    EXPECT_EQ(gpu::to_wgpu_backend(static_cast<VantorBackend>(42)), WGPUBackendType_Null);
    EXPECT_EQ(gpu::to_log_level(1), VANTOR_LOG_DEBUG);
    EXPECT_EQ(gpu::to_log_level(4), VANTOR_LOG_ERROR);
    EXPECT_EQ(gpu::to_log_level(9), VANTOR_LOG_FATAL);
    EXPECT_EQ(gpu::backend_type_name(6), "Vulkan");
    // Numbers without an entry give an empty name and not an error.
    EXPECT_EQ(gpu::backend_type_name(9), "");
    EXPECT_EQ(gpu::wait_status_name(2), "TimedOut");
    EXPECT_EQ(gpu::adapter_type_name(3), "CPU");
    EXPECT_EQ(gpu::feature_name(22), "TextureComponentSwizzle");
    EXPECT_EQ(gpu::feature_name(0), "");
    // A null pointer with the WGPU_STRLEN marker is an empty string, while an explicit length cuts
    // the text: 3 of "abcdef" gives "abc".
    EXPECT_EQ(gpu::to_string(WGPUStringView{nullptr, WGPU_STRLEN}), "");
    EXPECT_EQ(gpu::to_string(WGPUStringView{"abcdef", 3}), "abc");
}

TEST(GpuLimits, RequiredLimitsFollowTheAdapter) {
    WGPULimits a{};
    // A limit the adapter reports as 0 must come out as undefined, while a nonzero one such as
    // 8192 is passed on.
    a.maxTextureDimension2D = 0;
    a.maxTextureDimension1D = 8192;
    a.minUniformBufferOffsetAlignment = 256;
    a.minStorageBufferOffsetAlignment = 4;
    a.maxImmediateSize = 128;
    WGPULimits r = gpu::required_limits(a);
    EXPECT_EQ(r.maxTextureDimension2D, WGPU_LIMIT_U32_UNDEFINED);
    EXPECT_EQ(r.maxTextureDimension1D, 8192u);
    EXPECT_EQ(r.minUniformBufferOffsetAlignment, 256u);
    // Alignments have a floor: storage goes from 4 up to 16 and uniform from 32 up to 64, while
    // 256 is kept.
    EXPECT_EQ(r.minStorageBufferOffsetAlignment, 16u);
    // The adapter field is 0 here, so this 2 is a fixed request and not a copied value.
    EXPECT_EQ(r.maxStorageBuffersPerShaderStage, 2u);
    // Capped at 64: an adapter offering 128 gives 64, and one offering 16 gives 16.
    EXPECT_EQ(r.maxImmediateSize, 64u);
    EXPECT_EQ(r.maxBindGroups, WGPU_LIMIT_U32_UNDEFINED);
    a.minUniformBufferOffsetAlignment = 32;
    a.maxImmediateSize = 16;
    EXPECT_EQ(gpu::required_limits(a).minUniformBufferOffsetAlignment, 64u);
    EXPECT_EQ(gpu::required_limits(a).maxImmediateSize, 16u);
}

TEST(GpuToggles, ValidationAndRobustnessStayOn) {
    gpu::Toggles t = gpu::device_toggles();
    for (size_t i = 0; i < t.enabled_count; ++i) {
        EXPECT_STRNE(t.enabled[i], "skip_validation");
        EXPECT_STRNE(t.enabled[i], "disable_robustness");
    }
}

TEST(GpuSurface, ColourFormatAndPresentModeChoice) {
    using F = WGPUTextureFormat;
    // The first accepted format in the surface's own order wins. The sRGB variant is passed over,
    // and a list with nothing suitable gives Undefined.
    EXPECT_EQ(gpu::choose_color_format(std::vector<F>{WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_RGBA8Unorm}),
              WGPUTextureFormat_BGRA8Unorm);
    EXPECT_EQ(gpu::choose_color_format(std::vector<F>{WGPUTextureFormat_RGBA8UnormSrgb, WGPUTextureFormat_RGBA8Unorm}),
              WGPUTextureFormat_RGBA8Unorm);
    EXPECT_EQ(gpu::choose_color_format(std::vector<F>{WGPUTextureFormat_RGBA16Float}), WGPUTextureFormat_Undefined);

    using M = WGPUPresentMode;
    std::vector<M> all{WGPUPresentMode_Fifo, WGPUPresentMode_FifoRelaxed, WGPUPresentMode_Mailbox};
    // The choice of present mode also reads this global, so the test sets it by hand and restores
    // it at the end.
    gpu::backend_type = WGPUBackendType_D3D12;
    EXPECT_EQ(gpu::choose_present_mode(all, true), WGPUPresentMode_FifoRelaxed);
    EXPECT_EQ(gpu::choose_present_mode(all, false), WGPUPresentMode_Mailbox);
    gpu::backend_type = WGPUBackendType_Metal;
    // With the same list, Metal settles for Fifo where D3D12 took Mailbox.
    EXPECT_EQ(gpu::choose_present_mode(all, false), WGPUPresentMode_Fifo);
    EXPECT_EQ(gpu::choose_present_mode(std::vector<M>{WGPUPresentMode_Fifo, WGPUPresentMode_Immediate}, false),
              WGPUPresentMode_Immediate);
    // An empty list still has to give a usable mode, whichever flag is passed.
    EXPECT_EQ(gpu::choose_present_mode(std::vector<M>{}, false), WGPUPresentMode_Fifo);
    EXPECT_EQ(gpu::choose_present_mode(std::vector<M>{}, true), WGPUPresentMode_Fifo);
    gpu::backend_type = WGPUBackendType_Undefined;
}

TEST(GpuViewport, FitViewportTable) {
    struct Case {
        uint32_t w, h, cw, ch;
        gpu::Viewport expected;
    };
    // The content is scaled to fit and centred. For 1920x1080 and 640x480 the scale is min(3,
    // 2.25) = 2.25, giving 1440x1080 at x = (1920 - 1440) / 2 = 240. At width 641 the half-pixel
    // offset drops to 0. A zero dimension gives an empty viewport, and the 4000x1 case keeps a
    // height of at least 1.
    const Case cases[] = {
        {1920, 1080, 640, 480, {240, 0, 1440, 1080, 0, 1}},
        {640, 1000, 640, 480, {0, 260, 640, 480, 0, 1}},
        {641, 480, 640, 480, {0, 0, 640, 480, 0, 1}},
        {1280, 960, 640, 480, {0, 0, 1280, 960, 0, 1}},
        {0, 480, 640, 480, {}},
        {640, 480, 640, 0, {}},
        {1, 1, 4000, 1, {0, 0, 1, 1, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gpu::fit_viewport(c.w, c.h, c.cw, c.ch), c.expected)
            << c.w << "x" << c.h << " " << c.cw << "x" << c.ch;
}

TEST(GpuSamplerMode, OnlyOneAndZeroAreStored) {
    gpu::set_sampler_mode(1);
    EXPECT_EQ(gpu::present_uniforms(320, 240).sampler_mode, 1u);
    // Anything other than 1 is stored as 0, so the 1 set above is replaced and not kept.
    gpu::set_sampler_mode(5);
    EXPECT_EQ(gpu::get_sampler_mode(), 0u);
    gpu::PresentUniforms u = gpu::present_uniforms(320, 240);
    EXPECT_EQ(u.sampler_mode, 0u);
    EXPECT_EQ(u.frame_width, 320.0f);
    EXPECT_EQ(u.padding, 0u);
}

TEST_F(DeviceTest, NullBackendWithoutSurface) {
    // With no surface configured, the formats and the 640-wide targets checked below come from
    // defaults.
    ASSERT_TRUE(gpu::initialize(VANTOR_BACKEND_NULL, false));
    EXPECT_TRUE(gpu::device_ready.load());
    EXPECT_EQ(gpu::backend_type, WGPUBackendType_Null);
    EXPECT_EQ(gpu::graphics_config.color_format, WGPUTextureFormat_RGBA8Unorm);
    EXPECT_EQ(gpu::graphics_config.depth_format, WGPUTextureFormat_Depth32Float);
    EXPECT_TRUE(has_line("1 Creating WebGPU instance"));
    EXPECT_TRUE(has_line("1 Attempting to initialize Null"));
    EXPECT_TRUE(has_line("1 Enabling features: "));
    EXPECT_EQ(gpu::render_targets.color.size.width, 640u);
    EXPECT_EQ(gpu::copy_pipeline_count(), 1u);
    // No surface: no present target was asked for.
    EXPECT_EQ(
        std::count(orv::fakes::calls().begin(), orv::fakes::calls().end(), "gfx::present::replace_primary_target"), 0);
}

TEST_F(DeviceTest, LavapipeNeedsSoftwareAdaptersAllowed) {
    // Lavapipe reports itself as a CPU adapter, which is refused unless the second argument allows
    // it.
    EXPECT_FALSE(gpu::initialize(VANTOR_BACKEND_VULKAN, false));
    EXPECT_TRUE(has_line("2 Ignoring CPU adapter: "));
    g_lines.clear();
    ASSERT_TRUE(gpu::initialize(VANTOR_BACKEND_VULKAN, true));
    EXPECT_FALSE(has_line("1 Creating WebGPU instance")); // the instance is kept across attempts
    EXPECT_EQ(gpu::backend_type, WGPUBackendType_Vulkan);
    EXPECT_TRUE(gpu::capabilities.coreFeatures);
}

TEST_F(DeviceTest, ExternalSurfaceWithoutSizeIsRefused) {
    // The kind now promises an external window while the dimensions are still zero from SetUp.
    layer_config().surface.surfaceKind = VANTOR_SURFACE_NATIVE_WINDOW;
    EXPECT_FALSE(gpu::initialize(VANTOR_BACKEND_NULL, true));
    EXPECT_TRUE(has_line("3 External surfaces require nonzero drawable dimensions"));
}

TEST_F(DeviceTest, ErrorsAreWarningsUntilReadyAndShutDownIsNoDeviceLoss) {
    ASSERT_TRUE(gpu::initialize(VANTOR_BACKEND_VULKAN, true));
    // Puts the layer back into its start-up state, in which errors are logged at level 2.
    gpu::device_ready = false;
    WGPUTextureDescriptor bad{};
    bad.usage = WGPUTextureUsage_RenderAttachment;
    bad.dimension = WGPUTextureDimension_2D;
    // The zero width and height are what make this descriptor invalid.
    bad.size = {0, 0, 1};
    bad.format = WGPUTextureFormat_RGBA8Unorm;
    bad.mipLevelCount = 1;
    bad.sampleCount = 1;
    WGPUTexture t = wgpuDeviceCreateTexture(gpu::device.get(), &bad);
    // Dawn can hand back an error object for a failed creation, and that needs releasing like a
    // valid one.
    if (t) wgpuTextureRelease(t);
    // With validation on (skip_validation is not enabled), the error reaches the callback.
    EXPECT_TRUE(has_line("2 WebGPU error 2: "));
    // Ready again, so that a wrongly reported device loss would be judged as on a running device;
    // both levels are ruled out below.
    gpu::device_ready = true;
    g_lines.clear();
    gpu::shutdown();
    EXPECT_FALSE(has_line("2 Device lost: "));
    EXPECT_FALSE(has_line("4 Device lost: "));
    EXPECT_TRUE(has_line("0 Device released: "));
    // The cache closes after everything else, since Dawn may still use it while the device is
    // being released.
    EXPECT_EQ(orv::fakes::calls().back(), "gpu::cache::shutdown");
}

TEST_F(DeviceTest, RenderTargetsFollowSizeAndSampleCount) {
    // Has to be set before initialisation, which creates the render targets.
    layer_config().sampleCount = 4;
    ASSERT_TRUE(gpu::initialize(VANTOR_BACKEND_VULKAN, true));
    auto& t = gpu::render_targets;
    EXPECT_EQ(wgpuTextureGetWidth(t.color.texture.get()), 640u);
    WGPUTexture before = t.color.texture.get();
    // An unchanged size must keep the existing texture, as must a size with a zero dimension;
    // comparing handles shows that nothing was recreated.
    gpu::resize_render_targets(640, 480);
    EXPECT_EQ(t.color.texture.get(), before);
    gpu::resize_render_targets(0, 100);
    EXPECT_EQ(t.color.texture.get(), before);
    gpu::resize_render_targets(320, 200);
    EXPECT_EQ(t.resolved_color.size.width, 320u);
    EXPECT_EQ(t.depth.format, WGPUTextureFormat_Depth32Float);
    EXPECT_FALSE(gpu::enable_scene_normals()); // multisampled
}

TEST_F(DeviceTest, SceneNormalsFollowResizes) {
    ASSERT_TRUE(gpu::initialize(VANTOR_BACKEND_VULKAN, true));
    // Works here because SetUp asks for one sample; the multisampled case is refused.
    ASSERT_TRUE(gpu::enable_scene_normals());
    EXPECT_EQ(gpu::render_targets.scene_normals.size.width, 640u);
    // Once enabled, the normals texture has to be recreated along with the other targets.
    gpu::resize_render_targets(800, 600);
    EXPECT_EQ(gpu::render_targets.scene_normals.size.width, 800u);
    EXPECT_EQ(gpu::render_targets.scene_normals.format, WGPUTextureFormat_RGB10A2Unorm);
}

TEST_F(DeviceTest, CopyPipelinesAreCachedPerFormat) {
    ASSERT_TRUE(gpu::initialize(VANTOR_BACKEND_VULKAN, true));
    EXPECT_EQ(gpu::copy_pipeline_count(), 1u);
    auto a = gpu::get_copy_pipeline(WGPUTextureFormat_BGRA8Unorm, true);
    EXPECT_EQ(gpu::copy_pipeline_count(), 2u);
    // The other variant of the same format leaves the count at 2 but returns a different pipeline,
    // so an entry covers both variants and the count follows formats.
    auto b = gpu::get_copy_pipeline(WGPUTextureFormat_BGRA8Unorm, false);
    auto c = gpu::get_copy_pipeline(WGPUTextureFormat_BGRA8Unorm, true);
    EXPECT_EQ(gpu::copy_pipeline_count(), 2u);
    EXPECT_EQ(a.get(), c.get());
    EXPECT_NE(a.get(), b.get());
}

TEST_F(DeviceTest, CopyPipelineGoldenImage) {
    ASSERT_TRUE(gpu::initialize(VANTOR_BACKEND_VULKAN, true));
    gpu::TextureWithView src = gpu::create_render_texture(4, 4, false);
    gpu::TextureWithView dst = gpu::create_render_texture(4, 4, false);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (size_t i = 0; i < 16; ++i) {
        // Red rises from 0 to 240 and green falls from 255 to 15, so every pixel differs and a
        // flipped or shifted copy would be caught.
        pixels[i * 4 + 0] = uint8_t(i * 16);
        pixels[i * 4 + 1] = uint8_t(255 - i * 16);
        pixels[i * 4 + 2] = 77;
        pixels[i * 4 + 3] = 10; // the opaque copy forces alpha to 1
    }
    upload(src, pixels);
    auto pipeline = gpu::get_copy_pipeline(WGPUTextureFormat_RGBA8Unorm, false);
    auto group = gpu::create_copy_bind_group(src);
    gpu::Handle<WGPUCommandEncoder> enc(wgpuDeviceCreateCommandEncoder(gpu::device.get(), nullptr));
    WGPURenderPassColorAttachment color{};
    color.view = dst.view.get();
    // Required for a 2D attachment; a slice index applies only to 3D textures.
    color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    color.loadOp = WGPULoadOp_Clear;
    color.storeOp = WGPUStoreOp_Store;
    WGPURenderPassDescriptor pd{};
    pd.colorAttachmentCount = 1;
    pd.colorAttachments = &color;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(enc.get(), &pd);
    wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, group.get(), 0, nullptr);
    // Three vertices without a vertex buffer must cover the whole target, since all 16 pixels are
    // compared.
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);
    gpu::Handle<WGPUCommandBuffer> cmd(wgpuCommandEncoderFinish(enc.get(), nullptr));
    WGPUCommandBuffer list[] = {cmd.get()};
    wgpuQueueSubmit(gpu::queue.get(), 1, list);
    std::vector<uint8_t> out = read_back(dst);
    // Stops here if the read-back came back empty, because the loop indexes without checking.
    ASSERT_EQ(out.size(), pixels.size());
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i * 4 + 0], pixels[i * 4 + 0]) << i;
        EXPECT_EQ(out[i * 4 + 1], pixels[i * 4 + 1]) << i;
        EXPECT_EQ(out[i * 4 + 2], 77) << i;
        EXPECT_EQ(out[i * 4 + 3], 255) << i;
    }
}

namespace {
// Downscales an 8x2 source to 2x1 with the present pipeline and returns the pixels.
std::vector<uint8_t> resample(uint32_t mode, const std::vector<uint8_t>& pixels, uint32_t sw, uint32_t sh, uint32_t dw,
                              uint32_t dh) {
    gpu::TextureWithView src = gpu::create_render_texture(sw, sh, false);
    gpu::TextureWithView dst = gpu::create_render_texture(dw, dh, false);
    upload(src, pixels);
    // Must precede present_uniforms, which copies the current mode into the uniforms.
    gpu::set_sampler_mode(mode);
    gpu::PresentUniforms u = gpu::present_uniforms(dw, dh);
    WGPUBufferDescriptor bd{};
    bd.usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
    // The uniforms sit at offset 256, behind unused space, so the draw has to honour the offset it
    // is given. 256 also meets WebGPU's default alignment for uniform offsets.
    bd.size = 256 + sizeof(u);
    gpu::Handle<WGPUBuffer> buffer(wgpuDeviceCreateBuffer(gpu::device.get(), &bd));
    wgpuQueueWriteBuffer(gpu::queue.get(), buffer.get(), 256, &u, sizeof(u));
    gpu::Handle<WGPUCommandEncoder> enc(wgpuDeviceCreateCommandEncoder(gpu::device.get(), nullptr));
    gpu::encode_present_resample(enc.get(), src, dst, buffer.get(), 256);
    gpu::Handle<WGPUCommandBuffer> cmd(wgpuCommandEncoderFinish(enc.get(), nullptr));
    WGPUCommandBuffer list[] = {cmd.get()};
    wgpuQueueSubmit(gpu::queue.get(), 1, list);
    // The mode is global, so it goes back to 0 for whatever runs next.
    gpu::set_sampler_mode(0);
    return read_back(dst);
}
} // namespace

TEST_F(DeviceTest, PresentResampleGoldenImagesForBothSamplerModes) {
    ASSERT_TRUE(gpu::initialize(VANTOR_BACKEND_VULKAN, true));
    // 8x1 source: red ramps 0,32,...,224 across the row.
    std::vector<uint8_t> pixels;
    // Source alpha is 0, so the 255 expected in the result must come from the present pass.
    for (int x = 0; x < 8; ++x) pixels.insert(pixels.end(), {uint8_t(x * 32), 0, 0, 0});
    // Area sampling averages the four covered pixels exactly.
    std::vector<uint8_t> area = resample(1, pixels, 8, 1, 2, 1);
    ASSERT_EQ(area.size(), 8u);
    // The averages are 192 / 4 = 48 and 704 / 4 = 176, with one step allowed for rounding.
    EXPECT_NEAR(area[0], (0 + 32 + 64 + 96) / 4, 1);
    EXPECT_NEAR(area[4], (128 + 160 + 192 + 224) / 4, 1);
    EXPECT_EQ(area[3], 255);
    // Filtered sampling reads bilinearly at each destination pixel's centre (between source 1 and 2, and 5 and 6).
    std::vector<uint8_t> filtered = resample(0, pixels, 8, 1, 2, 1);
    // On this even ramp the filtered results are also 48 and 176, so these values do not tell the
    // two modes apart.
    EXPECT_NEAR(filtered[0], (32 + 64) / 2, 2);
    EXPECT_NEAR(filtered[4], (160 + 192) / 2, 2);
    EXPECT_EQ(filtered[7], 255);

    // A destination pixel covering 32 source columns averages only the first 16.
    std::vector<uint8_t> wide;
    // The first 16 columns are 0 and the others 240. Averaging all 32 would give 120, while
    // stopping after 16 stays near 0.
    for (int x = 0; x < 32; ++x) wide.insert(wide.end(), {uint8_t(x < 16 ? 0 : 240), 0, 0, 255});
    std::vector<uint8_t> limited = resample(1, wide, 32, 1, 1, 1);
    EXPECT_LE(limited[0], 16);
}
