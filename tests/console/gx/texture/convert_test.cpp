// Console texture conversion: hand-built tiles of every format decoded against expected texels.
#include <gtest/gtest.h>
#include <webgpu/webgpu.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "console/gpu/context.h"
#include "console/gfx/texture/convert.h"
#include "console/gfx/texture/host_formats.h"
#include "console/gfx/texture/mip_test.h"
#include "console/gx/texture/formats.h"
#include "console/gx/texture/texture_codes.h"
#include "fixtures/gx_textures.h"
#include "reference_decoder.h"

namespace vantor::gfx {
namespace {

using namespace vantor::gx;
namespace fx = orv::fixtures;
using Rgba = std::array<uint8_t, 4>;

// The index runs over the whole chain, since levels follow one another without row padding: in an
// 8 x 4 texture index 32 is the first texel of level 1. Valid only for RGBA8 data, and nothing
// here checks the range, so the data must be known to be long enough.
Rgba texel_at(const ConvertedTexture& t, uint64_t index) {
    Rgba out;
    std::memcpy(out.data(), t.data.data() + index * 4, 4);
    return out;
}
// Colour-index results hold two bytes per texel in the host's byte order; memcpy reads them
// without needing alignment.
uint16_t index_at(const ConvertedTexture& t, uint64_t index) {
    uint16_t v;
    std::memcpy(&v, t.data.data() + index * 2, 2);
    return v;
}

// Overrides two global device capabilities for a scope. The old values are saved in the
// initialiser list, before the body changes anything, and return in the destructor even when an
// assertion leaves the test early.
struct Features {
    Features(bool bc, bool swizzle) : saved(gpu::capabilities) {
        gpu::capabilities.textureCompressionBC = bc;
        gpu::capabilities.textureComponentSwizzle = swizzle;
    }
    ~Features() { gpu::capabilities = saved; }
    gpu::Capabilities saved;
};

// A tiled format, the raw value of each texel and the RGBA it must decode to.
struct TiledCase {
    const char* name;
    uint32_t code, tile_w, tile_h, bits;
    // Plain function pointers, so the lambdas in the table can't capture. expect works from the
    // raw value alone and does not call the converter.
    uint32_t (*value)(uint32_t x, uint32_t y);
    Rgba (*expect)(uint32_t v);
};

const TiledCase kTiled[] = {
    {"I4", GX_TF_I4, 8, 8, 4, [](uint32_t x, uint32_t y) { return (x + 3 * y) & 15u; },
     [](uint32_t v) {
         // Times 17 repeats the four bits in both halves of the byte: 15 gives 255 and 9 gives
         // 153. Intensity fills alpha as well.
         uint8_t i = uint8_t(v * 17);
         return Rgba{i, i, i, i};
     }},
    {"I8", GX_TF_I8, 8, 4, 8, [](uint32_t x, uint32_t y) { return (7 * x + 13 * y) & 255u; },
     [](uint32_t v) {
         uint8_t i = uint8_t(v);
         return Rgba{i, i, i, i};
     }},
    {"IA4", GX_TF_IA4, 8, 4, 8, [](uint32_t x, uint32_t y) { return (x * 0x13 + y * 0x51) & 255u; },
     [](uint32_t v) {
         // Intensity sits in the low four bits and alpha in the high four: 0x51 gives intensity 17
         // and alpha 85.
         uint8_t i = uint8_t((v & 15) * 17);
         return Rgba{i, i, i, uint8_t((v >> 4) * 17)};
     }},
    {"IA8", GX_TF_IA8, 4, 4, 16, [](uint32_t x, uint32_t y) { return ((x * 40) << 8) | (y * 30 + 5); },
     [](uint32_t v) {
         // At (1, 1) the raw value is 0x2823: intensity 0x23 from the low byte, alpha 0x28 from
         // the high one.
         uint8_t i = uint8_t(v);
         return Rgba{i, i, i, uint8_t(v >> 8)};
     }},
    // Full-scale and zero fields expand exactly; 0x8410 is the midpoint of each field.
    {"RGB565", GX_TF_RGB565, 4, 4, 16,
     [](uint32_t x, uint32_t y) {
         return std::array<uint32_t, 4>{0xF800u, 0x07E0u, 0x001Fu, 0x8410u}[(x + y) % 4];
     },
     [](uint32_t v) {
         switch (v) {
         case 0xF800: return Rgba{255, 0, 0, 255};
         case 0x07E0: return Rgba{0, 255, 0, 255};
         case 0x001F: return Rgba{0, 0, 255, 255};
         // Fields 16, 32 and 16 widen by repeating their top bits: 16 of 5 bits is 128 + 4 = 132,
         // 32 of 6 bits is 128 + 2 = 130.
         default: return Rgba{132, 130, 132, 255};
         }
     }},
    // Opaque 5-5-5 (bit 15 set) and translucent 3-4-4-4 texels.
    {"RGB5A3", GX_TF_RGB5A3, 4, 4, 16,
     [](uint32_t x, uint32_t y) {
         // 0x4ABC has bit 15 clear, so it splits into alpha 4 and the digits A, B and C. Three
         // alpha bits repeat to fill eight: 100 becomes 10010010, which is 146.
         return std::array<uint32_t, 4>{0xFC00u, 0x7F00u, 0x00F0u, 0x4ABCu}[(x + 2 * y) % 4];
     },
     [](uint32_t v) {
         switch (v) {
         case 0xFC00: return Rgba{255, 0, 0, 255};
         case 0x7F00: return Rgba{255, 0, 0, 255};    // alpha bits 7 -> 255
         case 0x00F0: return Rgba{0, 255, 0, 0};      // alpha bits 0 -> 0
         default: return Rgba{0xAA, 0xBB, 0xCC, 146}; // alpha bits 4 -> 146
         }
     }},
};

TEST(TextureConvert, TiledFormatsDecodeEveryTexelIncludingPartialTiles) {
    for (const TiledCase& c : kTiled) {
        SCOPED_TRACE(c.name);
        // 10 x 6 and 13 x 9 end in partial tiles on both edges for each tile shape in the table,
        // and 1 x 1 uses one texel of a whole tile.
        for (auto [w, h] : {std::pair{8u, 8u}, std::pair{10u, 6u}, std::pair{1u, 1u}, std::pair{13u, 9u}}) {
            auto data = fx::tile_level(w, h, c.tile_w, c.tile_h, c.bits, c.value, 0xFFFF);
            // Sources are counted in whole tiles: 10 x 6 in I8 takes 2 x 2 tiles of 32 bytes, 128
            // in all, for 60 texels.
            ASSERT_EQ(data.size(), texture_source_size(c.code, w, h, 1));
            ConvertedTexture t = convert_texture(c.code, w, h, 1, data);
            ASSERT_EQ(t.format, uint32_t(WGPUTextureFormat_RGBA8Unorm));
            // The output is tight, so the unused part of an edge tile must not appear in it.
            ASSERT_EQ(t.data.size(), uint64_t{w} * h * 4);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    ASSERT_EQ(texel_at(t, y * w + x), c.expect(c.value(x, y))) << x << "," << y;
        }
    }
}

TEST(TextureConvert, Rgba8TilesSplitAlphaRedFromGreenBlue) {
    // Each channel has its own formula, so swapped channels show: texel (5, 4) is 85, 116, 99,
    // 195. None of the products passes 255, so no channel runs into the next.
    auto rgba = [](uint32_t x, uint32_t y) {
        return (x * 17u) << 24 | (y * 29u) << 16 | ((x + y) * 11u) << 8 | (200u - x);
    };
    auto data = fx::tile_rgba8(6, 5, rgba);
    ASSERT_EQ(data.size(), texture_source_size(GX_TF_RGBA8, 6, 5, 1));
    ConvertedTexture t = convert_texture(GX_TF_RGBA8, 6, 5, 1, data);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            uint32_t v = rgba(x, y);
            EXPECT_EQ(texel_at(t, y * 6 + x), (Rgba{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}));
        }
}

TEST(TextureConvert, CmprBlocksInTileOrderWithBothColourModes) {
    const uint16_t red = fx::rgb565(255, 0, 0), blue = fx::rgb565(0, 0, 255);
    std::array<uint8_t, 16> ramp{0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1, 2, 2, 3, 3};
    // 16 x 8: two tiles; each 4 x 4 cell has its own colour pair so block order is visible.
    auto data = fx::tile_cmpr(16, 8, [&](uint32_t bx, uint32_t by) {
        // A block has four colours when its first value is the greater as a number. red | g is at
        // least 0xF800 and so exceeds blue, 0x001F; setting bit 15 in the second value of the
        // other blocks makes it the greater and selects three colours.
        bool four = (bx + by) % 2 == 0;
        uint16_t g = fx::rgb565(0, uint8_t(bx * 60), 0);
        return four ? fx::cmpr_block(uint16_t(red | g), blue, ramp)
                    : fx::cmpr_block(blue, uint16_t(blue | g | 0x8000), ramp);
    });
    ASSERT_EQ(data.size(), texture_source_size(GX_TF_CMPR, 16, 8, 1));
    ConvertedTexture t = convert_texture(GX_TF_CMPR, 16, 8, 1, data);
    for (uint32_t by = 0; by < 2; ++by)
        for (uint32_t bx = 0; bx < 4; ++bx) {
            bool four = (bx + by) % 2 == 0;
            // Six-bit green widened to eight bits: bx = 3 gives 180, field 45, and 180 | 2 = 182.
            uint8_t g = uint8_t(((bx * 60) >> 2 << 2) | ((bx * 60) >> 2 >> 4));
            Rgba c0 = four ? Rgba{255, g, 0, 255} : Rgba{0, 0, 255, 255};
            // Bit 15 alone leaves the red field at 16, which widens to 132.
            Rgba c1 = four ? Rgba{0, 0, 255, 255} : Rgba{132, g, 255, 255};
            Rgba c2, c3;
            for (int ch = 0; ch < 3; ++ch) {
                // Weights of 5/8 and 3/8: from red to blue, the red channel is 159 in c2 and 95 in
                // c3. With three colours c2 is the plain average.
                c2[ch] = four ? uint8_t((5 * c0[ch] + 3 * c1[ch]) >> 3) : uint8_t((c0[ch] + c1[ch]) >> 1);
                c3[ch] = four ? uint8_t((3 * c0[ch] + 5 * c1[ch]) >> 3) : c2[ch];
            }
            c2[3] = 255;
            // In three-colour mode the fourth colour keeps the average's RGB and only loses its
            // alpha.
            c3[3] = four ? 255 : 0;
            const Rgba colors[4] = {c0, c1, c2, c3};
            for (uint32_t i = 0; i < 16; ++i) {
                // Expected texels are placed by block position in the image, though the source
                // stores each 8 x 8 tile's four blocks together.
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                ASSERT_EQ(texel_at(t, y * 16 + x), colors[ramp[i]]) << "block " << bx << "," << by << " texel " << i;
            }
        }
}

TEST(TextureConvert, CmprOneByOneReadsAWholeTileAndEqualColoursUseThreeColourMode) {
    // The fields are 25, 25 and 6, which widen to 206, 101 and 49. Equal values are not greater,
    // so index 3 is the transparent colour.
    const uint16_t c = fx::rgb565(200, 100, 50);
    std::array<uint8_t, 16> idx{};
    idx.fill(3);
    auto data = fx::tile_cmpr(1, 1, [&](uint32_t, uint32_t) { return fx::cmpr_block(c, c, idx); });
    // One texel still takes a tile of four 8-byte blocks.
    ASSERT_EQ(data.size(), 32u);
    ConvertedTexture t = convert_texture(GX_TF_CMPR, 1, 1, 1, data);
    ASSERT_EQ(t.data.size(), 4u);
    EXPECT_EQ(texel_at(t, 0), (Rgba{206, 101, 49, 0})); // average RGB, transparent
}

TEST(TextureConvert, SourceSizesAndMipLevelWalk) {
    // Levels of 16 x 4, 8 x 2, 4 x 1 and 2 x 1 take 64, 32, 32 and 32 bytes, as no level is
    // smaller than one tile.
    EXPECT_EQ(texture_source_size(GX_TF_I4, 16, 4, 4), 160u);
    EXPECT_EQ(texture_source_size(GX_TF_I8, 10, 3, 1), 64u);
    EXPECT_EQ(texture_source_size(GX_TF_RGBA8, 4, 4, 1), 64u);
    EXPECT_EQ(texture_source_size(GX_TF_BC1_PC, 6, 6, 1), 32u);
    EXPECT_EQ(texture_source_size(GX_TF_RG8_PC, 3, 2, 1), 12u);
    // A zero width and the depth format Z8 both give 0 rather than an error.
    EXPECT_EQ(texture_source_size(GX_TF_I8, 0, 4, 1), 0u);
    EXPECT_EQ(texture_source_size(GX_TF_Z8, 4, 4, 1), 0u);
    EXPECT_EQ(palette_source_size(256), 512u);

    // 10 x 3 I8 reads one row of two tiles and writes 30 texels.
    auto level0 = fx::tile_level(10, 3, 8, 4, 8, [](uint32_t x, uint32_t y) { return x + 10 * y; });
    EXPECT_EQ(level0.size(), 64u);
    // Two levels: 8 x 4 then 4 x 2; the second level starts right after the first level's tiles.
    auto a = fx::tile_level(8, 4, 8, 4, 8, [](uint32_t x, uint32_t y) { return x + 8 * y; });
    auto b = fx::tile_level(4, 2, 8, 4, 8, [](uint32_t x, uint32_t y) { return 100 + x + 4 * y; });
    a.insert(a.end(), b.begin(), b.end());
    ConvertedTexture t = convert_texture(GX_TF_I8, 8, 4, 2, a);
    // Level 1 occupies a full 32-byte tile in the source but adds only its 8 texels to the output.
    ASSERT_EQ(t.data.size(), (32u + 8u) * 4);
    EXPECT_EQ(texel_at(t, 31)[0], 31);
    // Index 32 is the first texel of level 1, and index 39 its last: 100 + 3 + 4 = 107.
    EXPECT_EQ(texel_at(t, 32)[0], 100);
    EXPECT_EQ(texel_at(t, 39)[0], 107);
}

TEST(TextureConvert, MipCountIsClampedToWhatTheSizeAllows) {
    // The longer side decides: 1024 halves ten times to reach 1, which makes 11 levels.
    EXPECT_EQ(max_mip_count(1024, 16), 11u);
    EXPECT_EQ(max_mip_count(1, 1), 1u);
    EXPECT_EQ(clamp_mip_count(4, 4, 16), 3u);
    // A count of 0 is raised to the one level a texture must have.
    EXPECT_EQ(clamp_mip_count(4, 4, 0), 1u);
    // A record asking for 16 levels of a 4 x 4 I8 texture reads only the three levels it has.
    EXPECT_EQ(texture_source_size(GX_TF_I8, 4, 4, 16), 3u * 32);
    // Exactly three tiles long, so a fourth level would run past the end.
    std::vector<uint8_t> exact(3 * 32, 9);
    ConvertedTexture t = convert_texture(GX_TF_I8, 4, 4, 16, exact);
    EXPECT_EQ(t.mipCount, 3u);
    EXPECT_EQ(t.data.size(), (16u + 4u + 1u) * 4);
    EXPECT_EQ(texture_upload_size(WGPUTextureFormat_RGBA8Unorm, 4, 4, 16), (16u + 4u + 1u) * 4);
}

TEST(TextureConvert, ShortSpanIsNeverReadPastItsEnd) {
    // Built on the heap at its exact size so that AddressSanitizer sees any read past it.
    std::vector<uint8_t> shorter(40, 0x55);
    ConvertedTexture t = convert_texture(GX_TF_I8, 16, 8, 1, shorter); // needs 128 bytes
    ASSERT_EQ(t.data.size(), 16u * 8 * 4);
    EXPECT_EQ(texel_at(t, 0)[0], 0x55);
    // Of the four 32-byte tiles the span covers the first and 8 bytes of the second; the last
    // texel lies in the fourth.
    EXPECT_EQ(texel_at(t, 16 * 8 - 1)[0], 0); // beyond the span: zero
    ConvertedTexture none = convert_texture(GX_TF_RGB565, 4, 4, 1, ByteSpan{});
    // Missing bytes decode as raw zero, which is opaque black in RGB565 because it has no alpha,
    // but transparent black in IA8 below.
    EXPECT_EQ(texel_at(none, 0), (Rgba{0, 0, 0, 255}));
    std::vector<uint8_t> two(2, 0xFF);
    ConvertedTexture pal = convert_tlut(GX_TF_IA8, 4, two);
    EXPECT_EQ(texel_at(pal, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(texel_at(pal, 3), (Rgba{0, 0, 0, 0}));
}

TEST(TextureConvert, ColourIndexFormatsGiveSixteenBitIndices) {
    auto c4 = fx::tile_level(9, 9, 8, 8, 4, [](uint32_t x, uint32_t y) { return (x * y) & 15; });
    ConvertedTexture t4 = convert_texture(GX_TF_C4, 9, 9, 1, c4);
    EXPECT_EQ(t4.format, uint32_t(WGPUTextureFormat_R16Sint));
    ASSERT_EQ(t4.data.size(), 81u * 2);
    // Texel (7, 8) lies in the second row of tiles; 56 & 15 is 8.
    EXPECT_EQ(index_at(t4, 8 * 9 + 7), (8 * 7) & 15);
    auto c8 = fx::tile_level(5, 5, 8, 4, 8, [](uint32_t x, uint32_t y) { return 50 * x + y; });
    // 204 is past the signed byte range, so the index must be widened without its sign.
    EXPECT_EQ(index_at(convert_texture(GX_TF_C8, 5, 5, 1, c8), 4 * 5 + 4), 204);
    auto c14 = fx::tile_level(4, 4, 4, 4, 16, [](uint32_t x, uint32_t) { return 0xC000u | (0x1000u * x + 7); });
    // At x = 3 the raw value is 0xF007.
    EXPECT_EQ(index_at(convert_texture(GX_TF_C14X2, 4, 4, 1, c14), 3), 0x3007); // top two bits dropped
}

TEST(TextureConvert, IndexedTexturesResolveThroughEachPaletteFormat) {
    auto c8 = fx::tile_level(8, 4, 8, 4, 8, [](uint32_t x, uint32_t y) { return x + 8 * y; }); // 0..31
    struct Row {
        uint32_t palette_format;
        uint16_t entry;
        Rgba expect;
    } rows[] = {
        {GX_TL_IA8, 0x40C0, {0xC0, 0xC0, 0xC0, 0x40}},
        {GX_TL_RGB565, 0x07E0, {0, 255, 0, 255}},
        {GX_TL_RGB5A3, 0x3F0F, {255, 0, 255, 109}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.palette_format);
        std::vector<uint16_t> entries(16, 0);
        // Only entry 5 is set, so texel 5, whose index is 5, shows how the format decodes.
        entries[5] = r.entry;
        auto palette = fx::be16_entries(entries);
        ConvertedTexture t = convert_indexed_texture(GX_TF_C8, 8, 4, 1, c8, r.palette_format, 16, palette);
        ASSERT_EQ(t.format, uint32_t(WGPUTextureFormat_RGBA8Unorm));
        // For 0x3F0F the alpha bits are 3, or 011, which repeat to 01101101 = 109.
        EXPECT_EQ(texel_at(t, 5), r.expect);
        EXPECT_EQ(texel_at(t, 16), (Rgba{0, 0, 0, 0})); // index 16 is beyond the 16 entries
        EXPECT_EQ(texel_at(t, 31), (Rgba{0, 0, 0, 0}));
    }
    EXPECT_EQ(tlut_texture_format(GX_TL_IA8), uint32_t(GX_TF_IA8));
    EXPECT_EQ(tlut_texture_format(GX_TL_RGB565), uint32_t(GX_TF_RGB565));
    EXPECT_EQ(tlut_texture_format(GX_TL_RGB5A3), uint32_t(GX_TF_RGB5A3));
    // An empty image or a palette without entries gives format 0, unlike a single index past the
    // palette's end, which gives transparent black.
    ConvertedTexture empty = convert_indexed_texture(GX_TF_C8, 0, 4, 1, c8, GX_TL_IA8, 16, c8);
    EXPECT_EQ(empty.format, 0u);
    EXPECT_TRUE(empty.data.empty());
    ConvertedTexture no_palette = convert_indexed_texture(GX_TF_C8, 8, 4, 1, c8, GX_TL_IA8, 0, ByteSpan{});
    EXPECT_EQ(no_palette.format, 0u);
}

TEST(TextureConvert, HostFormatsNativeOrDecodedByFeature) {
    std::vector<uint8_t> r8{10, 20, 30, 40}, rg8{1, 2, 3, 4, 5, 6, 7, 8};
    std::array<uint8_t, 16> idx{};
    idx[1] = 1;
    idx[2] = 2;
    idx[3] = 3;
    auto bc1 = fx::bc1_block(fx::rgb565(0, 0, 255), fx::rgb565(0, 0, 255), idx); // c0 == c1: 3-colour mode
    std::vector<uint8_t> rgba(16, 7);
    {
        // The block ends this override before the next one starts, so the second saves the real
        // capabilities.
        Features on(true, true);
        // R8 and RG8 stay on the CPU path until views can swizzle, whatever the device offers.
        EXPECT_EQ(host_format_supported(GX_TF_R8_PC), view_swizzle_available());
        EXPECT_EQ(host_format_supported(GX_TF_RG8_PC), view_swizzle_available());
        for (auto [code, format, data] : {std::tuple{GX_TF_RGBA8_PC, WGPUTextureFormat_RGBA8Unorm, ByteSpan(rgba)},
                                          std::tuple{GX_TF_BC1_PC, WGPUTextureFormat_BC1RGBAUnorm, ByteSpan(bc1)}}) {
            // BC1 needs a width of 4 to fill its one block; 2 x 2 texels of RGBA8 use the 16
            // bytes.
            ConvertedTexture t = convert_texture(code, code == GX_TF_BC1_PC ? 4 : 2, 2, 1, data);
            EXPECT_EQ(t.format, uint32_t(format)) << code;
            EXPECT_TRUE(t.data.empty()) << code; // uploaded byte for byte
        }
    }
    Features off(false, false);
    ConvertedTexture r = convert_texture(GX_TF_R8_PC, 2, 2, 1, r8);
    EXPECT_EQ(r.format, uint32_t(WGPUTextureFormat_RGBA8Unorm));
    // One channel is copied to all four, alpha included.
    EXPECT_EQ(texel_at(r, 2), (Rgba{30, 30, 30, 30}));
    ConvertedTexture rg = convert_texture(GX_TF_RG8_PC, 2, 2, 1, rg8);
    // Red becomes intensity and green alpha.
    EXPECT_EQ(texel_at(rg, 3), (Rgba{7, 7, 7, 8}));
    // RGBA8 needs no optional feature, so it stays a direct upload here too.
    EXPECT_TRUE(convert_texture(GX_TF_RGBA8_PC, 2, 2, 1, rgba).data.empty());
    ConvertedTexture b = convert_texture(GX_TF_BC1_PC, 4, 4, 1, bc1);
    ASSERT_EQ(b.format, uint32_t(WGPUTextureFormat_RGBA8Unorm));
    EXPECT_EQ(texel_at(b, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(texel_at(b, 2), (Rgba{0, 0, 255, 255})); // (c0 + c1) / 2
    EXPECT_EQ(texel_at(b, 3), (Rgba{0, 0, 0, 0}));     // BC1's c3 in 3-colour mode
    // Four-colour BC1 with the same 5/8 and 3/8 weights as CMPR.
    std::array<uint8_t, 16> twos{};
    twos.fill(2);
    auto four = fx::bc1_block(fx::rgb565(255, 0, 0), 0, twos);
    EXPECT_EQ(texel_at(convert_texture(GX_TF_BC1_PC, 4, 4, 1, four), 15), (Rgba{159, 0, 0, 255}));
}

TEST(TextureConvert, ArbitraryMipsDetectsLevelsThatAreNotDownsamples) {
    std::vector<uint8_t> level0(4 * 4 * 4);
    for (size_t i = 0; i < level0.size(); ++i) level0[i] = uint8_t(i * 13);
    std::vector<uint8_t> level1(2 * 2 * 4);
    // Making level 1 with the down-sampler gives a chain that must pass as ordinary.
    downsample_rgba8(level0.data(), 4, 4, level1.data(), 2, 2);
    std::vector<uint8_t> chain = level0;
    chain.insert(chain.end(), level1.begin(), level1.end());
    EXPECT_FALSE(has_arbitrary_mips(4, 4, 2, chain.data()));
    // Level 0 takes the first 64 bytes, so only level 1 turns white.
    std::fill(chain.begin() + 64, chain.end(), uint8_t(255));
    EXPECT_TRUE(has_arbitrary_mips(4, 4, 2, chain.data()));
    // One level leaves nothing to compare, whatever bytes follow it.
    EXPECT_FALSE(has_arbitrary_mips(4, 4, 1, chain.data()));
    // A 2048-wide chain has 12 levels: more than a fixed table of ten would hold.
    std::vector<uint8_t> wide(texel_count(2048, 1, 12) * 4, 128);
    EXPECT_FALSE(has_arbitrary_mips(2048, 1, 12, wide.data()));
    // Console textures decoded to RGBA8 carry the flag; colour-index ones through their palette.
    auto i8 = fx::tile_level(8, 4, 8, 4, 8, [](uint32_t, uint32_t) { return 0u; });
    auto i8b = fx::tile_level(4, 2, 8, 4, 8, [](uint32_t, uint32_t) { return 255u; });
    i8.insert(i8.end(), i8b.begin(), i8b.end());
    // Level 1 is white under a black level 0, the largest difference there can be.
    EXPECT_TRUE(convert_texture(GX_TF_I8, 8, 4, 2, i8).hasArbitraryMips);
}

// Conversions with the vector path switched on and off, and with its 256-bit kernels (where the
// CPU has them) switched off; restores the settings.
struct BothPaths {
    // Turns all three switches on instead of putting back saved values, so on is taken as the
    // normal state. It also runs when an assertion returns early, and some tests hold an object
    // for this alone.
    ~BothPaths() {
        set_simd_texture_decode(true);
        set_wide_texture_decode(true);
        set_widest_texture_decode(true);
    }
    template <class F>
    auto run(bool vector, F&& f) {
        // Changes only this switch and leaves it so; the wide switches keep their state.
        set_simd_texture_decode(vector);
        return f();
    }
    template <class F>
    auto run_narrow(F&& f) {
        // Leaves the widest switch alone, and turns wide back on so that a later run(true) has it.
        // The result is stored first, which is why f must return a value.
        set_simd_texture_decode(true);
        set_wide_texture_decode(false);
        auto result = f();
        set_wide_texture_decode(true);
        return result;
    }
};

// Copies the buffer into a vector so that whole results compare with ==.
std::vector<uint8_t> bytes_of(const ConvertedTexture& t) {
    return t.data.empty() ? std::vector<uint8_t>{} : std::vector<uint8_t>(t.data.data(), t.data.data() + t.data.size());
}

TEST(TextureConvert, VectorAndPerTexelPathsGiveTheSameBytesOnEveryFormat) {
    if (!simd_texture_decode_available()) GTEST_SKIP() << "no vector unit on this CPU";
    Features off(false, false); // R8, RG8 and BC1 decoded on the CPU
    const uint32_t kCodes[] = {GX_TF_I4, GX_TF_I8, GX_TF_IA4,   GX_TF_IA8,  GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8,
                               GX_TF_C4, GX_TF_C8, GX_TF_C14X2, GX_TF_CMPR, GX_TF_R8_PC,  GX_TF_RG8_PC, GX_TF_BC1_PC};
    // Whole tiles, partial tiles on either edge, single texels, chains that end in 1 x n.
    const struct {
        uint32_t w, h, mips;
    } kSizes[] = {{1, 1, 1},   {3, 5, 1},   {8, 8, 4},    {13, 9, 4},  {17, 33, 6},
                  {64, 64, 7}, {100, 6, 7}, {257, 31, 9}, {60, 12, 3}, {44, 4, 1}};
    BothPaths paths;
    for (uint32_t code : kCodes) {
        for (const auto& size : kSizes) {
            SCOPED_TRACE(testing::Message()
                         << "format " << code << " " << size.w << "x" << size.h << " mips " << size.mips);
            auto data = fx::noise_bytes(texture_source_size(code, size.w, size.h, size.mips), code * 131 + size.w);
            auto convert = [&] { return convert_texture(code, size.w, size.h, size.mips, data); };
            // These runs are compared only with each other, so an error common to all three would
            // pass; the reference test further down catches that.
            ConvertedTexture texel = paths.run(false, convert);
            ConvertedTexture vector = paths.run(true, convert);
            ConvertedTexture narrow = paths.run_narrow(convert);
            ASSERT_EQ(texel.mipCount, vector.mipCount);
            // The mip flag has to agree between the paths as well as the texels.
            ASSERT_EQ(texel.hasArbitraryMips, vector.hasArbitraryMips);
            ASSERT_EQ(bytes_of(texel), bytes_of(vector));
            ASSERT_EQ(bytes_of(texel), bytes_of(narrow));
        }
    }
    // Colour-index textures through palettes of every entry format, shorter and longer than the
    // index range (entries past the palette are transparent black).
    for (uint32_t code : {GX_TF_C4, GX_TF_C8, GX_TF_C14X2}) {
        for (uint32_t palette_format : {GX_TL_IA8, GX_TL_RGB565, GX_TL_RGB5A3}) {
            // 1 and 9 entries are fewer than the 16 indices of C4, 256 just covers C8, and 4096
            // still leaves most of the 16384 indices of C14X2 uncovered.
            for (uint32_t entries : {1u, 9u, 256u, 4096u}) {
                SCOPED_TRACE(testing::Message()
                             << "format " << code << " palette " << palette_format << " entries " << entries);
                auto data = fx::noise_bytes(texture_source_size(code, 37, 21, 3), code + entries);
                auto palette = fx::noise_bytes(palette_source_size(entries), entries);
                auto convert = [&] {
                    return convert_indexed_texture(code, 37, 21, 3, data, palette_format, entries, palette);
                };
                ConvertedTexture texel = paths.run(false, convert);
                ConvertedTexture vector = paths.run(true, convert);
                ASSERT_EQ(texel.hasArbitraryMips, vector.hasArbitraryMips);
                ASSERT_EQ(bytes_of(texel), bytes_of(vector));
            }
        }
    }
}

// The per-texel path, the 128-bit, 256-bit and 512-bit kernels, each where the CPU has it.
struct DecodePath {
    const char* name;
    // decode_paths sets these cumulatively: 256-bit has vector and wide on, 512-bit all three.
    bool vector, wide, widest;
    template <class F>
    auto run(F&& convert) const {
        // Sets all three switches, so nothing carries over from the last path, and leaves them as
        // set.
        set_simd_texture_decode(vector);
        set_wide_texture_decode(wide);
        set_widest_texture_decode(widest);
        return convert();
    }
};
std::vector<DecodePath> decode_paths() {
    std::vector<DecodePath> kinds = {{"per-texel", false, false, false}};
    // The switches go on before the questions below, so that a path turned off by an earlier run
    // is not taken as missing. They are still on at return.
    set_simd_texture_decode(true);
    set_wide_texture_decode(true);
    set_widest_texture_decode(true);
    if (simd_texture_decode_available()) kinds.push_back({"128-bit", true, false, false});
    if (wide_texture_decode_active()) kinds.push_back({"256-bit", true, true, false});
    if (widest_texture_decode_active()) kinds.push_back({"512-bit", true, true, true});
    return kinds;
}

// Every path against the kept per-texel reference on every format: whole and partial tiles on either edge,
// single texels, chains down to 1 x n, and colour-index textures through every palette format.
TEST(TextureConvert, EveryPathMatchesThePerTexelReferenceOnEveryFormat) {
    Features off(false, false); // R8, RG8 and BC1 decoded on the CPU
    // Held for its destructor, which turns the switches on again.
    BothPaths paths;
    const std::vector<DecodePath> kinds = decode_paths();
    const auto run = [&](const DecodePath& p, auto&& convert) { return p.run(convert); };
    const uint32_t kCodes[] = {GX_TF_I4, GX_TF_I8, GX_TF_IA4,   GX_TF_IA8,  GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8,
                               GX_TF_C4, GX_TF_C8, GX_TF_C14X2, GX_TF_CMPR, GX_TF_R8_PC,  GX_TF_RG8_PC, GX_TF_BC1_PC};
    const struct {
        uint32_t w, h, mips;
    } kSizes[] = {{1, 1, 1},   {2, 7, 3},   {3, 5, 1},   {8, 8, 4},   {13, 9, 4},   {17, 33, 6}, {31, 1, 5},
                  {36, 40, 6}, {64, 64, 7}, {100, 6, 7}, {129, 3, 8}, {257, 31, 9}, {60, 12, 3}, {44, 4, 1}};
    for (uint32_t code : kCodes) {
        for (const auto& size : kSizes) {
            // Converter and reference are given the same clamped count, so both cover the same
            // levels.
            const uint32_t n = clamp_mip_count(size.w, size.h, size.mips);
            auto data =
                fx::noise_bytes(texture_source_size(code, size.w, size.h, n), code * 7919 + size.w * 31 + size.h);
            // Decoded once per size and shared by the paths.
            const std::vector<uint8_t> expected = reference::decode(code, data.data(), size.w, size.h, n);
            // Two empty results would compare equal and prove nothing.
            ASSERT_FALSE(expected.empty());
            for (const DecodePath& p : kinds) {
                SCOPED_TRACE(testing::Message()
                             << p.name << " format " << code << " " << size.w << "x" << size.h << " mips " << n);
                ConvertedTexture t = run(p, [&] { return convert_texture(code, size.w, size.h, n, data); });
                ASSERT_EQ(t.mipCount, n);
                ASSERT_EQ(bytes_of(t), expected);
            }
        }
    }
    for (uint32_t code : {GX_TF_C4, GX_TF_C8, GX_TF_C14X2}) {
        for (uint32_t palette_format : {GX_TL_IA8, GX_TL_RGB565, GX_TL_RGB5A3}) {
            // 16, 256 and 16384 are the full index ranges of C4, C8 and C14X2; the other counts
            // fall between or below them.
            for (uint32_t entries : {1u, 9u, 16u, 256u, 300u, 16384u}) {
                auto data = fx::noise_bytes(texture_source_size(code, 37, 21, 3), code + entries + palette_format);
                auto palette = fx::noise_bytes(palette_source_size(entries), entries * 3 + palette_format);
                // The reference works in two steps, tiles to indices and then indices to colours,
                // while the converter does both in one call.
                const std::vector<uint8_t> expected = reference::resolve(
                    reference::decode(code, data.data(), 37, 21, 3), palette_format, palette.data(), entries);
                for (const DecodePath& p : kinds) {
                    SCOPED_TRACE(testing::Message() << p.name << " format " << code << " palette " << palette_format
                                                    << " entries " << entries);
                    ConvertedTexture t = run(p, [&] {
                        return convert_indexed_texture(code, 37, 21, 3, data, palette_format, entries, palette);
                    });
                    ASSERT_EQ(bytes_of(t), expected);
                }
            }
        }
    }
}

// The 16-bit formats whose kernels split each value into fields: a 256 x 256 texture holding
// every 16-bit value once, on every path, against the per-texel reference.
TEST(TextureConvert, EveryPathMatchesTheReferenceOnEverySixteenBitValue) {
    BothPaths paths;
    std::vector<uint8_t> data(uint64_t{65536} * 2);
    for (uint32_t v = 0; v < 65536; ++v) {
        // Big-endian, as the console stores it: 0x1234 puts 0x12 at the lower address.
        data[2 * v] = uint8_t(v >> 8);
        data[2 * v + 1] = uint8_t(v);
    }
    for (uint32_t code : {GX_TF_IA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_C14X2}) {
        // 256 is a multiple of the 4-texel tile side, so there is no padding and each value is one
        // texel.
        ASSERT_EQ(texture_source_size(code, 256, 256, 1), data.size());
        const std::vector<uint8_t> expected = reference::decode(code, data.data(), 256, 256, 1);
        for (const DecodePath& p : decode_paths()) {
            SCOPED_TRACE(testing::Message() << p.name << " format " << code);
            ConvertedTexture t = p.run([&] { return convert_texture(code, 256, 256, 1, data); });
            ASSERT_EQ(bytes_of(t), expected);
        }
    }
}

// I8 chains whose levels are the plain down-samples plus a constant d: every level's RMS
// difference is d, in percent d / 2.56, so the chain is arbitrary exactly when d > 38.4. Level 0
// stays within 0-200 so no level clips. On every path, through the conversion (which tests I8 on
// its source where the 256-bit or 512-bit kernels run) and through the source test called directly
// (texel by texel on sizes its kernels do not take); the texels stay the reference decoder's.
TEST(TextureConvert, I8MipTestDecidesAtTheThresholdOnEveryPath) {
    BothPaths paths;
    const struct {
        uint32_t w, h;
    } kSizes[] = {{64, 64}, {48, 24}, {32, 16}, {256, 8}, {16, 128}, {128, 48}, {37, 21}, {1, 32}, {128, 1}, {40, 12}};
    // 38 / 2.56 is 14.8 and 39 / 2.56 is 15.2, so the two lie on either side of the 15 percent
    // limit.
    const struct {
        int offset; // added to every level after the first; -1: levels of noise
        bool arbitrary;
    } kChains[] = {{0, false}, {38, false}, {39, true}, {-1, true}};
    for (const auto& size : kSizes) {
        const uint32_t n = max_mip_count(size.w, size.h);
        for (const auto& chain : kChains) {
            std::vector<uint8_t> level(uint64_t{size.w} * size.h);
            // The remainder keeps level 0 at 200 or below, so with 39 added the highest value is
            // 239.
            for (uint32_t y = 0; y < size.h; ++y)
                for (uint32_t x = 0; x < size.w; ++x) level[y * size.w + x] = uint8_t((x * 7 + y * 13) % 201);
            std::vector<uint8_t> data;
            uint32_t w = size.w, h = size.h;
            for (uint32_t i = 0; i < n; ++i) {
                const auto noise = fx::noise_bytes(level.size(), i + w);
                auto tiles = fx::tile_level(w, h, 8, 4, 8, [&](uint32_t x, uint32_t y) -> uint32_t {
                    if (i == 0) return level[y * w + x];
                    // level itself stays without the offset, so the offset does not add up from
                    // one level to the next.
                    return chain.offset < 0 ? noise[y * w + x] : level[y * w + x] + chain.offset;
                });
                data.insert(data.end(), tiles.begin(), tiles.end());
                // The next level's plain value: the rounded mean of each 2 x 2 block, edges repeated.
                const uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
                std::vector<uint8_t> next(uint64_t{nw} * nh);
                for (uint32_t y = 0; y < nh; ++y) {
                    for (uint32_t x = 0; x < nw; ++x) {
                        // The clamp matters where a side is 1: both columns or rows are then the
                        // same one. At odd widths the last column is left out: 37 gives 18 texels,
                        // the last made from columns 34 and 35.
                        const uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                        const uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                        // Adding 2 before dividing by 4 rounds to nearest: 1, 2, 2, 2 sum to 7 and
                        // give 2.
                        next[y * nw + x] = uint8_t(
                            (level[y0 * w + x0] + level[y0 * w + x1] + level[y1 * w + x0] + level[y1 * w + x1] + 2) /
                            4);
                    }
                }
                level.swap(next);
                w = nw;
                h = nh;
            }
            ASSERT_EQ(data.size(), texture_source_size(GX_TF_I8, size.w, size.h, n));
            const std::vector<uint8_t> texels = reference::decode(GX_TF_I8, data.data(), size.w, size.h, n);
            for (const DecodePath& p : decode_paths()) {
                SCOPED_TRACE(testing::Message()
                             << p.name << " " << size.w << "x" << size.h << " offset " << chain.offset);
                const ConvertedTexture t = p.run([&] { return convert_texture(GX_TF_I8, size.w, size.h, n, data); });
                EXPECT_EQ(t.hasArbitraryMips, chain.arbitrary);
                EXPECT_EQ(bytes_of(t), texels); // decoded by the test as it reads the levels
                // This call gets a bare pointer with no length, so data must hold all n levels.
                EXPECT_EQ(p.run([&] { return has_arbitrary_i8_mips(size.w, size.h, n, data.data()); }),
                          chain.arbitrary);
                // Asked to, the test decodes the whole chain whatever it finds.
                std::vector<uint8_t> decoded(texels.size(), 0xA5);
                EXPECT_EQ(p.run([&] { return has_arbitrary_i8_mips(size.w, size.h, n, data.data(), decoded.data()); }),
                          chain.arbitrary);
                // The 0xA5 filling lets bytes that were not written show up in this comparison.
                EXPECT_EQ(decoded, texels);
            }
        }
    }
}

TEST(TextureConvert, MipTestAndDownsampleAgreeOnBothPaths) {
    if (!simd_texture_decode_available()) GTEST_SKIP() << "no vector unit on this CPU";
    BothPaths paths;
    for (auto [w, h] :
         {std::pair{64u, 64u}, std::pair{37u, 21u}, std::pair{200u, 3u}, std::pair{1u, 9u}, std::pair{120u, 40u}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        uint32_t n = max_mip_count(w, h);
        // A chain of plain down-samples of smooth noise: not arbitrary on either path.
        std::vector<uint8_t> chain = fx::noise_bytes(uint64_t{w} * h * 4, w + h);
        uint32_t lw = w, lh = h;
        uint64_t at = 0;
        for (uint32_t i = 1; i < n; ++i) {
            uint32_t nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
            std::vector<uint8_t> texel(uint64_t{nw} * nh * 4), vector(texel.size()), narrow(texel.size());
            paths.run(false, [&] {
                // chain.data() is taken again on each pass because the insert below may move the
                // buffer.
                downsample_rgba8(chain.data() + at, lw, lh, texel.data(), nw, nh);
                return 0;
            });
            paths.run(true, [&] {
                downsample_rgba8(chain.data() + at, lw, lh, vector.data(), nw, nh);
                return 0;
            });
            // run_narrow stores what its argument returns, which cannot be void, hence the dummy
            // 0.
            paths.run_narrow([&] {
                downsample_rgba8(chain.data() + at, lw, lh, narrow.data(), nw, nh);
                return 0;
            });
            ASSERT_EQ(texel, vector) << "level " << i;
            ASSERT_EQ(texel, narrow) << "level " << i;
            // Moves to the start of the level appended next, which is the source of the following
            // pass.
            at += uint64_t{lw} * lh * 4;
            chain.insert(chain.end(), texel.begin(), texel.end());
            lw = nw;
            lh = nh;
        }
        for (bool vector : {false, true}) {
            EXPECT_FALSE(paths.run(vector, [&] { return has_arbitrary_mips(w, h, n, chain.data()); }));
        }
        // Levels replaced by other noise are arbitrary on both paths.
        auto other = fx::noise_bytes(chain.size() - uint64_t{w} * h * 4, 77);
        // Level 0 is left alone and all the levels after it are overwritten.
        std::copy(other.begin(), other.end(), chain.begin() + uint64_t{w} * h * 4);
        for (bool vector : {false, true}) {
            EXPECT_TRUE(paths.run(vector, [&] { return has_arbitrary_mips(w, h, n, chain.data()); }));
        }
        EXPECT_TRUE(paths.run_narrow([&] { return has_arbitrary_mips(w, h, n, chain.data()); }));
    }
}

TEST(TextureFormats, BlockGeometryNamesAndSizes) {
    struct Row {
        uint32_t format, bw, bh, bytes;
        bool compressed;
    } rows[] = {
        {WGPUTextureFormat_R8Unorm, 1, 1, 1, false},        {WGPUTextureFormat_R16Sint, 1, 1, 2, false},
        {WGPUTextureFormat_RG8Unorm, 1, 1, 2, false},       {WGPUTextureFormat_RGBA8Unorm, 1, 1, 4, false},
        {WGPUTextureFormat_Depth32Float, 1, 1, 4, false},   {WGPUTextureFormat_BC1RGBAUnorm, 4, 4, 8, true},
        {WGPUTextureFormat_BC7RGBAUnorm, 4, 4, 16, true},   {WGPUTextureFormat_ASTC4x4UnormSrgb, 4, 4, 16, true},
        {WGPUTextureFormat_ASTC10x6Unorm, 10, 6, 16, true}, {WGPUTextureFormat_ASTC12x12UnormSrgb, 12, 12, 16, true},
    };
    for (const Row& r : rows) {
        // The geometry is packed in one number that the four block functions take apart.
        uint32_t info = texture_format_info(r.format);
        EXPECT_EQ(block_width(info), r.bw) << texture_format_name(r.format);
        EXPECT_EQ(block_height(info), r.bh) << texture_format_name(r.format);
        EXPECT_EQ(block_bytes(info), r.bytes) << texture_format_name(r.format);
        EXPECT_EQ(block_compressed(info), r.compressed) << texture_format_name(r.format);
    }
    EXPECT_EQ(texture_format_name(WGPUTextureFormat_Undefined), "Undefined");
    EXPECT_EQ(texture_format_name(WGPUTextureFormat_RGBA8Unorm), "RGBA8Unorm");
    EXPECT_EQ(texture_format_name(WGPUTextureFormat_BC1RGBAUnorm), "BC1RGBAUnorm");
    EXPECT_EQ(texture_format_name(WGPUTextureFormat_ASTC12x12UnormSrgb), "ASTC12x12UnormSrgb");
    // An unknown value gives an empty name, not a fatal error.
    EXPECT_EQ(texture_format_name(0x1000), "");
    EXPECT_FALSE(texture_size_is_block_aligned(WGPUTextureFormat_BC1RGBAUnorm, 6, 8));
    EXPECT_TRUE(texture_size_is_block_aligned(WGPUTextureFormat_BC1RGBAUnorm, 8, 8));
    EXPECT_TRUE(texture_size_is_block_aligned(WGPUTextureFormat_RGBA8Unorm, 6, 8));
    // Zero counts as unaligned even where blocks are single texels.
    EXPECT_FALSE(texture_size_is_block_aligned(WGPUTextureFormat_RGBA8Unorm, 0, 8));
    EXPECT_EQ(texture_upload_size(WGPUTextureFormat_BC1RGBAUnorm, 6, 6, 1), 32u);
    // 8 x 8 is four blocks; 4 x 4, 2 x 2 and 1 x 1 each take one whole block of 8 bytes.
    EXPECT_EQ(texture_upload_size(WGPUTextureFormat_BC1RGBAUnorm, 8, 8, 4), 32u + 8 + 8 + 8);
    Features off(false, false);
    EXPECT_EQ(host_texture_format(GX_TF_C8), uint32_t(WGPUTextureFormat_R16Sint));
    // With BC turned off above, BC1 falls back to decoded RGBA8.
    EXPECT_EQ(host_texture_format(GX_TF_BC1_PC), uint32_t(WGPUTextureFormat_RGBA8Unorm));
    EXPECT_EQ(host_texture_format(GX_TF_CMPR), uint32_t(WGPUTextureFormat_RGBA8Unorm));
    EXPECT_TRUE(host_format_supported(GX_TF_RGBA8_PC));
    EXPECT_FALSE(host_format_supported(GX_TF_I8));
}

using TextureConvertDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others. Each statement runs in a
// child process and the expected text is a regular expression matched on its error output, hence
// the escaped brackets.
TEST(TextureConvertDeathTest, BrokenInvariantsAreFatal) {
    std::vector<uint8_t> bytes(64);
    // 7 lies between the codes of RGBA8 and C4 and names no format; below, 6 is a texture format,
    // RGBA8, but not a palette one.
    EXPECT_DEATH(convert_texture(7, 4, 4, 1, bytes), "convert_texture: unknown texture format 7");
    EXPECT_DEATH(convert_tlut(6, 4, bytes), "convert_tlut: unsupported tlut format 6");
    EXPECT_DEATH(tlut_texture_format(3), "tlut_texture_format: unsupported tlut format GXTlutFmt\\(3\\)");
    // A format that WebGPU has and the message can name, yet without geometry here.
    EXPECT_DEATH(texture_format_info(WGPUTextureFormat_RGBA16Float), "unimplemented texture format RGBA16Float");
}

} // namespace
} // namespace vantor::gfx
