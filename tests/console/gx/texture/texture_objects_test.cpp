// Sampler translation, upload bookkeeping without a device, and the viewport re-mapping after a
// render-size change.
#include <gtest/gtest.h>
#include <webgpu/webgpu.h>

#include <vector>

#include "cache_fakes.h"
#include "console/gpu/context.h"
#include "console/gfx/tex_palette_conv/tex_palette_conv.h"
#include "console/gx/texture/texture_draw_backend.h"
#include "console/gfx/texture/texture_objects.h"
#include "console/gx/texture/sampler.h"
#include "console/gx/gx_test_support.h"

namespace vantor::gx {
namespace {

// Serves as a runtime without a device: it ignores the pixel data and records the geometry of each
// upload in call order, so a test can check pitch, rows and extent level by level.
struct Uploads : TextureRuntime {
    struct Level {
        uint32_t bytes_per_row, rows, level, width, height;
    };
    std::vector<Level> levels;
    WGPUDevice device() override { return nullptr; }
    void push_texture_data(const void*, uint32_t bpr, uint32_t rows, const gfx::TextureHandle&, uint32_t level,
                           uint32_t w, uint32_t h) override {
        levels.push_back({bpr, rows, level, w, h});
    }
    uint16_t anisotropy_limit() override { return limit; }
    // Can be changed between two descriptors; 0 means that no limit has been set.
    uint16_t limit = 16;
};

class TextureObjectsTest : public ::testing::Test {
protected:
    // The runtime is installed by address, so TearDown must remove it before the fixture and its
    // member are destroyed. GoogleTest runs TearDown even when an assertion ended the test body
    // early.
    void SetUp() override { set_texture_runtime(&uploads); }
    void TearDown() override { set_texture_runtime(nullptr); }
    Uploads uploads;
};

// Packs a sampler mode word: wrap S in bits 0-1, wrap T in bits 2-3, magnification in bit 4,
// minification in bits 5-7 and anisotropy from bit 19. For example mode_word(0, 1, 0, 2, 2) is 4 +
// 0x40 + 0x100000 = 0x100044. Nothing is masked, so a value that is too large spills into the next
// field.
uint32_t mode_word(uint32_t wrap_s, uint32_t wrap_t, uint32_t mag, uint32_t min, uint32_t aniso) {
    return wrap_s | (wrap_t << 2) | (mag << 4) | (min << 5) | (aniso << 19);
}

TEST_F(TextureObjectsTest, SamplerDescriptorRows) {
    // The first five fields are the input of one sampler, the rest what the descriptor must
    // contain for it.
    struct Row {
        uint32_t min, mag, aniso;
        bool arbitrary, pack;
        WGPUFilterMode min_filter, mag_filter;
        WGPUMipmapFilterMode mip;
        float lod_min, lod_max;
        uint16_t anisotropy;
    } rows[] = {
        // Minification 3 and 7 are nearest without mips: LOD 0..0.
        {3, 0, 0, false, false, WGPUFilterMode_Nearest, WGPUFilterMode_Nearest, WGPUMipmapFilterMode_Undefined, 0, 0,
         1},
        {7, 1, 0, false, false, WGPUFilterMode_Nearest, WGPUFilterMode_Linear, WGPUMipmapFilterMode_Undefined, 0, 0, 1},
        {4, 1, 0, false, false, WGPUFilterMode_Linear, WGPUFilterMode_Linear, WGPUMipmapFilterMode_Undefined, 0, 0, 1},
        {1, 0, 0, false, false, WGPUFilterMode_Nearest, WGPUFilterMode_Nearest, WGPUMipmapFilterMode_Nearest, 0.5f, 3,
         1},
        {6, 1, 0, false, false, WGPUFilterMode_Linear, WGPUFilterMode_Linear, WGPUMipmapFilterMode_Linear, 0.5f, 3, 1},
        // Anisotropy 2 with limit 16 gives 16 and forces linear filtering.
        {2, 0, 2, false, false, WGPUFilterMode_Linear, WGPUFilterMode_Linear, WGPUMipmapFilterMode_Linear, 0.5f, 3, 16},
        {5, 0, 1, false, false, WGPUFilterMode_Linear, WGPUFilterMode_Linear, WGPUMipmapFilterMode_Linear, 0.5f, 3, 8},
        {5, 0, 3, false, false, WGPUFilterMode_Linear, WGPUFilterMode_Nearest, WGPUMipmapFilterMode_Nearest, 0.5f, 3,
         1},
        // Arbitrary mips keep the GX filters and anisotropy 1.
        {2, 0, 2, true, false, WGPUFilterMode_Nearest, WGPUFilterMode_Nearest, WGPUMipmapFilterMode_Linear, 0.5f, 3, 1},
        // A pack texture bound without mips still samples its own chain.
        {0, 1, 0, false, true, WGPUFilterMode_Nearest, WGPUFilterMode_Linear, WGPUMipmapFilterMode_Nearest, 0, 1000, 1},
    };
    // The LOD word holds the minimum in its low byte and the maximum in the next one, both in
    // sixteenths: 8 / 16 = 0.5 and 48 / 16 = 3.
    uint32_t lod = 8 | (48 << 8); // 0.5 .. 3.0
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "min " << r.min << " aniso " << r.aniso << " pack " << r.pack);
        // A new reference for each row, so the two flags of one row cannot leak into the next.
        gfx::TextureRef t;
        t.has_arbitrary_mips = r.arbitrary;
        t.is_replacement = r.pack;
        WGPUSamplerDescriptor d = sampler_descriptor(&t, mode_word(0, 1, r.mag, r.min, r.aniso), lod);
        EXPECT_EQ(d.minFilter, r.min_filter);
        EXPECT_EQ(d.magFilter, r.mag_filter);
        EXPECT_EQ(d.mipmapFilter, r.mip);
        EXPECT_FLOAT_EQ(d.lodMinClamp, r.lod_min);
        EXPECT_FLOAT_EQ(d.lodMaxClamp, r.lod_max);
        EXPECT_EQ(d.maxAnisotropy, r.anisotropy);
    }
    // A sampler can be described without a texture. Wrap mode 2 mirrors and 0 clamps; W has no
    // bits in the word and repeats.
    WGPUSamplerDescriptor wraps = sampler_descriptor(nullptr, mode_word(2, 0, 0, 0, 0), 0);
    EXPECT_EQ(wraps.addressModeU, WGPUAddressMode_MirrorRepeat);
    EXPECT_EQ(wraps.addressModeV, WGPUAddressMode_ClampToEdge);
    EXPECT_EQ(wraps.addressModeW, WGPUAddressMode_Repeat);
    EXPECT_EQ(sampler_descriptor(nullptr, mode_word(1, 1, 0, 0, 0), 0).addressModeU, WGPUAddressMode_Repeat);
    EXPECT_EQ(std::string_view(wraps.label.data), "Generated Filtering Sampler");
    // With the limit taken as 16, anisotropy 1 gives half of it, 8, just as in the table row that
    // uses the real limit of 16.
    uploads.limit = 0; // unset: 16
    EXPECT_EQ(sampler_descriptor(nullptr, mode_word(0, 0, 0, 6, 1), 0).maxAnisotropy, 8);
}

TEST_F(TextureObjectsTest, LevelsUploadInWholeBlocksAndSpareBytesWarn) {
    test::LogCapture log;
    // The capabilities are global. They are copied here and put back below, so that forcing BC
    // support does not reach other tests.
    gpu::Capabilities saved = gpu::capabilities;
    gpu::capabilities.textureCompressionBC = true;
    // An aligned BC1 texture uploads block rows; 8 x 8 with 4 levels: 8, 4, 4 (2 x 2), 4 (1 x 1).
    std::vector<uint8_t> bc1(32 + 8 + 8 + 8, 0);
    // The four levels take 32 + 8 + 8 + 8 = 56 bytes, exactly the size of the vector, which is why
    // no warning about spare bytes may appear.
    auto t = gfx::new_static_texture_2d(8, 8, 4, GX_TF_BC1_PC, {bc1.data(), uint32_t(bc1.size())}, false, "bc1");
    EXPECT_EQ(t->format, uint32_t(WGPUTextureFormat_BC1RGBAUnorm));
    ASSERT_EQ(uploads.levels.size(), 4u);
    // Two 4 x 4 blocks of 8 bytes make a row of 16 bytes, and rows counts block rows, not texel
    // rows.
    EXPECT_EQ(uploads.levels[0].bytes_per_row, 16u);
    EXPECT_EQ(uploads.levels[0].rows, 2u);
    // Level 3 is 1 x 1 texel, yet its upload covers the whole 4 x 4 block that stores it.
    EXPECT_EQ(uploads.levels[3].width, 4u);
    EXPECT_EQ(uploads.levels[3].bytes_per_row, 8u);
    EXPECT_FALSE(log.contains("texture used"));
    // 6 x 6 cannot be a BC1 texture: decoded to RGBA8 instead of an invalid texture.
    uploads.levels.clear();
    // 6 x 6 texels still occupy 2 x 2 blocks of 8 bytes, so the source is 32 bytes long.
    std::vector<uint8_t> bc1_6(32, 0);
    auto u = gfx::new_static_texture_2d(6, 6, 1, GX_TF_BC1_PC, {bc1_6.data(), 32}, false, "bc1 6");
    EXPECT_EQ(u->format, uint32_t(WGPUTextureFormat_RGBA8Unorm));
    // Once decoded, a row is 6 texels of 4 bytes, without padding to a block.
    EXPECT_EQ(uploads.levels[0].bytes_per_row, 24u);
    EXPECT_EQ(gfx::block_aligned_extent({6, 6, 1}, WGPUTextureFormat_BC1RGBAUnorm).width, 8u);
    gpu::capabilities = saved;

    // Spare bytes warn once; an unsized span never does.
    std::vector<uint8_t> rgba(4 * 4 * 4 + 12, 1);
    // The level needs 4 x 4 x 4 = 64 bytes and the vector has 12 more, hence the 76 in the
    // message.
    gfx::new_static_texture_2d(4, 4, 1, GX_TF_RGBA8_PC, {rgba.data(), uint32_t(rgba.size())}, false, "spare");
    EXPECT_TRUE(log.contains("new_static_texture_2d[spare]: texture used 64 bytes, but given 76 bytes"));
    // kUnsizedSpan says that the length is unknown, so there is nothing to compare with. The
    // caller must then provide enough bytes, as the 76 here do for the 64 needed.
    auto w = gfx::new_static_texture_2d(4, 4, 1, GX_TF_RGBA8_PC, {rgba.data(), gfx::kUnsizedSpan}, false, "unsized");
    EXPECT_FALSE(log.contains("new_static_texture_2d[unsized]"));
    gfx::write_texture(w, {rgba.data(), uint32_t(rgba.size())});
    EXPECT_TRUE(log.contains("write_texture: texture used 64 bytes, but given 76 bytes"));
    // Kinds: render and resolve textures are their own render view, static ones have none.
    auto r = gfx::new_render_texture_2d(4, 4, GX_TF_RGBA8, "r");
    EXPECT_EQ(r->mip_count, 1u);
    EXPECT_EQ(r->gx_format, int32_t(GX_TF_RGBA8));
    // The requested format is kept even where the texture was decoded: u is stored as RGBA8 but
    // still reports BC1.
    EXPECT_EQ(u->gx_format, int32_t(GX_TF_BC1_PC));
}

TEST_F(TextureObjectsTest, ShortSpansUploadZerosInsteadOfReadingPast) {
    std::vector<uint8_t> rgba(10, 0xAB); // far less than 4 x 4 x 4
    // Also keeps the bytes. They are copied during the call, so the checks do not depend on how
    // long the source buffer lives.
    struct Capture : Uploads {
        std::vector<uint8_t> first;
        void push_texture_data(const void* d, uint32_t bpr, uint32_t rows, const gfx::TextureHandle& t, uint32_t l,
                               uint32_t w, uint32_t h) override {
            first.assign(static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + size_t{bpr} * rows);
            Uploads::push_texture_data(d, bpr, rows, t, l, w, h);
        }
    } capture;
    // Replaces the fixture's runtime for one upload. The fixture's own is set again at the end,
    // because capture is a local that dies with the test body.
    set_texture_runtime(&capture);
    gfx::new_static_texture_2d(4, 4, 1, GX_TF_RGBA8_PC, {rgba.data(), uint32_t(rgba.size())}, false, "short");
    ASSERT_EQ(capture.first.size(), 64u);
    // Byte 9 is the last one given and byte 10 the first one filled in: the data is kept and only
    // the rest becomes zero.
    EXPECT_EQ(capture.first[9], 0xAB);
    EXPECT_EQ(capture.first[10], 0);
    set_texture_runtime(&uploads);
}

// A back end that maps viewports by the ratio of pass size to render size, as the shader back
// end does.
struct ScalingBackend : TextureDrawBackend {
    uint32_t render_w = 640, render_h = 480;
    void target_size(uint32_t& w, uint32_t& h) override {
        w = render_w;
        h = render_h;
    }
    void set_gx_viewport(const std::array<float, 6>& v) override {
        // The viewport is kept unscaled, so a later mapping can start from 640 and not from a
        // width that was already scaled to 1280.
        register_state().gx_viewport = v;
        uint32_t pw = 0, ph = 0;
        gfx().current_pass_size(pw, ph);
        float sx = float(pw) / float(render_w), sy = float(ph) / float(render_h);
        // Only the rectangle is scaled; the last two values, the depth range, pass through
        // unchanged.
        store_mapped_viewport({v[0] * sx, v[1] * sy, v[2] * sx, v[3] * sy, v[4], v[5]});
    }
};

TEST(RenderSize, ViewportIsMappedAgainWhenTheRenderSizeChanges) {
    // Register state is shared by the whole process, so it is reset both before and after the
    // test.
    reset_register_state();
    test::FakeRecorder recorder;
    ScalingBackend backend;
    set_gfx_recorder(&recorder);
    set_draw_backend(&backend);
    recorder.pass_width = 1280;
    recorder.pass_height = 960;
    backend.set_gx_viewport({0, 0, 640, 480, 0, 1});
    // The result of this first call is left open. It lets the next call, made with the same sizes,
    // be checked for false.
    remap_viewport_on_resize();
    EXPECT_FLOAT_EQ(register_state().target_viewport[2], 1280);
    // Cleared so that the dirty bit checked below can only come from the remapping after the
    // resize.
    register_state().dirty = 0;
    EXPECT_FALSE(remap_viewport_on_resize()); // nothing changed
    recorder.pass_width = 1920;
    recorder.pass_height = 1440;
    EXPECT_TRUE(remap_viewport_on_resize());
    // 640 x 1920 / 640 = 1920. Scaling the previous 1280 by 3 would give 3840 instead.
    EXPECT_FLOAT_EQ(register_state().target_viewport[2], 1920);
    EXPECT_FLOAT_EQ(register_state().target_viewport[3], 1440);
    EXPECT_TRUE(register_state().dirty & 4); // the uniform block follows
    // Both pointers refer to locals and must be cleared before those go out of scope.
    set_draw_backend(nullptr);
    set_gfx_recorder(nullptr);
    reset_register_state();
}

TEST(TextureObjectsDeathTest, InvalidSamplerWordsAndPaletteVariantsAreFatal) {
    // Wrap mode 3 is the one two-bit value without a meaning; it is tried for S first and then,
    // shifted by 2, for T.
    EXPECT_DEATH(sampler_descriptor(nullptr, 3, 0), "invalid wrap mode 3");
    EXPECT_DEATH(sampler_descriptor(nullptr, 3 << 2, 0), "invalid wrap mode 3");
    PaletteConversionOp op;
    op.kind = 3;
    // EXPECT_DEATH also matches the message, so a crash on the null first argument would not pass:
    // the kind has to be checked before that.
    EXPECT_DEATH(gfx::tex_palette_conv::encode(nullptr, op), "invalid palette conv variant 3");
}

} // namespace
} // namespace vantor::gx
