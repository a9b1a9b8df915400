// The interface pipelines on lavapipe: every configuration the render interface can ask for
// compiles, premultiplied geometry with and without a texture blends as premultiplied alpha, and
// a repeating gradient whose end stops coincide stays finite.
#include "console/gpu/context.h"
#include "console/rmlui/pipeline.h"
#include "console/rmlui/render_interface.h"
#include "support/wgpu_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace vantor::rmlui;
using orv::test::sv;

// Target side in pixels. A row is 16 * 4 = 64 bytes, which read-back pads to 256.
constexpr uint32_t kSize = 16;
// A linear format, so blended values are stored without sRGB encoding and can be compared with
// plain byte arithmetic.
constexpr WGPUTextureFormat kFormat = WGPUTextureFormat_RGBA8Unorm;

// Matches the byte layout of a kFormat texel, as texels are uploaded from and copied into it
// directly.
struct Rgba {
    uint8_t r, g, b, a;
};

// Gives each test its own device and sets up the shared pipeline objects around it. `draw_quad`
// then creates and releases whatever one draw needs, so draws within a test share nothing but
// those objects and the device's error count.
class InterfacePipelines : public testing::Test {
protected:
    void SetUp() override {
        // googletest runs TearDown even after a skip, so the releases there must also cope with
        // nothing having been set up.
        if (!gpu_) GTEST_SKIP() << "no Vulkan adapter: " << gpu_.error;
        // The shared handle takes over one reference and drops it in TearDown, while `gpu_` keeps
        // its own.
        wgpuDeviceAddRef(gpu_.device);
        vantor::gpu::device.reset(gpu_.device);
        // Takes no device argument, so the shared device has to be set before this call.
        initialize_pipeline();
        ASSERT_TRUE(frame_layout() && texture_layout() && uniform_layout() && shared_sampler());
    }
    void TearDown() override {
        // The pipeline objects go before the device they were made on.
        release_pipeline();
        vantor::gpu::device.reset();
    }

    // The size is rounded up to a multiple of 4, as WebGPU requires for queue writes, and the
    // write reads that many bytes. `data` must therefore be readable up to the rounded size. The
    // caller releases the buffer.
    WGPUBuffer buffer(const void* data, size_t size, WGPUBufferUsage usage) {
        WGPUBufferDescriptor d{};
        d.usage = usage | WGPUBufferUsage_CopyDst;
        d.size = (size + 3) & ~size_t(3);
        WGPUBuffer b = wgpuDeviceCreateBuffer(gpu_.device, &d);
        wgpuQueueWriteBuffer(gpu_.queue, b, 0, data, d.size);
        return b;
    }
    // Null `texels` skips the upload, as for the render target, which the pass clears anyway. Rows
    // are tightly packed here; the 256-byte rule applies to copies between buffers and textures,
    // not to queue writes.
    WGPUTexture texture(uint32_t w, uint32_t h, const uint8_t* texels, WGPUTextureUsage extra = WGPUTextureUsage_None) {
        WGPUTextureDescriptor d{};
        d.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst | WGPUTextureUsage_CopySrc | extra;
        d.dimension = WGPUTextureDimension_2D;
        d.size = {w, h, 1};
        d.format = kFormat;
        d.mipLevelCount = 1;
        d.sampleCount = 1;
        WGPUTexture t = wgpuDeviceCreateTexture(gpu_.device, &d);
        if (texels) {
            WGPUTexelCopyTextureInfo dst{t, 0, {0, 0, 0}, WGPUTextureAspect_All};
            WGPUTexelCopyBufferLayout layout{0, w * 4, h};
            WGPUExtent3D extent{w, h, 1};
            wgpuQueueWriteTexture(gpu_.queue, &dst, texels, size_t(w) * h * 4, &layout, &extent);
        }
        return t;
    }
    // `entries` is taken by value and lives until the call returns, which is long enough because
    // the descriptor is read during creation.
    WGPUBindGroup group(WGPUBindGroupLayout layout, std::vector<WGPUBindGroupEntry> entries) {
        WGPUBindGroupDescriptor d{};
        d.layout = layout;
        d.entryCount = entries.size();
        d.entries = entries.data();
        return wgpuDeviceCreateBindGroup(gpu_.device, &d);
    }

    // Draws a quad over the whole 16 × 16 target with `shader` (Texture or Gradient), whose
    // group 1 is `texel` (Texture) or the gradient block (Gradient); returns the target's texels.
    std::vector<Rgba> draw_quad(FragmentProgram shader, Rgba vertex_colour, const Rgba* texel, const void* gradient,
                                size_t gradient_size, const double clear[4]) {
        PipelineConfig config;
        config.shader = uint32_t(shader);
        config.color_format = kFormat;
        config.vertex = uint32_t(VertexProgram::Geometry);
        config.depth_stencil_format = WGPUTextureFormat_Stencil8;
        // No stencil use, to go with the pass below, which has no stencil attachment; WebGPU
        // rejects a pipeline whose attachments differ from those of its pass.
        config.stencil = uint32_t(StencilMode::None);
        config.blend = uint32_t(PipelineBlend::Premultiplied);
        WGPURenderPipeline pipeline = create_pipeline(config);

        Uniforms u{};
        // Lets the corners below be given in target pixels, from 0 to 16, instead of clip space.
        Rml::Matrix4f mvp = projection(kSize, kSize);
        std::memcpy(u.mvp, mvp.data(), sizeof(u.mvp));
        u.translation[3] = 1;
        u.gamma = 1;
        // Padded with zeros to 256 bytes, because the range bound as kFrameUniformBinding has to
        // lie within the buffer.
        uint8_t frame_block[256] = {};
        std::memcpy(frame_block, &u, sizeof(u));
        WGPUBuffer frame = buffer(frame_block, 256, WGPUBufferUsage_Uniform);
        Rml::Vertex v[4];
        const float s = float(kSize);
        const Rml::Vector2f corners[4] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
        const Rml::Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i].position = corners[i];
            v[i].colour = Rml::ColourbPremultiplied(vertex_colour.r, vertex_colour.g, vertex_colour.b, vertex_colour.a);
            v[i].tex_coord = uvs[i];
        }
        // Two triangles, 0-1-2 and 0-2-3, which share the diagonal from the top left to the bottom
        // right corner.
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        WGPUBuffer vertices = buffer(v, sizeof(v), WGPUBufferUsage_Vertex);
        WGPUBuffer index = buffer(indices, sizeof(indices), WGPUBufferUsage_Index);

        WGPUTexture target = texture(kSize, kSize, nullptr, WGPUTextureUsage_RenderAttachment);
        WGPUTextureView target_view = wgpuTextureCreateView(target, nullptr);
        WGPUBindGroup group0 = group(frame_layout(), {{nullptr, 0, frame, 0, kFrameUniformBinding, nullptr, nullptr},
                                                      {nullptr, 1, nullptr, 0, 0, shared_sampler(), nullptr}});
        WGPUBindGroup group1 = nullptr;
        WGPUTexture source = nullptr;
        WGPUTextureView source_view = nullptr;
        WGPUBuffer gradient_buffer = nullptr;
        if (shader == FragmentProgram::Gradient) {
            // Zeros fill whatever the caller's block leaves free; `gradient_size` may be at most
            // 512.
            uint8_t block[512] = {};
            std::memcpy(block, gradient, gradient_size);
            gradient_buffer = buffer(block, 512, WGPUBufferUsage_Uniform);
            group1 =
                group(uniform_layout(), {{nullptr, 0, gradient_buffer, 0, kUniformGroupBinding, nullptr, nullptr}});
        } else {
            // White is the neutral factor, so a null `texel` leaves the vertex colour unchanged.
            const Rgba white{255, 255, 255, 255};
            source = texture(1, 1, reinterpret_cast<const uint8_t*>(texel ? texel : &white));
            source_view = wgpuTextureCreateView(source, nullptr);
            group1 = group(texture_layout(), {{nullptr, 0, nullptr, 0, 0, nullptr, source_view}});
        }

        WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu_.device, nullptr);
        WGPURenderPassColorAttachment color{};
        color.view = target_view;
        color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
        color.loadOp = WGPULoadOp_Clear;
        color.storeOp = WGPUStoreOp_Store;
        color.clearValue = {clear[0], clear[1], clear[2], clear[3]};
        WGPURenderPassDescriptor pass_desc{};
        pass_desc.colorAttachmentCount = 1;
        pass_desc.colorAttachments = &color;
        WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
        wgpuRenderPassEncoderSetPipeline(pass, pipeline);
        // The frame and uniform layouts have a dynamic offset and must get one even when it is 0;
        // the texture layout has none, hence the two calls for group 1.
        uint32_t zero = 0;
        wgpuRenderPassEncoderSetBindGroup(pass, 0, group0, 1, &zero);
        if (shader == FragmentProgram::Gradient)
            wgpuRenderPassEncoderSetBindGroup(pass, 1, group1, 1, &zero);
        else
            wgpuRenderPassEncoderSetBindGroup(pass, 1, group1, 0, nullptr);
        wgpuRenderPassEncoderSetVertexBuffer(pass, 0, vertices, 0, sizeof(v));
        wgpuRenderPassEncoderSetIndexBuffer(pass, index, WGPUIndexFormat_Uint32, 0, sizeof(indices));
        wgpuRenderPassEncoderDrawIndexed(pass, 6, 1, 0, 0, 0);
        wgpuRenderPassEncoderEnd(pass);

        WGPUBufferDescriptor rb{};
        rb.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
        // 16 rows of 256 bytes make 4096, with 64 bytes of texels at the start of each row.
        rb.size = 256 * kSize;
        WGPUBuffer readback = wgpuDeviceCreateBuffer(gpu_.device, &rb);
        WGPUTexelCopyTextureInfo src{target, 0, {0, 0, 0}, WGPUTextureAspect_All};
        WGPUTexelCopyBufferInfo dst{{0, 256, kSize}, readback};
        WGPUExtent3D extent{kSize, kSize, 1};
        wgpuCommandEncoderCopyTextureToBuffer(encoder, &src, &dst, &extent);
        WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
        wgpuQueueSubmit(gpu_.queue, 1, &commands);
        // Zeroed at first, so a failed mapping reads as transparent black and fails the colour
        // checks.
        std::vector<Rgba> out(kSize * kSize);
        if (const auto* mapped = static_cast<const uint8_t*>(gpu_.map_read(readback, rb.size)))
            for (uint32_t y = 0; y < kSize; ++y) std::memcpy(&out[y * kSize], mapped + y * 256, kSize * 4);
        wgpuBufferUnmap(readback);
        for (WGPUBuffer b : {readback, vertices, index, frame}) wgpuBufferRelease(b);
        if (gradient_buffer) wgpuBufferRelease(gradient_buffer);
        wgpuCommandBufferRelease(commands);
        wgpuRenderPassEncoderRelease(pass);
        wgpuCommandEncoderRelease(encoder);
        wgpuBindGroupRelease(group0);
        wgpuBindGroupRelease(group1);
        if (source_view) wgpuTextureViewRelease(source_view);
        if (source) wgpuTextureRelease(source);
        wgpuTextureViewRelease(target_view);
        wgpuTextureRelease(target);
        wgpuRenderPipelineRelease(pipeline);
        return out;
    }

    // Constructed before SetUp and destroyed after TearDown, once per test, so the error count
    // starts afresh for each one.
    orv::test::TestDevice gpu_{WGPUBackendType_Vulkan};
};

// The bytes are promoted to int before subtracting, so 127 - 128 gives -1 and not 255. The
// tolerance leaves room for rounding in the blend.
bool near(Rgba a, Rgba b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}
// `std::to_string` prints the channels as numbers, where streaming a uint8_t would print
// characters.
std::string str(Rgba c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// Builds pipelines without drawing. Each shader index is paired with one vertex program and
// crossed with five stencil modes, two blend modes and two colour formats.
TEST_F(InterfacePipelines, EveryConfigurationCompiles) {
    int made = 0;
    for (uint32_t shader = 0; shader <= 12; ++shader) {
        uint32_t vertex = uint32_t(VertexProgram::Fullscreen);
        // Shaders 0, 1 and 11 take the Geometry program and 6 takes Blur; the remaining ones keep
        // Fullscreen.
        if (shader == 0 || shader == 1 || shader == 11) vertex = uint32_t(VertexProgram::Geometry);
        if (shader == 6) vertex = uint32_t(VertexProgram::Blur);
        for (uint32_t stencil = 0; stencil <= 4; ++stencil)
            for (uint32_t blend = 0; blend <= 1; ++blend)
                for (uint32_t format :
                     {uint32_t(WGPUTextureFormat_BGRA8Unorm), uint32_t(WGPUTextureFormat_RGBA8UnormSrgb)}) {
                    PipelineConfig c;
                    c.shader = shader;
                    c.color_format = format;
                    c.vertex = vertex;
                    c.depth_stencil_format = WGPUTextureFormat_Stencil8;
                    c.stencil = stencil;
                    c.blend = blend;
                    // 15 enables the four colour channels (1 + 2 + 4 + 8). Stencil mode 3 is built
                    // with 0, so such a pipeline writes no colour.
                    c.write_mask = stencil == 3 ? 0 : 15;
                    WGPURenderPipeline p = create_pipeline(c);
                    EXPECT_NE(p, nullptr) << shader;
                    // Counts just the pipelines that exist, so a null one also shows up in the
                    // total below.
                    if (p) wgpuRenderPipelineRelease(p), ++made;
                }
    }
    // Errors can be reported after the call that caused them, so the device is drained before the
    // count is read.
    gpu_.wait_idle();
    EXPECT_EQ(gpu_.validation_errors.load(), 0) << (gpu_.messages.empty() ? "" : gpu_.messages.front());
    // 13 shaders * 5 * 2 * 2 = 260. The total guards against a loop that quietly covers less.
    EXPECT_EQ(made, 13 * 5 * 2 * 2);
}

// Premultiplied blending gives source + target * (1 - source alpha). For {0, 0, 128, 128} over
// green, the green channel is 255 * (1 - 128 / 255) = 127 and alpha is 128 + 127 = 255. Texture
// times colour multiplies first: 128 * 128 / 255 is about 64.
TEST_F(InterfacePipelines, PremultipliedGeometryWithAndWithoutTexture) {
    const double transparent[4] = {0, 0, 0, 0};
    const double green[4] = {0, 1, 0, 1};
    const Rgba half_red_texel{128, 0, 0, 128}; // premultiplied
    // `texel` and `clear` point at the locals above; a null `texel` means the white one of
    // `draw_quad`.
    struct Case {
        const char* what;
        Rgba vertex;
        const Rgba* texel;
        const double* clear;
        Rgba expected;
    };
    const Case cases[] = {
        {"colour alone", {0, 0, 128, 128}, nullptr, transparent, {0, 0, 128, 128}},
        {"colour over green", {0, 0, 128, 128}, nullptr, green, {0, 127, 128, 255}},
        {"texture", {255, 255, 255, 255}, &half_red_texel, transparent, {128, 0, 0, 128}},
        {"texture over green", {255, 255, 255, 255}, &half_red_texel, green, {128, 127, 0, 255}},
        {"texture times colour", {128, 128, 128, 128}, &half_red_texel, transparent, {64, 0, 0, 64}},
    };
    for (const Case& c : cases) {
        std::vector<Rgba> px = draw_quad(FragmentProgram::Texture, c.vertex, c.texel, nullptr, 0, c.clear);
        // Index 8 * 16 + 8 = 136 is a pixel near the middle, away from the quad's edges.
        EXPECT_TRUE(near(px[8 * kSize + 8], c.expected, 2))
            << c.what << ": " << str(px[8 * kSize + 8]) << ", expected " << str(c.expected);
    }
    EXPECT_EQ(gpu_.validation_errors.load(), 0);
}

// Draws one gradient twice, first with both stops at 0.5 and then with stops at 0 and 0.25. Equal
// stops have a span of 0, and folding the parameter into it would divide by zero.
TEST_F(InterfacePipelines, RepeatingGradientWithEqualEndStopsStaysFinite) {
    // The block is copied byte for byte into the uniform buffer, so order and padding count.
    // Positions are packed four to a row: stop i sits at [i / 4][i % 4].
    struct Gradient {
        int32_t function, num_stops;
        float p[2], v[2], padding[2];
        float stop_colors[16][4];
        float stop_positions[4][4];
    } g{};
    // 32 bytes of header, 256 of colours and 64 of positions.
    static_assert(sizeof(Gradient) == 352);
    g.function = 3; // repeating linear
    g.num_stops = 2;
    g.v[0] = 1;                                       // along x over the quad's texture coordinate
    g.stop_colors[0][0] = 1, g.stop_colors[0][3] = 1; // red
    g.stop_colors[1][2] = 1, g.stop_colors[1][3] = 1; // blue
    g.stop_positions[0][0] = 0.5f, g.stop_positions[0][1] = 0.5f;
    const double transparent[4] = {0, 0, 0, 0};
    std::vector<Rgba> px =
        draw_quad(FragmentProgram::Gradient, {255, 255, 255, 255}, nullptr, &g, sizeof(g), transparent);
    // A zero span keeps the plain parameter: red left of the middle, blue right of it.
    for (uint32_t x = 0; x < kSize; ++x) {
        const Rgba c = px[4 * kSize + x];
        // Pixels are sampled at their centres: x = 7 gives 7.5 / 16 = 0.469, before the stops, and
        // x = 8 gives 0.531, after them. No pixel falls on 0.5 itself.
        const Rgba expected = x < kSize / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        EXPECT_TRUE(near(c, expected)) << "x " << x << ": " << str(c);
    }
    // Two stops at different places repeat over their span.
    g.stop_positions[0][0] = 0.0f, g.stop_positions[0][1] = 0.25f;
    px = draw_quad(FragmentProgram::Gradient, {255, 255, 255, 255}, nullptr, &g, sizeof(g), transparent);
    // A span of 0.25 is 4 of the 16 pixels. Pixel 4 has parameter 4.5 / 16 = 0.28125, which folds
    // back to 0.03125, the value at pixel 0.
    EXPECT_EQ(px[4 * kSize + 0].r, px[4 * kSize + 4].r) << "one span later the colour repeats";
    EXPECT_EQ(gpu_.validation_errors.load(), 0);
}

} // namespace
