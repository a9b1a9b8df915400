// Renders a triangle offscreen through Dawn and reads the pixels back.
#include <gtest/gtest.h>

#include "support/wgpu_device.h"

#include <cstring>

using orv::test::sv;
using orv::test::TestDevice;

namespace {

constexpr uint32_t kSize = 64;
// WebGPU wants the row pitch of a texture-to-buffer copy to be a multiple of 256. A 64-pixel row
// of RGBA8 is exactly 256 bytes, so no padding is needed. If kSize became 100, a row would hold
// 400 bytes and this would have to be 512.
constexpr uint32_t kRowBytes = 256; // kSize * 4 is already a multiple of 256

// The slanted edge runs from (0, -1) to (-1, 3) and leaves the target at x = -0.5 on its top
// border. In pixels, the orange area ends near column 32 in the bottom row and near column 16 in
// the top row, so probe points must be chosen with their row in mind.
const char* kShader = R"(
@vertex fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
    // Covers the left half of the target: x in [-1, 0].
    var p = array<vec2f, 3>(vec2f(-1.0, -1.0), vec2f(0.0, -1.0), vec2f(-1.0, 3.0));
    return vec4f(p[i], 0.0, 1.0);
}
@fragment fn fs() -> @location(0) vec4f { return vec4f(1.0, 0.5, 0.0, 1.0); }
)";

struct Rendered {
    // Rows from top to bottom, kRowBytes apart, four bytes per pixel in RGBA order. Stays empty
    // when the readback buffer could not be mapped.
    std::vector<uint8_t> pixels;
};

// Clears to blue, draws the triangle, copies to a buffer and maps it.
Rendered render_triangle(TestDevice& d) {
    WGPUShaderSourceWGSL wgsl{};
    // The chained struct is recognised by its sType, so the descriptor only finds the WGSL source
    // if this is set before the module is created.
    wgsl.chain.sType = WGPUSType_ShaderSourceWGSL;
    wgsl.code = sv(kShader);
    WGPUShaderModuleDescriptor smd{};
    smd.nextInChain = &wgsl.chain;
    WGPUShaderModule module = wgpuDeviceCreateShaderModule(d.device, &smd);

    WGPUColorTargetState target{};
    target.format = WGPUTextureFormat_RGBA8Unorm;
    target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = sv("fs");
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor rpd{};
    rpd.vertex.module = module;
    rpd.vertex.entryPoint = sv("vs");
    rpd.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    rpd.primitive.frontFace = WGPUFrontFace_CCW;
    // With culling off, the winding of the three vertices has no effect on whether the triangle
    // appears.
    rpd.primitive.cullMode = WGPUCullMode_None;
    rpd.multisample.count = 1;
    // The mask has to be set by hand: the zero left by the initialiser would discard every sample
    // and leave only the clear colour.
    rpd.multisample.mask = 0xFFFFFFFF;
    rpd.fragment = &fragment;
    WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(d.device, &rpd);

    WGPUTextureDescriptor td{};
    // CopySrc is needed besides RenderAttachment because the texture cannot be mapped itself; its
    // pixels reach the CPU through the readback buffer.
    td.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
    td.dimension = WGPUTextureDimension_2D;
    td.size = {kSize, kSize, 1};
    td.format = WGPUTextureFormat_RGBA8Unorm;
    td.mipLevelCount = 1;
    td.sampleCount = 1;
    WGPUTexture texture = wgpuDeviceCreateTexture(d.device, &td);
    WGPUTextureView view = wgpuTextureCreateView(texture, nullptr);

    WGPUBufferDescriptor bd{};
    // WebGPU lets MapRead be combined with CopyDst only, so this buffer serves for nothing but the
    // readback. Its size is 256 * 64 = 16384 bytes.
    bd.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    bd.size = kRowBytes * kSize;
    WGPUBuffer readback = wgpuDeviceCreateBuffer(d.device, &bd);

    WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(d.device, nullptr);
    WGPURenderPassColorAttachment color{};
    color.view = view;
    // A 2D view has no depth slices, and the field must say so: a plain zero would name slice 0
    // and fail validation.
    color.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    color.loadOp = WGPULoadOp_Clear;
    color.storeOp = WGPUStoreOp_Store;
    color.clearValue = {0.0, 0.0, 1.0, 1.0};
    WGPURenderPassDescriptor pass_desc{};
    pass_desc.colorAttachmentCount = 1;
    pass_desc.colorAttachments = &color;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(enc, &pass_desc);
    wgpuRenderPassEncoderSetPipeline(pass, pipeline);
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    // The pass must be ended before the same encoder can record the texture copy below.
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);

    WGPUTexelCopyTextureInfo src{};
    src.texture = texture;
    src.aspect = WGPUTextureAspect_All;
    WGPUTexelCopyBufferInfo dst{};
    dst.buffer = readback;
    dst.layout.bytesPerRow = kRowBytes;
    dst.layout.rowsPerImage = kSize;
    WGPUExtent3D extent{kSize, kSize, 1};
    wgpuCommandEncoderCopyTextureToBuffer(enc, &src, &dst, &extent);
    WGPUCommandBuffer cmd = wgpuCommandEncoderFinish(enc, nullptr);
    wgpuQueueSubmit(d.queue, 1, &cmd);

    Rendered out;
    // Mapping comes after the submit, so the buffer receives the copy first. A null result skips
    // the block but still reaches the releases below, and the caller gets an empty `pixels`.
    if (const void* p = d.map_read(readback, bd.size)) {
        out.pixels.resize(bd.size);
        // The bytes are copied out before the unmap, since the mapped pointer is invalid
        // afterwards.
        std::memcpy(out.pixels.data(), p, bd.size);
        wgpuBufferUnmap(readback);
    }
    wgpuCommandBufferRelease(cmd);
    wgpuCommandEncoderRelease(enc);
    wgpuBufferRelease(readback);
    wgpuTextureViewRelease(view);
    wgpuTextureRelease(texture);
    wgpuRenderPipelineRelease(pipeline);
    wgpuShaderModuleRelease(module);
    return out;
}

// Pixel (28, 60) starts at byte 60 * 256 + 28 * 4 = 15472. There is no bounds check, so the caller
// must first make sure that the pixels were read.
const uint8_t* pixel(const Rendered& r, uint32_t x, uint32_t y) { return &r.pixels[y * kRowBytes + x * 4]; }

TEST(GpuSmoke, LavapipeTriangleReadsBack) {
    TestDevice d(WGPUBackendType_Vulkan);
    ASSERT_TRUE(d) << d.error;
    EXPECT_EQ(d.backend, WGPUBackendType_Vulkan);
    EXPECT_EQ(d.adapter_type, WGPUAdapterType_CPU) << "expected the software adapter";

    Rendered r = render_triangle(d);
    // Fatal on purpose: after a failed map the vector is empty and pixel() below would index past
    // its end.
    ASSERT_EQ(r.pixels.size(), size_t{kRowBytes} * kSize);
    struct Case {
        uint32_t x, y;
        uint8_t rgba[4];
    };
    const Case cases[] = {
        {4, 4, {255, 128, 0, 255}}, // inside the triangle (left half)
        {28, 60, {255, 128, 0, 255}},
        {40, 4, {0, 0, 255, 255}}, // right half keeps the clear colour
        {63, 63, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        const uint8_t* p = pixel(r, c.x, c.y);
        // The shader's green of 0.5 becomes 127.5 on the 0 to 255 scale and may be stored as 127
        // or 128, hence the tolerance of 1.
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(p[ch], c.rgba[ch], 1) << "pixel " << c.x << "," << c.y << " channel " << ch;
    }
    EXPECT_EQ(d.validation_errors.load(), 0);
}

TEST(GpuSmoke, NullBackendRunsWithoutValidationErrors) {
    TestDevice d(WGPUBackendType_Null);
    ASSERT_TRUE(d) << d.error;
    EXPECT_EQ(d.backend, WGPUBackendType_Null);
    // The Null backend executes no drawing, so the returned pixels are ignored and only the
    // validation of the same calls is tested.
    Rendered r = render_triangle(d);
    d.wait_idle();
    EXPECT_EQ(d.validation_errors.load(), 0) << (d.messages.empty() ? "" : d.messages.front());
}

TEST(GpuSmoke, ValidationErrorsAreReported) {
    // A copy with a bad row pitch must be caught; proves the counter above can fail.
    TestDevice d(WGPUBackendType_Null);
    ASSERT_TRUE(d) << d.error;
    WGPUBufferDescriptor bd{};
    bd.usage = WGPUBufferUsage_CopyDst;
    bd.size = 16;
    WGPUBuffer b = wgpuDeviceCreateBuffer(d.device, &bd);
    uint8_t data[3] = {1, 2, 3};
    // The buffer has the right usage and 16 bytes of room, and the offset is 0, so the 3-byte size
    // is the only rule broken here.
    wgpuQueueWriteBuffer(d.queue, b, 0, data, 3); // size not a multiple of 4
    d.wait_idle();
    EXPECT_GE(d.validation_errors.load(), 1);
    wgpuBufferRelease(b);
}

} // namespace
