/*
 * Turns the current register state into a drawn quad and hands its pixels back as bytes. SetUp
 * makes the device and installs the runtime, the test then edits the registers, draw_quad derives
 * config, uniforms and bind groups from them and submits one render pass, and pixel copies the
 * colour target into a readable buffer. The register state and the installed runtime are global,
 * so TearDown clears both for the next test. Without a device rt stays null, and the later steps
 * look at that to stop early.
 */
#include "pixel_fixture.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "console/gx/register_state.h"
#include "console/gx/shader/shader_info.h"

namespace vantor::gx::testing {
namespace {

// Vertex floats are stored big-endian, as on the console: 1.0f is 0x3F800000 and must lie in
// memory as 3F 80 00 00.
uint32_t be(float f) { return __builtin_bswap32(std::bit_cast<uint32_t>(f)); }

WGPUBuffer make_buffer(orv::test::TestDevice& dev, WGPUBufferUsage usage, const void* data, size_t size) {
    WGPUBufferDescriptor d{};
    d.usage = usage | WGPUBufferUsage_CopyDst;
    // Rounds up to a multiple of 256: 96 bytes of vertices take 256, while 3840 stays as it is.
    d.size = (size + 255) / 256 * 256;
    WGPUBuffer b = wgpuDeviceCreateBuffer(dev.device, &d);
    // Without data the buffer keeps the zeros WebGPU creates it with.
    if (data) wgpuQueueWriteBuffer(dev.queue, b, 0, data, size);
    return b;
}

WGPUTexture make_texture(orv::test::TestDevice& dev, WGPUTextureFormat format, WGPUTextureUsage usage) {
    WGPUTextureDescriptor td{};
    td.usage = usage;
    td.dimension = WGPUTextureDimension_2D;
    td.size = {4, 4, 1};
    td.format = format;
    td.mipLevelCount = 1;
    td.sampleCount = 1;
    return wgpuDeviceCreateTexture(dev.device, &td);
}

} // namespace

void LavapipeTest::SetUp() {
    dev = std::make_unique<orv::test::TestDevice>(WGPUBackendType_Vulkan, gx_device_request());
    // The skip leaves this function only, so a derived SetUp still runs on and has to test rt
    // itself.
    if (!*dev) GTEST_SKIP() << "no Vulkan device: " << dev->error;
    rt = std::make_unique<DeviceRuntime>(*dev);
    // TearDown undoes these steps in the opposite order, releasing the layouts while the runtime
    // is still installed. As rt is declared after dev, it is also destroyed first and can release
    // its objects on a live device.
    set_backend_runtime(rt.get());
    initialize();
    reset_register_state();
}

void LavapipeTest::TearDown() {
    if (!rt) return;
    release_layouts();
    set_backend_runtime(nullptr);
    reset_register_state();
}

WGPURenderPipeline LavapipeTest::build(const PipelineConfig& c, const TargetLayout& layout, uint8_t mode) {
    WGPUShaderModule module = create_shader_module(c, layout, mode);
    WGPURenderPipeline p =
        create_pipeline(c, layout, {mode, c.colorUpdate, c.alphaUpdate, c.depthUpdate}, module, "test");
    // The pipeline holds what it needs of the module, so this reference can go at once.
    wgpuShaderModuleRelease(module);
    // Callers look at the error log right after this, so outstanding device work is finished
    // first.
    dev->wait_idle();
    return p;
}

std::array<PixelTest::Corner, 4> PixelTest::quad(float z, Rgba rgba) {
    std::array<Corner, 4> corners;
    const float xy[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (size_t i = 0; i < 4; ++i) {
        // The sign of z flips here: a draw at 0.5 sends -0.5, and the identity matrices of SetUp
        // leave it unchanged up to clip space.
        corners[i].pos = {xy[i][0], xy[i][1], -z};
        corners[i].rgba = rgba;
        // Clip y points up and texture t points down, so y is flipped: corner (-1, -1) gets (0, 1)
        // and corner (1, 1) gets (1, 0).
        corners[i].st = {(xy[i][0] + 1) / 2, (1 - xy[i][1]) / 2}; // (0, 0) at the top left
    }
    return corners;
}

void PixelTest::SetUp() {
    LavapipeTest::SetUp();
    // The base SetUp may have skipped, and then there is no device to make textures on.
    if (!rt) return;
    RegisterState& s = register_state();
    s.pixel_format = 1; // RGBA6: alpha is written
    s.dst_alpha = -1;   // from the shader, not the constant
    s.projection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    s.pos_nrm_matrices[0].pos = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    s.pos_nrm_matrices[0].nrm = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    // CopySrc lets pixel() copy the target out after a draw.
    color =
        make_texture(*dev, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
    depth = make_texture(*dev, WGPUTextureFormat_Depth32Float, WGPUTextureUsage_RenderAttachment);
    // Must name the format of the depth texture above, or the pipeline does not fit the render
    // pass.
    layout.depth_format = WGPUTextureFormat_Depth32Float;
}

// Also runs after a skipped SetUp, when the targets are null and the lists empty. The base goes
// last because it takes down the runtime that borrows these views.
void PixelTest::TearDown() {
    for (WGPUTextureView v : texture_views) wgpuTextureViewRelease(v);
    for (WGPUTexture t : textures) wgpuTextureRelease(t);
    if (color) wgpuTextureRelease(color);
    if (depth) wgpuTextureRelease(depth);
    LavapipeTest::TearDown();
}

void PixelTest::draw(float z, Rgba rgba, bool clear) { draw_quad(quad(z, rgba), {}, clear); }

// Replaces the vertex descriptor and the formats it uses, so a test's own settings there are lost;
// the other registers are drawn as the test left them. The words pushed for each vertex must
// follow the order position, normal, colour, texture coordinate. A plain vertex takes 16 bytes,
// one with both extras 36.
void PixelTest::draw_quad(const std::array<Corner, 4>& corners, Attributes attributes, bool clear) {
    RegisterState& s = register_state();
    s.vertex_descriptor = {};
    s.vertex_descriptor[9] = 1;
    s.vertex_formats[0][9] = {1, 4, 0}; // XYZ f32
    if (attributes.normal) {
        s.vertex_descriptor[10] = 1;
        s.vertex_formats[0][10] = {0, 4, 0}; // XYZ f32
    }
    s.vertex_descriptor[11] = 1;
    s.vertex_formats[0][11] = {1, 5, 0}; // RGBA8
    if (attributes.tex) {
        s.vertex_descriptor[13] = 1;
        s.vertex_formats[0][13] = {1, 4, 0}; // ST f32
    }
    PipelineConfig c;
    populate_pipeline_config(c, 0x90, 0);
    // Culling is switched off so that the winding of the quad cannot hide it.
    c.cullMode = 0;
    ShaderInfo info = build_shader_info(c.shaderConfig, 256);
    std::vector<uint8_t> uniform;
    write_uniform_data(uniform, info, c.shaderConfig);
    // Fills up with zeros to the exact size that the uniform bind entry covers.
    uniform.resize(3840);

    std::vector<uint32_t> verts;
    for (size_t i : {0, 1, 2, 0, 2, 3}) {
        const Corner& v = corners[i];
        for (float f : v.pos) verts.push_back(be(f));
        if (attributes.normal)
            for (float f : v.nrm) verts.push_back(be(f));
        uint32_t word;
        // Colour is four single bytes already in R, G, B, A order, so it is copied as it lies; a
        // swap would turn it into A, B, G, R.
        std::memcpy(&word, v.rgba.data(), 4);
        verts.push_back(word);
        if (attributes.tex)
            for (float f : v.st) verts.push_back(be(f));
    }
    WGPUBuffer vbuf = make_buffer(*dev, WGPUBufferUsage_Storage, verts.data(), verts.size() * 4);
    // No attribute here is indexed, but the static layout has two bindings and a bind group must
    // fill both.
    WGPUBuffer abuf = make_buffer(*dev, WGPUBufferUsage_Storage, nullptr, 16);
    WGPUBuffer ubuf = make_buffer(*dev, WGPUBufferUsage_Uniform, uniform.data(), uniform.size());
    // With the uniform fallback, immediate data is read from a buffer in group 3; this one is all
    // zeros.
    uint32_t imm[16] = {};
    WGPUBuffer ibuf = make_buffer(*dev, WGPUBufferUsage_Uniform, imm, sizeof(imm));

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
    // The descriptor is used again for the next two groups, which have one entry each.
    bd.layout = rt->uniform_bind_group_layout();
    bd.entryCount = 1;
    bd.entries = &ue;
    WGPUBindGroup ug = wgpuDeviceCreateBindGroup(dev->device, &bd);
    WGPUBindGroupEntry ie{};
    ie.binding = 0, ie.buffer = ibuf, ie.size = 64;
    bd.layout = immediate_bind_group_layout();
    bd.entries = &ie;
    WGPUBindGroup ig = wgpuDeviceCreateBindGroup(dev->device, &bd);
    // The textures' group as the back end makes it for a draw (by its cache key).
    WGPUBindGroup tg = rt->bind_group(texture_bind_group(info));
    // A key of 0 gives a null group, yet the pipeline layout still wants something bound at index
    // 2.
    if (!tg) tg = empty_texture_bind_group();

    WGPURenderPipeline p = build(c, layout);
    ASSERT_NE(p, nullptr);
    WGPUTextureView cv = wgpuTextureCreateView(color, nullptr);
    WGPUTextureView dv = wgpuTextureCreateView(depth, nullptr);
    WGPURenderPassColorAttachment ca{};
    ca.view = cv;
    // A 2D target needs the undefined value; the zero from the initialiser would count as a slice
    // and fail validation.
    ca.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
    // Loading keeps the colour and depth of earlier draws, which tests that stack several quads
    // depend on.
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
    // Groups 1 and 3 take one dynamic offset each, groups 0 and 2 take none; a wrong count is a
    // validation error.
    wgpuRenderPassEncoderSetBindGroup(pass, 1, ug, 1, &zero);
    wgpuRenderPassEncoderSetBindGroup(pass, 2, tg, 0, nullptr);
    wgpuRenderPassEncoderSetBindGroup(pass, 3, ig, 1, &zero);
    wgpuRenderPassEncoderDraw(pass, 6, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass);
    WGPUCommandBuffer cb = wgpuCommandEncoderFinish(enc, nullptr);
    wgpuQueueSubmit(dev->queue, 1, &cb);
    // The checks below must see errors from the submitted work too, so it has to finish first.
    dev->wait_idle();
    EXPECT_EQ(errors.take(), "");
    EXPECT_EQ(dev->validation_errors.load(), 0) << (dev->messages.empty() ? "" : dev->messages.back());
    wgpuCommandBufferRelease(cb);
    wgpuRenderPassEncoderRelease(pass);
    wgpuCommandEncoderRelease(enc);
    wgpuTextureViewRelease(cv);
    wgpuTextureViewRelease(dv);
    wgpuRenderPipelineRelease(p);
    // The texture group is left out because it was not created here: the runtime or the back end
    // keeps it.
    for (WGPUBindGroup g : {sg, ug, ig}) wgpuBindGroupRelease(g);
    for (WGPUBuffer b : {vbuf, abuf, ubuf, ibuf}) wgpuBufferRelease(b);
}

PixelTest::Rgba PixelTest::pixel(uint32_t x, uint32_t y) {
    WGPUBufferDescriptor d{};
    d.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    // Buffer copies need rows at multiples of 256 bytes, so each 16-byte row takes a whole 256.
    // Pixel (2, 2) starts at 2 * 256 + 2 * 4 = 520.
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
    Rgba px{};
    // Copied out before the unmap, which ends access to the mapped memory. Without a mapping px
    // stays all zero.
    if (bytes) std::memcpy(px.data(), bytes + y * 256 + x * 4, 4);
    wgpuBufferUnmap(out);
    wgpuBufferRelease(out);
    wgpuCommandBufferRelease(cb);
    wgpuCommandEncoderRelease(enc);
    return px;
}

void PixelTest::bind_texture(uint32_t map, const std::array<Rgba, 16>& texels) {
    WGPUTexture t =
        make_texture(*dev, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst);
    WGPUTexelCopyTextureInfo dst{};
    dst.texture = t;
    dst.aspect = WGPUTextureAspect_All;
    WGPUTexelCopyBufferLayout data{};
    // Four texels of 4 bytes, packed tightly: queue writes do not have the 256-byte row rule of
    // buffer copies.
    data.bytesPerRow = 16;
    data.rowsPerImage = 4;
    WGPUExtent3D size{4, 4, 1};
    wgpuQueueWriteTexture(dev->queue, &dst, texels.data(), sizeof(texels), &data, &size);
    // The runtime only borrows the view, so the texture and its view are kept until TearDown, even
    // if the map is bound again.
    textures.push_back(t);
    texture_views.push_back(wgpuTextureCreateView(t, nullptr));
    rt->bind_texture(map, texture_views.back(), 4, 4);
}

void PixelTest::pass_vertex_colour() {
    TevStage& st = register_state().tev_stages[0];
    st.color_d = 10;
    st.alpha_d = 5;
    st.channel = 4;
    register_state().num_tev_stages = 1;
    // Colour and alpha have separate channels, 0 and 2, and both must take their material from the
    // vertex.
    register_state().channels[0].mat_src = 1;
    register_state().channels[2].mat_src = 1;
}

::testing::AssertionResult near(std::array<uint8_t, 4> a, std::array<uint8_t, 4> b, int tolerance) {
    for (int i = 0; i < 4; ++i) {
        // The tolerance is inclusive: with 2, a 53 matches an expected 51 and a 54 does not. The
        // casts to int let the difference go negative.
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]) << "," << int(a[3]) << ", expected "
                   << int(b[0]) << "," << int(b[1]) << "," << int(b[2]) << "," << int(b[3]);
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace vantor::gx::testing
