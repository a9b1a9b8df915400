// Textures: texel conversion into GX layout, texture memory loads, tiles, wraps, palettes,
// texture matrices, the converted-texture cache and texture rectangles.
#include "gfxemu_test_support.h"

#include <cstring>

#include "static/libbrakon/gfxemu/textures.h"

using namespace orv::test::gfxemu;
namespace gxd = orv::test::gxd;

namespace {

class GfxEmuTexture : public GfxEmuTest {
protected:
    void SetUp() override {
        gfxemu_clear_texture_cache();
        gfxemu_reset_palette_staging();
        GfxEmuTest::SetUp();
    }
};

constexpr uint8_t kRgba = 0, kCi = 2, kIa = 3, kI = 4;
constexpr uint8_t k4b = 0, k8b = 1, k16b = 2, k32b = 3;

GfxCommand image(uint8_t format, uint8_t size, uint32_t width, const void* data, bool native = false,
                 uint32_t height = 4) {
    return cmd(0xFD,
               uint32_t{format} << 21 | uint32_t{size} << 19 | (native ? 1u << 18 : 0) | ((height - 4) / 4) << 10 |
                   (width - 1),
               0, data);
}
GfxCommand set_tile(int tile, uint8_t format, uint8_t size, uint32_t line, uint32_t tmem, uint32_t flags = 0) {
    return cmd(0xF5, uint32_t{format} << 21 | uint32_t{size} << 19 | line << 9 | tmem,
               static_cast<uint32_t>(tile) << 24 | flags);
}
GfxCommand load_block(int tile, uint32_t texels, uint32_t dxt) {
    return cmd(0xF3, 0, static_cast<uint32_t>(tile) << 24 | (texels - 1) << 12 | dxt);
}
GfxCommand tile_size(int tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) { // 10.2
    return cmd(0xF2, uls << 12 | ult, static_cast<uint32_t>(tile) << 24 | lrs << 12 | lrt);
}
GfxCommand texture_on(int tile, uint32_t scale_s = 0x8000, uint32_t scale_t = 0x8000) {
    return cmd(0xD7, static_cast<uint32_t>(tile) << 8 | 1, scale_s << 16 | scale_t);
}

// A 16-bit RGBA texture of width x height block-loaded into tile 0 with its tile size.
std::vector<GfxCommand> rgba16(const void* data, uint32_t width, uint32_t height, uint32_t flags = 0,
                               uint32_t size_width = 0) {
    if (size_width == 0) size_width = width;
    return {image(kRgba, k16b, width, data),
            set_tile(7, kRgba, k16b, 0, 0),
            load_block(7, width * height, 0),
            set_tile(0, kRgba, k16b, width / 4, 0, flags),
            tile_size(0, 0, 0, (size_width - 1) << 2, (height - 1) << 2),
            texture_on(0)};
}

std::vector<uint8_t> convert(GfxEmuTextureRegion r, const std::vector<uint8_t>& src) {
    r.source = reinterpret_cast<uintptr_t>(src.data());
    std::vector<uint8_t> out(gfxemu_converted_size(r.width, r.height, r.size), 0xEE);
    gfxemu_convert_texels(r, out.data());
    return out;
}

TEST(GfxEmuTextureFormats, GxFormatTable) {
    const uint8_t expected[8][4] = {{0xE, 0, 0x5, 0x6}, {0, 0, 0, 0},        {0x8, 0x9, 0xA, 0},    {0, 0x2, 0x3, 0},
                                    {0x0, 0x1, 0x4, 0}, {0xE, 0x27, 0x5, 0}, {0, 0x11, 0x13, 0x16}, {0, 0, 0, 0}};
    for (int f = 0; f < 8; ++f)
        for (int z = 0; z < 4; ++z) EXPECT_EQ(gfxemu_gx_texture_format[f][z], expected[f][z]) << f << " " << z;
    EXPECT_EQ(gfxemu_converted_size(16, 8, k4b), 64u);
    EXPECT_EQ(gfxemu_converted_size(5, 3, k16b), 64u) << "8 x 4 after rounding to 4 x 4 blocks";
    EXPECT_FLOAT_EQ(gfxemu_shift_factor(0), 1.0f);
    EXPECT_FLOAT_EQ(gfxemu_shift_factor(10), 1024.0f);
    EXPECT_FLOAT_EQ(gfxemu_shift_factor(11), 1.0f / 32);
    EXPECT_FLOAT_EQ(gfxemu_shift_factor(15), 0.5f);
}

TEST(GfxEmuTextureFormats, ConversionsOfSmallTiles) {
    // 16 x 8 4-bit texels: two 8 x 8 blocks, each row 4 bytes; the left block first.
    std::vector<uint8_t> i4(64);
    for (size_t i = 0; i < i4.size(); ++i) i4[i] = static_cast<uint8_t>(i);
    auto out = convert({0, 16, kI, k4b, 16, 8, 0}, i4);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8), (std::vector<uint8_t>{0, 1, 2, 3, 8, 9, 10, 11}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 32, out.begin() + 40),
              (std::vector<uint8_t>{4, 5, 6, 7, 12, 13, 14, 15}));

    // IA 8-bit: nibbles swapped; I 8-bit copied.
    std::vector<uint8_t> ia8(32);
    for (size_t i = 0; i < ia8.size(); ++i) ia8[i] = static_cast<uint8_t>(0x10 * (i & 15) + 1);
    EXPECT_EQ(convert({0, 8, kIa, k8b, 8, 4, 0}, ia8)[2], 0x12);
    EXPECT_EQ(convert({0, 8, kI, k8b, 8, 4, 0}, ia8)[2], 0x21);

    // RGBA 16-bit (big-endian 5-5-5-1) to RGB5A3, a 4 x 1 row in a 4 x 4 block.
    const std::vector<uint8_t> rgba{0xF8, 0x01, 0xF8, 0x00, 0x00, 0x01, 0x00, 0x00};
    out = convert({0, 4, kRgba, k16b, 4, 1, 0}, rgba);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
              (std::vector<uint8_t>{0xFC, 0x00, 0x0F, 0x00, 0x80, 0x00, 0x00, 0x00}));
    EXPECT_EQ(out[8], 0) << "rows outside the region are zero";

    // IA 16-bit: the bytes of each texel swapped.
    out = convert({0, 4, kIa, k16b, 4, 1, 0}, {0xAB, 0xCD, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8), (std::vector<uint8_t>{0xCD, 0xAB, 2, 1, 4, 3, 6, 5}));

    // Odd-row swizzle with an 8-byte stride: row 1 reads its two 32-bit halves swapped.
    std::vector<uint8_t> rows(32);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i);
    out = convert({0, 8, kI, k8b, 8, 2, 8}, rows);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.begin() + 16),
              (std::vector<uint8_t>{12, 13, 14, 15, 8, 9, 10, 11}));
    EXPECT_EQ(out[0], 0) << "even rows are read as they are";

    // No defined conversion: the block is zeroed, not left with old bytes.
    for (auto [format, size] : {std::pair{kI, k16b}, std::pair{kCi, k16b}, std::pair{kRgba, k32b}})
        for (uint8_t b : convert({0, 4, format, size, 4, 4, 0}, std::vector<uint8_t>(64, 0x77)))
            ASSERT_EQ(b, 0) << int(format) << " " << int(size);
    EXPECT_EQ(verbose_output([&] {
                  convert({0, 4, kRgba, k32b, 4, 4, 0}, std::vector<uint8_t>(64));
              }),
              "G_IM_SIZ_32bはサポートしてません");
}

TEST(GfxEmuTextureFormats, HowFarAConversionReadsPastItsSource) {
    struct Case {
        const char* what;
        GfxEmuTextureRegion region;
        uint64_t reach;
    };
    const Case cases[] = {
        {"one 16-bit row of 4 texels", {0, 4, kRgba, k16b, 4, 1, 0}, 8},
        {"64 texels of rows 32 long: the last row starts at 96 texels", {0, 32, kRgba, k16b, 64, 4, 0}, 320},
        {"3 4-bit texels take 2 bytes", {0, 3, kI, k4b, 3, 1, 0}, 2},
        {"8-bit 8 x 2: the odd row's swapped halves stay inside it", {0, 8, kI, k8b, 8, 2, 8}, 16},
        {"8-bit 4 x 2 in rows of 8: the odd row reads its word's second half", {0, 8, kI, k8b, 4, 2, 8}, 16},
        {"8-bit 4 x 2 in rows of 8 without the swizzle", {0, 8, kI, k8b, 4, 2, 0}, 12},
        {"an empty region reads nothing", {0, 8, kI, k8b, 0, 2, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(gfxemu_region_reach(c.region), c.reach) << c.what;
}

TEST_F(GfxEmuTexture, LoadTileAndLoadBlockEntries) {
    alignas(32) static uint8_t data[4096];
    // Load tile: image 32 texels wide, 16-bit; corner (2, 3) starts at ((2 + 3 x 32) << 2) / 2 = 196.
    run({image(kRgba, k16b, 32, data), set_tile(7, kRgba, k16b, 8, 0x100),
         cmd(0xF4, 2 << 14 | 3 << 2, 7u << 24 | 9 << 14 | 6 << 2)});
    const GfxEmuTmemEntry& e = s->texture.tmem[0x40];
    EXPECT_EQ(e.source, reinterpret_cast<uintptr_t>(data) + 196);
    EXPECT_EQ(e.load_w0 >> 24, 0xF4u);
    EXPECT_EQ(e.image_w0 & 0x3FF, 31u);

    // Load block of 128 16-bit texels: 8 entries of 32 bytes.
    run({set_tile(7, kRgba, k16b, 0, 0x20), load_block(7, 128, 0)});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s->texture.tmem[8 + i].source, reinterpret_cast<uintptr_t>(data) + 32 * i) << i;
    EXPECT_EQ(s->texture.tmem[16].source, 0u);

    // A block reaching past entry 127 stops there with an error.
    EXPECT_EQ(run({set_tile(7, kRgba, k16b, 0, 0x1F0), load_block(7, 128, 0)}), 1);
    EXPECT_EQ(s->texture.tmem[127].source, reinterpret_cast<uintptr_t>(data) + 96);
    EXPECT_EQ(s->texture.tmem[0].source, 0u) << "no wrap to the first entry";

    // A native image leaves texture memory as it was.
    SetUp();
    run({image(kRgba, k16b, 32, data, true), set_tile(7, kRgba, k16b, 0, 0), load_block(7, 128, 0),
         cmd(0xF4, 0, 7u << 24)});
    for (const GfxEmuTmemEntry& t : s->texture.tmem) EXPECT_EQ(t.source, 0u);
}

// A tile load from (2, 2) to (0, 0) of a 16-bit image two texels wide: its width and height would
// wrap to 65,535 texels and its conversion to 8 GiB. It loads nothing, and the tile drawn from its
// line of texture memory binds nothing.
TEST_F(GfxEmuTexture, ATileLoadWhoseCornersAreReversedLoadsNothing) {
    static std::vector<uint8_t> data(1 << 20);
    draw({image(kRgba, k16b, 2, data.data()), set_tile(7, kRgba, k16b, 1, 0), cmd(0xF4, 2 << 14 | 2 << 2, 7u << 24),
          set_tile(0, kRgba, k16b, 1, 0), tile_size(0, 0, 0, 1 << 2, 1 << 2), texture_on(0)});
    EXPECT_EQ(s->texture.tmem[0].source, 0u);
    EXPECT_EQ(s->texture.tiles[0].info.width, 0u);
    EXPECT_EQ(gfxemu_texture_cache.used, 0u);
    EXPECT_GT(s->error_count, 0);
    // Reversed along one axis only, the same.
    for (const uint32_t lower_right : {2u << 14, 2u << 2}) {
        run({image(kRgba, k16b, 2, data.data()), set_tile(7, kRgba, k16b, 1, 0),
             cmd(0xF4, 2 << 14 | 2 << 2, 7u << 24 | lower_right)});
        EXPECT_EQ(s->texture.tmem[0].source, 0u) << lower_right;
    }
}

// The converted size is worked out in 64 bits and checked before anything is written: a region of
// 65,535 x 65,535 16-bit texels (8 GiB) does not fit, and nothing is converted.
TEST_F(GfxEmuTexture, AConversionLargerThanTheArenaWritesNothing) {
    static const uint8_t texel[2] = {};
    EXPECT_EQ(gfxemu_converted_size(65535, 65535, k16b), uint64_t{1} << 33);
    const GfxEmuTextureRegion huge{reinterpret_cast<uintptr_t>(texel), 2, kRgba, k16b, 65535, 65535, 0};
    EXPECT_EQ(gfxemu_convert_texture(huge), nullptr);
    EXPECT_EQ(gfxemu_texture_cache.used, 0u);
    EXPECT_EQ(gfxemu_texture_cache.count, 0);
    EXPECT_TRUE(gfxemu_texture_cache.overflow);
}

TEST_F(GfxEmuTexture, TileSizeForms) {
    // Corners (4, 8) and (35, 23) in 10.2.
    run({tile_size(2, 4 << 2, 8 << 2, 35 << 2, 23 << 2)});
    const GfxEmuTileSize& z = s->texture.sizes[2];
    EXPECT_EQ(z.uls, 64);
    EXPECT_EQ(z.ult, 128);
    EXPECT_EQ(z.width_m1, 31);
    EXPECT_EQ(z.height_m1, 15);
    EXPECT_EQ(z.direct, 0);
    EXPECT_EQ(s->dirty.tile_size[2], 1);
    // The stored form: s 1.5 (24 in 10.4) and width 20, t 2 (32) and height 12.
    run({cmd(0xF2, 24 << 10 | 19, 0x80000000u | 3u << 24 | 32 << 10 | 11)});
    const GfxEmuTileSize& d = s->texture.sizes[3];
    EXPECT_EQ(d.uls, 24);
    EXPECT_EQ(d.width_m1, 19);
    EXPECT_EQ(d.ult, 32);
    EXPECT_EQ(d.height_m1, 11);
    EXPECT_EQ(d.direct, 1);
}

TEST_F(GfxEmuTexture, WrapTable) {
    alignas(32) static uint8_t data[64 * 4 * 2];
    constexpr uint32_t kClampS = 1 << 9, kMirrorS = 1 << 8;
    struct Case {
        const char* what;
        uint32_t width, flags, size_width, wrap;
    };
    const Case cases[] = {
        {"repeat", 32, 0, 32, 1},
        {"mirror", 32, kMirrorS, 32, 2},
        {"clamp", 32, kClampS, 32, 0},
        {"clamp and mirror within a wider tile size", 32, kClampS | kMirrorS, 64, 2},
        {"clamp and mirror at the tile size", 32, kClampS | kMirrorS, 32, 0},
        {"48 texels clamp", 48, 0, 48, 0},
        {"48 texels mirrored clamp too", 48, kMirrorS, 48, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        const gxd::Shadow& g = draw(rgba16(data, c.width, 4, c.flags, c.size_width));
        EXPECT_EQ(s->error_count, 0) << c.what;
        EXPECT_EQ(g.texture[0].width, c.width) << c.what;
        EXPECT_EQ(g.texture[0].height, 4u) << c.what;
        EXPECT_EQ(g.texture[0].format, 0x5u) << c.what;
        EXPECT_EQ(g.texture[0].mode0 & 3, c.wrap) << c.what;
        EXPECT_EQ(g.texture[0].flags & gxd::kTexturePointSampled, gxd::kTexturePointSampled) << c.what;
    }
}

TEST_F(GfxEmuTexture, NativeTile) {
    alignas(32) static uint8_t data[16 * 8 / 2];
    // CI4, 16 x 8, native; wrap s mirror (2), wrap t repeat (1), palette 5, shifts 1 and 2.
    const gxd::Shadow& g = draw({image(kCi, k4b, 16, data, true, 8),
                                 cmd(0xD2, 0 << 16 | 1 << 10 | 2 << 8 | 5 << 12 | 1 << 4 | 2), texture_on(0)});
    EXPECT_EQ(g.texture[0].data, data);
    EXPECT_EQ(g.texture[0].width, 16u);
    EXPECT_EQ(g.texture[0].height, 8u);
    EXPECT_EQ(g.texture[0].format, 0x8u);
    EXPECT_EQ(g.texture[0].mode0, 2u | 1u << 2);
    EXPECT_EQ(g.texture[0].tlut, 5u);
    EXPECT_EQ(g.texture[0].flags & gxd::kTextureIndexed, gxd::kTextureIndexed);
    EXPECT_EQ(s->texture.sizes[0].width_m1, 15);
    EXPECT_EQ(s->texture.sizes[0].height_m1, 7);
    EXPECT_EQ(s->texture.sizes[0].direct, 1);
}

TEST_F(GfxEmuTexture, Palettes) {
    // The direct form: host-order entries byte-swapped into staging, one object of that count.
    static uint16_t direct[20];
    for (int i = 0; i < 20; ++i) direct[i] = static_cast<uint16_t>(0x8000 | i << 8 | i);
    run({cmd(0xF0, 2u << 22 | 4u << 16 | 20, 0, direct)});
    const GXPaletteObject& p = gxd::recording().shadow.palette[4];
    EXPECT_EQ(p.entry_count, 20);
    EXPECT_EQ(p.format, 2u);
    const auto* staged = static_cast<const uint8_t*>(p.data);
    EXPECT_EQ(staged[2], 0x81);
    EXPECT_EQ(staged[3], 0x01);
    // The same unchanged palette is not loaded again; a changed one at once.
    clear_log();
    run({cmd(0xF0, 2u << 22 | 4u << 16 | 20, 0, direct)});
    EXPECT_EQ(gxd::count_calls("gx_load_palette_object"), 0u);
    direct[19] = 0x1234; // the first entry is unchanged
    run({cmd(0xF0, 2u << 22 | 4u << 16 | 20, 0, direct)});
    EXPECT_EQ(gxd::count_calls("gx_load_palette_object"), 1u);
    // The object it replaces is released, so that its id is handed out again.
    EXPECT_EQ(gxd::count_calls("gx_release_palette_object"), 1u);
    staged = static_cast<const uint8_t*>(gxd::recording().shadow.palette[4].data);
    EXPECT_EQ(staged[38], 0x12);

    // 256 big-endian 5-5-5-1 entries at slot 0 fill slots 0-15 in RGB5A3.
    alignas(32) static uint8_t big[512];
    for (int i = 0; i < 256; ++i) {
        big[2 * i] = 0xF8;
        big[2 * i + 1] = static_cast<uint8_t>(i & 1);
    }
    SetUp();
    clear_log();
    run({image(kRgba, k16b, 1, big), set_tile(7, kRgba, k4b, 0, 0x100), cmd(0xF0, 0, 7u << 24 | 255u << 14)});
    EXPECT_EQ(gxd::count_calls("gx_load_palette_object"), 16u);
    for (int slot = 0; slot < 16; ++slot) {
        const GXPaletteObject& q = gxd::recording().shadow.palette[slot];
        ASSERT_EQ(q.entry_count, 16) << slot;
        const auto* e = static_cast<const uint8_t*>(q.data);
        EXPECT_EQ(e[0] << 8 | e[1], 0x0F00) << "translucent red";
        EXPECT_EQ(e[2] << 8 | e[3], 0xFC00) << "opaque red";
    }
    // A 16-entry palette over slot 3 (either form), then the 256-entry one again at slot 0:
    // slot 3 gets its red entries back.
    alignas(32) static uint8_t blue[32];
    for (int i = 0; i < 16; ++i) {
        blue[2 * i] = 0x00;
        blue[2 * i + 1] = 0x3F; // opaque blue, 0x801F in RGB5A3
    }
    static uint16_t direct_blue[16];
    for (uint16_t& e : direct_blue) e = 0x801F;
    const std::vector<GfxCommand> over_slot_3[] = {
        {image(kRgba, k16b, 1, blue), set_tile(6, kRgba, k4b, 0, 0x30), cmd(0xF0, 0, 6u << 24 | 15u << 14)},
        {cmd(0xF0, 2u << 22 | 3u << 16 | 16, 0, direct_blue)},
    };
    for (const std::vector<GfxCommand>& over : over_slot_3) {
        run(over);
        const auto* e = static_cast<const uint8_t*>(gxd::recording().shadow.palette[3].data);
        ASSERT_EQ(e[2] << 8 | e[3], 0x801F);
        clear_log();
        run({image(kRgba, k16b, 1, big), set_tile(7, kRgba, k4b, 0, 0x100), cmd(0xF0, 0, 7u << 24 | 255u << 14)});
        EXPECT_EQ(gxd::count_calls("gx_load_palette_object"), 16u);
        EXPECT_EQ(gxd::count_calls("gx_release_palette_object"), 16u);
        e = static_cast<const uint8_t*>(gxd::recording().shadow.palette[3].data);
        EXPECT_EQ(e[2] << 8 | e[3], 0xFC00) << "slot 3 reloaded";
    }
    // 32 entries from slot 15 would pass the last slot: the second group is dropped.
    SetUp();
    clear_log();
    EXPECT_EQ(run({image(kRgba, k16b, 1, big), set_tile(7, kRgba, k4b, 0, 0xF0), cmd(0xF0, 0, 7u << 24 | 31u << 14)}),
              1);
    EXPECT_EQ(gxd::count_calls("gx_load_palette_object"), 1u);

    // A palette that does not fit what is left of the staging area is not loaded.
    SetUp();
    clear_log();
    ASSERT_NE(gfxemu_palette_staging_take(kGfxPaletteStagingSize - 32), nullptr);
    EXPECT_EQ(run({cmd(0xF0, 2u << 22 | 20, 0, direct)}), 1);
    EXPECT_EQ(gxd::count_calls("gx_load_palette_object"), 0u);
    gfxemu_reset_palette_staging();
    EXPECT_EQ(gfxemu_palette_staging_used, 0u);

    // The frame end empties the staging area and clears the resolution counter.
    ASSERT_NE(gfxemu_palette_staging_take(64), nullptr);
    gfxemu_resolution_count = 7;
    gfxemu_reset_frame_counter();
    EXPECT_EQ(gfxemu_palette_staging_used, 0u);
    EXPECT_EQ(gfxemu_resolution_count, 0u);
}

TEST_F(GfxEmuTexture, CacheIsKeyedByRegionAndFormat) {
    alignas(32) static uint8_t data[64 * 8 * 2];
    const gxd::Shadow& a = draw(rgba16(data, 32, 4));
    const void* first = a.texture[0].data;
    // The same source as 64 x 8: converted anew (sharing would read past the smaller copy).
    GfxEmuTest::SetUp();
    const gxd::Shadow& b = draw(rgba16(data, 64, 8));
    EXPECT_NE(b.texture[0].data, first);
    // The same region again shares the first conversion.
    GfxEmuTest::SetUp();
    EXPECT_EQ(draw(rgba16(data, 32, 4)).texture[0].data, first);
    EXPECT_EQ(gfxemu_texture_cache.count, 2);
    // Changed in place: the old conversion stands until the cache is cleared.
    data[0] = 0xFF;
    GfxEmuTest::SetUp();
    const auto* stale = static_cast<const uint8_t*>(draw(rgba16(data, 32, 4)).texture[0].data);
    EXPECT_EQ(stale[0], 0x00);
    gfxemu_clear_texture_cache();
    GfxEmuTest::SetUp();
    const auto* fresh = static_cast<const uint8_t*>(draw(rgba16(data, 32, 4)).texture[0].data);
    EXPECT_EQ(fresh[0], 0x0F) << "0xFF00, alpha clear: red 0xF, green 0xE, blue 0 gives 0x0FE0";
    EXPECT_EQ(fresh[1], 0xE0);
}

TEST_F(GfxEmuTexture, ArenaOverflow) {
    alignas(32) static uint8_t data[32 * 4 * 2];
    gfxemu_texture_cache.used = kGfxTextureArenaSize - 32;
    std::string out = verbose_output([&] { draw(rgba16(data, 32, 4)); });
    EXPECT_EQ(out, "TEXTURE OVER!!\n");
    EXPECT_EQ(s->error_count, 1);
    EXPECT_TRUE(gfxemu_texture_cache.overflow);
    // The next frame starts with an empty cache.
    gfxemu_begin_frame();
    EXPECT_EQ(gfxemu_texture_cache.used, 0u);
    EXPECT_FALSE(gfxemu_texture_cache.overflow);
}

TEST_F(GfxEmuTexture, TextureMatricesWorkedByHand) {
    alignas(32) static uint8_t data[32 * 4 * 2];
    // 32 x 4 texels, scale 0x8000 gives 2^21 / 2^15 = 64; the tile size starts at s 4 (10.2: 16).
    auto list = rgba16(data, 32, 4);
    list[4] = tile_size(0, 4 << 2, 0, 35 << 2, 3 << 2);
    const gxd::Shadow& g = draw(list);
    // s: start 4 x 64 = 256, end 32 x 64 + 256 = 2304; t: start 0, end 4 x 64 = 256.
    const auto& m = g.texture_matrix[0];
    EXPECT_FLOAT_EQ(m[0][0], 1.0f / 2048);
    EXPECT_FLOAT_EQ(m[0][3], -0.125f);
    EXPECT_FLOAT_EQ(m[1][1], 1.0f / 256);
    EXPECT_FLOAT_EQ(m[1][3], 0.0f);
    EXPECT_EQ(g.tex_gen[0].matrix, 30u);
    EXPECT_EQ(g.tex_gen[0].source, 4u);

    // A shift of 15 (x 1/2) on s halves its range.
    SetUp();
    list = rgba16(data, 32, 4);
    list[3] = set_tile(0, kRgba, k16b, 8, 0, 15);
    EXPECT_FLOAT_EQ(draw(list).texture_matrix[0][0][0], 1.0f / 1024);

    // A degenerate range prints its message and maps over a unit range.
    SetUp();
    run(rgba16(data, 32, 4));
    s->texture_scale_s = 0.0f;
    clear_log();
    const std::string out = verbose_output([&] { draw({}); });
    EXPECT_EQ(
        out.rfind("\033[41;37muls =    0.000 lrs =    0.000 uls0 = 0 x32 =    0.000 texobj[0].wd = 32\n\033[m", 0), 0u)
        << out;
    EXPECT_FLOAT_EQ(primitives().back().state.texture_matrix[0][0][0], 1.0f);
}

TEST_F(GfxEmuTexture, TexgenMatrixWorkedByHand) {
    alignas(32) static uint8_t data[32 * 4 * 2];
    // Lookat x (0.5, 0, 0) and y (0, -0.5, 0) as signed bytes / 128; tile 32 x 4 at (0, 0), shifts
    // 0, scales 64. s row: 1/32 x 64/64 x 0.5 x lookat x, offset 1/32 x 0.5 = 1/64; t row with 1/4.
    s->lookat_x[0] = 64;
    s->lookat_y[1] = -64;
    auto list = rgba16(data, 32, 4);
    list.insert(list.begin(), geometry(0, G_TEXTURE_GEN));
    const gxd::Shadow& g = draw(list);
    const auto& m = g.texture_matrix[0];
    EXPECT_FLOAT_EQ(m[0][0], 1.0f / 128);
    EXPECT_FLOAT_EQ(m[0][1], 0.0f);
    EXPECT_FLOAT_EQ(m[0][3], 1.0f / 64);
    EXPECT_FLOAT_EQ(m[1][1], -1.0f / 16);
    EXPECT_FLOAT_EQ(m[1][3], 0.125f);
    EXPECT_FLOAT_EQ(m[2][2], 0.0f);
    EXPECT_FLOAT_EQ(m[2][3], 1.0f);
    EXPECT_EQ(g.tex_gen[0].type, 0u) << "3 x 4";
    EXPECT_EQ(g.tex_gen[0].source, 1u) << "the vertex normal";
    EXPECT_EQ(g.tex_gen[0].matrix, 30u);
}

TEST_F(GfxEmuTexture, ScaleChangeActsOnlyWithTile0Or1) {
    alignas(32) static uint8_t data[32 * 4 * 2];
    const float before = draw(rgba16(data, 32, 4)).texture_matrix[0][0][0];
    EXPECT_FLOAT_EQ(before, 1.0f / 2048);
    // Scale 0x4000 (128) alone: the matrix stays.
    EXPECT_FLOAT_EQ(draw({texture_on(0, 0x4000)}).texture_matrix[0][0][0], before);
    // Writing tile 0 again rebuilds it with the new scale.
    EXPECT_FLOAT_EQ(draw({set_tile(0, kRgba, k16b, 8, 0)}).texture_matrix[0][0][0], 1.0f / 4096);
}

TEST_F(GfxEmuTexture, TextureRectangle) {
    alignas(32) static uint8_t data[32 * 4 * 2];
    auto list = rgba16(data, 32, 4);
    // Rectangle (64, 48)-(96, 52) in 10.2, s 2.0 and t 1.0 (S10.5), ds/dx 1 and dt/dy 0.5 (S5.10).
    list.push_back(cmd(0xE4, (96 << 2) << 12 | (52 << 2), (64 << 2) << 12 | (48 << 2)));
    list.push_back(cmd(0xE1, 0, 64u << 16 | 32));
    list.push_back(cmd(0xF1, 0, 1024u << 16 | 512));
    run(list);
    ASSERT_EQ(primitives().size(), 1u);
    const gxd::Primitive& p = primitives()[0];
    EXPECT_EQ(p.type, 0x80);
    ASSERT_EQ(p.vertices.size(), 4u);
    // x' = x / 320 - 1, y' = 1 - y / 240.
    EXPECT_FLOAT_EQ(p.vertices[0].position[0], 64 * 0.003125f - 1);
    EXPECT_FLOAT_EQ(p.vertices[0].position[1], 48 * -0.004166667f + 1);
    EXPECT_FLOAT_EQ(p.vertices[2].position[0], 96 * 0.003125f - 1);
    EXPECT_FLOAT_EQ(p.vertices[2].position[1], 52 * -0.004166667f + 1);
    // s from 2 to 2 + 32 = 34 over 32 texels; t from 1 to 1 + 0.5 x 4 = 3 over 4.
    EXPECT_FLOAT_EQ(p.vertices[0].tex[0], 2.0f / 32);
    EXPECT_FLOAT_EQ(p.vertices[1].tex[0], 34.0f / 32);
    EXPECT_FLOAT_EQ(p.vertices[0].tex[1], 0.25f);
    EXPECT_FLOAT_EQ(p.vertices[3].tex[1], 0.75f);
    EXPECT_EQ(p.state.cull_mode, 0u);
    EXPECT_EQ(p.state.tev[0].map, 0u);
    EXPECT_EQ(p.state.tev[1].map, 1u);
    EXPECT_EQ(p.state.texture[0].width, 32u);
}

} // namespace
