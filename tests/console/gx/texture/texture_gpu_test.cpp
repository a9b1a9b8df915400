// Uploads and the palette conversion pass on a real device (lavapipe), read back.
#include <gtest/gtest.h>
#include <webgpu/webgpu.h>

#include <array>
#include <cstring>
#include <vector>

#include "console/gpu/context.h"
#include "console/gfx/texture/convert.h"
#include "console/gfx/texture/host_formats.h"
#include "console/gx/texture/formats.h"
#include "console/gfx/tex_palette_conv/tex_palette_conv.h"
#include "console/gx/texture/texture_codes.h"
#include "console/gfx/texture/texture_objects.h"
#include "console/gx/texture/texture_runtime.h"
#include "fixtures/gx_textures.h"
#include "support/wgpu_device.h"

namespace vantor::gx {
namespace {

namespace fx = orv::fixtures;
using orv::test::TestDevice;

// Asks the test device's adapter for a second device with the features it has of `wanted`.
void request_features(TestDevice& t, std::vector<WGPUFeatureName> wanted) {
    // A device request that names a feature the adapter lacks fails, so the list is cut down to
    // what it offers.
    std::vector<WGPUFeatureName> features;
    for (WGPUFeatureName f : wanted)
        if (wgpuAdapterHasFeature(t.adapter, f)) features.push_back(f);
    WGPUDeviceDescriptor desc{};
    desc.requiredFeatures = features.data();
    desc.requiredFeatureCount = features.size();
    // Errors of the new device are recorded in the same counters as before, so TearDown sees them
    // too. A message length of WGPU_STRLEN means the text is null-terminated and has to be
    // measured.
    desc.uncapturedErrorCallbackInfo.callback = [](WGPUDevice const*, WGPUErrorType, WGPUStringView m, void* u, void*) {
        static_cast<TestDevice*>(u)->validation_errors++;
        static_cast<TestDevice*>(u)->messages.emplace_back(m.data, m.length == WGPU_STRLEN ? strlen(m.data) : m.length);
    };
    desc.uncapturedErrorCallbackInfo.userdata1 = &t;
    WGPUDevice device = nullptr;
    WGPURequestDeviceCallbackInfo cb{};
    // In this mode the callback runs only inside wgpuInstanceWaitAny, so the pointer to the local
    // `device` is still valid when it is written.
    cb.mode = WGPUCallbackMode_WaitAnyOnly;
    cb.callback = [](WGPURequestDeviceStatus s, WGPUDevice d, WGPUStringView, void* u, void*) {
        if (s == WGPURequestDeviceStatus_Success) *static_cast<WGPUDevice*>(u) = d;
    };
    cb.userdata1 = &device;
    WGPUFutureWaitInfo wait{wgpuAdapterRequestDevice(t.adapter, &desc, cb), 0};
    wgpuInstanceWaitAny(t.instance, 1, &wait, UINT64_MAX);
    // On failure `t` keeps its old device and queue; the caller finds out by asking the device for
    // the feature.
    if (device == nullptr) return;
    // The old device is destroyed here, so the caller must have dropped everything made on it,
    // including the global handles, before calling.
    wgpuQueueRelease(t.queue);
    wgpuDeviceDestroy(t.device);
    wgpuDeviceRelease(t.device);
    t.device = device;
    t.queue = wgpuDeviceGetQueue(device);
}

// Lends the test device to the code under test through the gpu globals and takes it back after
// each test. A test that swaps the device has to clear the globals, request the new one and call
// install again.
class TextureGpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t) GTEST_SKIP() << "no Vulkan device: " << t.error;
        // Saved before install clears the capabilities, so that TearDown can put them back.
        saved_caps = gpu::capabilities;
        install();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp has skipped; without a device nothing was
        // saved or installed.
        if (!t) return;
        // The conversion pass is shut down while the global device and queue are still set.
        gfx::tex_palette_conv::shutdown();
        gpu::queue = {};
        gpu::device = {};
        gpu::capabilities = saved_caps;
        // Validation errors arrive through a callback and not as return values, so a test with
        // correct pixels still fails here if a call was invalid.
        EXPECT_EQ(t.validation_errors.load(), 0) << (t.messages.empty() ? "" : t.messages.front());
    }
    // Adds a reference to the device and the queue before giving them to the global handles, so
    // that `t` keeps its own. The capabilities are cleared, so a test that wants one sets it after
    // this call.
    void install() {
        wgpuDeviceAddRef(t.device);
        wgpuQueueAddRef(t.queue);
        gpu::device = gpu::Handle<WGPUDevice>(t.device);
        gpu::queue = gpu::Handle<WGPUQueue>(t.queue);
        gpu::capabilities = {};
    }

    // Reads one level of an uncompressed texture (or the raw blocks of a compressed one).
    std::vector<uint8_t> read(const gfx::TextureHandle& tex, uint32_t level) {
        uint32_t info = gfx::texture_format_info(tex->format);
        uint32_t w = std::max(tex->width >> level, 1u), h = std::max(tex->height >> level, 1u);
        WGPUExtent3D extent = gfx::block_aligned_extent({w, h, 1}, tex->format);
        // Rows are counted in blocks: an 8 x 8 BC1 level has 2 rows of 2 blocks, 16 bytes each.
        uint32_t row = extent.width / gfx::block_width(info) * gfx::block_bytes(info);
        uint32_t rows = extent.height / gfx::block_height(info);
        // WebGPU wants the row pitch of a texture-to-buffer copy to be a multiple of 256, so a
        // 16-byte row occupies 256 bytes in the buffer.
        uint32_t pitch = (row + 255) / 256 * 256;
        WGPUBufferDescriptor bd{};
        bd.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
        bd.size = uint64_t{pitch} * rows;
        WGPUBuffer buffer = wgpuDeviceCreateBuffer(t.device, &bd);
        WGPUCommandEncoderDescriptor ed{};
        WGPUCommandEncoder enc = wgpuDeviceCreateCommandEncoder(t.device, &ed);
        WGPUTexelCopyTextureInfo src{tex->texture.get(), level, {0, 0, 0}, WGPUTextureAspect_All};
        WGPUTexelCopyBufferInfo dst{{0, pitch, rows}, buffer};
        wgpuCommandEncoderCopyTextureToBuffer(enc, &src, &dst, &extent);
        WGPUCommandBufferDescriptor cd{};
        WGPUCommandBuffer cmd = wgpuCommandEncoderFinish(enc, &cd);
        wgpuQueueSubmit(t.queue, 1, &cmd);
        wgpuCommandBufferRelease(cmd);
        wgpuCommandEncoderRelease(enc);
        const uint8_t* mapped = static_cast<const uint8_t*>(t.map_read(buffer, bd.size));
        std::vector<uint8_t> out;
        // Copies only the used part of each row, leaving the padding out, so the result compares
        // directly with tightly packed data. A null mapping gives an empty vector.
        for (uint32_t r = 0; mapped && r < rows; ++r)
            out.insert(out.end(), mapped + r * pitch, mapped + r * pitch + row);
        // The mapped pointer ends with the unmap, so the rows are copied out before it.
        wgpuBufferUnmap(buffer);
        wgpuBufferRelease(buffer);
        return out;
    }

    TestDevice t{WGPUBackendType_Vulkan};
    gpu::Capabilities saved_caps;
};

// Uploads noise in each format and compares every level read back from the GPU with what
// convert_texture makes of the same bytes on the CPU.
TEST_F(TextureGpuTest, ConsoleFormatsUploadEveryLevel) {
    // The sizes reach the edges of the tiling: 10 x 6 IA4 does not fill its 8 x 4 tiles, the
    // RGB5A3 chain goes down to 1 x 1, and the last CMPR level, 4 x 4, is half a tile wide.
    struct Case {
        uint32_t code, w, h, mips;
    } cases[] = {{GX_TF_I8, 16, 8, 2}, {GX_TF_RGB5A3, 8, 8, 4}, {GX_TF_CMPR, 16, 16, 3}, {GX_TF_IA4, 10, 6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto data = fx::noise_bytes(texture_source_size(c.code, c.w, c.h, c.mips), c.code + 1);
        auto tex = gfx::new_static_texture_2d(c.w, c.h, c.mips, c.code, {data.data(), uint32_t(data.size())}, false,
                                              "GX Static Texture");
        ASSERT_EQ(tex->mip_count, c.mips);
        gfx::ConvertedTexture expect = gfx::convert_texture(c.code, c.w, c.h, c.mips, data);
        // The expected levels lie one after another without padding, so the size of each level
        // read gives the start of the next: 16 x 8 texels of 4 bytes put level 1 at 512.
        uint64_t offset = 0;
        for (uint32_t level = 0; level < c.mips; ++level) {
            auto got = read(tex, level);
            ASSERT_EQ(0, std::memcmp(got.data(), expect.data.data() + offset, got.size())) << "level " << level;
            offset += got.size();
        }
    }
}

TEST_F(TextureGpuTest, PalettesAndIndicesUploadAsStripsAndSixteenBitIndices) {
    // Pure red, green and blue in RGB565. The six bytes are less than one 32-byte tile, so the
    // strip has to be read as a plain row.
    auto palette = fx::be16_entries({0xF800, 0x07E0, 0x001F});
    auto strip = gfx::new_static_texture_2d(3, 1, 1, GX_TF_RGB565, {palette.data(), 6}, true, "Loaded TLUT");
    EXPECT_EQ(read(strip, 0), (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}));
    // Each texel holds its own position in reading order, so a tiling mistake would show as a
    // wrong number.
    auto c8 = fx::tile_level(8, 4, 8, 4, 8, [](uint32_t x, uint32_t y) { return x + 8 * y; });
    auto indices = gfx::new_static_texture_2d(8, 4, 1, GX_TF_C8, {c8.data(), 32}, false, "indices");
    EXPECT_EQ(indices->format, uint32_t(WGPUTextureFormat_R16Sint));
    auto got = read(indices, 0);
    ASSERT_EQ(got.size(), 64u);
    // Index 13 is column 5 of row 1; at two bytes an index its low byte is at 26.
    EXPECT_EQ(got[2 * 13], 13);
}

TEST_F(TextureGpuTest, HostFormatsNativeWithBcAndDecodedWithout) {
    std::array<uint8_t, 16> idx{};
    // Every texel selects the block's second end colour, which is blue.
    idx.fill(1);
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i) {
        auto b = fx::bc1_block(fx::rgb565(255, 0, 0), fx::rgb565(0, 0, 255), idx);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    // Without BC: decoded to RGBA8.
    auto decoded = gfx::new_static_texture_2d(8, 8, 1, GX_TF_BC1_PC, {blocks.data(), 32}, false, "bc1 fallback");
    // install left the capabilities clear, so BC compression counts as absent here even if the
    // adapter has it.
    ASSERT_EQ(decoded->format, uint32_t(WGPUTextureFormat_RGBA8Unorm));
    auto px = read(decoded, 0);
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    // R8 without view swizzles: (v, v, v, v).
    std::vector<uint8_t> r8{9, 99, 199, 255};
    auto r = gfx::new_static_texture_2d(2, 2, 1, GX_TF_R8_PC, {r8.data(), 4}, false, "r8");
    // The alpha byte of the third texel: the single channel has to be copied into alpha as well.
    EXPECT_EQ(read(r, 0)[4 * 2 + 3], 199);

    // With BC: the blocks upload as they are, 8 bytes per block (verifies the format number).
    gfx::tex_palette_conv::shutdown();
    // The globals let go of the old device before request_features destroys it; install then
    // points them at the new one.
    gpu::queue = {};
    gpu::device = {};
    request_features(t, {0x00000004}); // TextureCompressionBC
    if (!wgpuDeviceHasFeature(t.device, 0x00000004)) GTEST_SKIP() << "adapter without BC compression";
    install();
    // Has to follow install, which clears the capabilities.
    gpu::capabilities.textureCompressionBC = true;
    auto native = gfx::new_static_texture_2d(8, 8, 1, GX_TF_BC1_PC, {blocks.data(), 32}, false, "bc1");
    ASSERT_EQ(native->format, uint32_t(WGPUTextureFormat_BC1RGBAUnorm));
    // The 8 x 8 texture is four blocks, so all 32 source bytes should come back unchanged.
    EXPECT_EQ(read(native, 0), blocks);
}

TEST_F(TextureGpuTest, PaletteConversionVariantsSelectEntries) {
    std::vector<uint16_t> entries(256);
    // Alpha names the entry and intensity is its complement, so one output texel tells which entry
    // was chosen: entry 128 is 0x807F and decodes to (127, 127, 127, 128).
    for (uint32_t i = 0; i < 256; ++i) entries[i] = static_cast<uint16_t>((i << 8) | (255 - i)); // IA8: A = i
    auto palette_bytes = fx::be16_entries(entries);
    auto palette = gfx::new_static_texture_2d(256, 1, 1, GX_TF_IA8, {palette_bytes.data(), 512}, true, "Loaded TLUT");

    // The destination has the size of the source, so texel n of the result is the entry that texel
    // n of the source selected.
    auto convert = [&](uint8_t kind, const gfx::TextureHandle& source) {
        auto destination =
            gfx::new_render_texture_2d(source->width, source->height, GX_TF_RGBA8, "GX Dynamic Palette Texture");
        texture_runtime().push_palette_conversion({kind, source, destination, palette});
        return read(destination, 0);
    };
    // Variant 1: 8-bit float indices; red 128/255 selects entry 128.
    std::vector<uint8_t> rgba8{128, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 7, 0, 0, 0};
    auto float8 = gfx::new_static_texture_2d(2, 2, 1, GX_TF_RGBA8_PC, {rgba8.data(), 16}, false, "src8");
    auto out = convert(1, float8);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{127, 127, 127, 128}));
    EXPECT_EQ(out[4 + 3], 0);
    EXPECT_EQ(out[8 + 3], 255);
    EXPECT_EQ(out[12 + 3], 7);
    // Variant 2: 4-bit float indices; red 1.0 selects entry 15, 0.0 entry 0.
    std::vector<uint8_t> rgba4{255, 0, 0, 0, 0, 0, 0, 0, 136, 0, 0, 0, 17, 0, 0, 0}; // 15, 0, 8, 1 sixteenths
    auto float4 = gfx::new_static_texture_2d(2, 2, 1, GX_TF_RGBA8_PC, {rgba4.data(), 16}, false, "src4");
    out = convert(2, float4);
    EXPECT_EQ(out[3], 15);
    EXPECT_EQ(out[4 + 3], 0);
    EXPECT_EQ(out[8 + 3], 8);
    EXPECT_EQ(out[12 + 3], 1);
    // Variant 0: integer indices (a C8 texture uploaded as R16Sint), texel for texel.
    auto c8 = fx::tile_level(8, 4, 8, 4, 8, [](uint32_t x, uint32_t y) { return 200 + x + 8 * y; });
    auto indices = gfx::new_static_texture_2d(8, 4, 1, GX_TF_C8, {c8.data(), 32}, false, "indices");
    out = convert(0, indices);
    ASSERT_EQ(out.size(), 8u * 4 * 4);
    for (uint32_t i = 0; i < 32; ++i) {
        uint32_t index = 200 + i;
        uint32_t alpha = index < 256 ? index : 0;
        ASSERT_EQ(out[i * 4 + 3], alpha) << i;
    }
}

} // namespace
} // namespace vantor::gx
