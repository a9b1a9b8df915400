#include "console/texture/texture_names.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <vector>

using namespace vantor::texture;

namespace {

struct NameCase {
    const char* name;
    bool accepted;
    TextureKey key;
};

TEST(TextureNames, FileNameGrammar) {
    const uint64_t h = 0x0123456789abcdefull, t = 0xfedcba9876543210ull;
    const NameCase cases[] = {
        {"tex1_64x32_0123456789abcdef_5.dds", true, {h, 0, 64, 32, 5, false}},
        {"tex1_32x32_m_0123456789abcdef_fedcba9876543210_9.png", true, {h, t, 32, 32, 9, true}},
        {"tex1_128x128_$_14.dds", true, {any_tex_hash, 0, 128, 128, 14, false}},
        {"tex1_16x16_0123456789abcdef_$_8.dds", true, {h, any_tlut_hash, 16, 16, 8, true}},
        {"tex1_64x64_0123456789abcdef_6_arb.dds", true, {h, 0, 64, 64, 6, false}},
        {"tex1_64x64_0123456789ABCDEF_5.DDS", true, {h, 0, 64, 64, 5, false}},
        {"tex1_64x64_$_$_9.dds", true, {any_tex_hash, any_tlut_hash, 64, 64, 9, true}},
        {"tex1_64x64_ffffffffffffffff_5.Png", true, {any_tex_hash, 0, 64, 64, 5, false}},
        {"tex1_64x64_1_fffffffffffffffe_9.dds", true, {1, any_tlut_hash, 64, 64, 9, true}},
        {"tex1_0x0_0123456789abcdef_5.dds", true, {h, 0, 0, 0, 5, false}},
        // Seventeen digits: only the last sixteen count.
        {"tex1_8x8_10123456789abcdef_5.dds", true, {h, 0, 8, 8, 5, false}},
        // With "arb" and two fields the format field is the hash field itself.
        {"tex1_8x8_12_arb.dds", true, {0x12, 0, 8, 8, 12, false}},
        {"TEX1_64x64_0123456789abcdef_5.dds", false, {}},
        {"tex1_64X64_0123456789abcdef_5.dds", false, {}},
        {"tex1_64x64_0123456789abcdef_5.dds.png", false, {}},
        {"tex1_64x64_0123456789abcdef_5_mip1.dds", false, {}},
        {"tex1_64x64_0123456789abcdef_5.txt", false, {}},
        {"tex1_64x64_0123456789abcdef_5", false, {}},
        {"tex1_64x64_0123456789abcdef_fedcba9876543210_5_arb.dds", false, {}},
        {"tex1_64x64__5.dds", false, {}},
        {"tex1_64x64_0123456789abcdeg_5.dds", false, {}},
        {"tex1_64x64_0123456789abcdef_-5.dds", false, {}},
        {"tex1_4294967296x1_0123456789abcdef_5.dds", false, {}},
        {"tex1_1x1_a_b_c_d_5.dds", false, {}},
        {"tex1_64x64_5.dds", false, {}},
        {"tex1_64x64_m_5.dds", false, {}},
        {"readme.png", false, {}},
        {"", false, {}},
        {".dds", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto key = parse_file_name(c.name);
        ASSERT_EQ(key.has_value(), c.accepted);
        if (c.accepted) EXPECT_EQ(*key, c.key);
    }
}

TEST(TextureNames, KeyTextAndDumpNameRoundTrip) {
    EXPECT_EQ(key_text({any_tex_hash, 0, 8, 8, 14, false}), "8x8 tex=$ fmt=14");
    EXPECT_EQ(key_text({0xab, any_tlut_hash, 16, 4, 9, true}), "16x4 tex=00000000000000ab tlut=$ fmt=9");
    EXPECT_EQ(key_text({0xab, 0x1, 16, 4, 9, true}), "16x4 tex=00000000000000ab tlut=0000000000000001 fmt=9");

    const TextureKey keys[] = {{0x0123456789abcdefull, 0, 64, 32, 5, false},
                               {0xdeadbeefull, 0xfeedull, 32, 16, 9, true},
                               {0x1, 0, 8, 8, 10, true}}; // palette hash not computed: sixteen zeros
    EXPECT_EQ(dump_file_name(keys[0]), "tex1_64x32_0123456789abcdef_5.dds");
    EXPECT_EQ(dump_file_name(keys[2]), "tex1_8x8_0000000000000001_0000000000000000_10.dds");
    for (const auto& key : keys) {
        auto back = parse_file_name(dump_file_name(key));
        ASSERT_TRUE(back.has_value()) << dump_file_name(key);
        EXPECT_EQ(*back, key);
    }
}

TEST(TextureNames, SizeAndHashFields) {
    EXPECT_EQ(parse_size("12x34"), (std::pair<uint32_t, uint32_t>{12, 34}));
    EXPECT_FALSE(parse_size("12X34"));
    EXPECT_FALSE(parse_size("x34"));
    EXPECT_FALSE(parse_size("12x"));
    EXPECT_FALSE(parse_size("+1x2"));
    EXPECT_EQ(parse_size("4294967295x0"), (std::pair<uint32_t, uint32_t>{0xFFFFFFFFu, 0}));
    EXPECT_EQ(parse_hex_hash("Ff"), 0xFFu);
    EXPECT_FALSE(parse_hex_hash(""));
    EXPECT_FALSE(parse_hex_hash("0x1"));
}

TEST(TextureNames, PaletteRangeHashCoversUsedEntries) {
    std::vector<uint8_t> palette(64);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 7 + 1);

    std::vector<uint8_t> zeros(32, 0x00); // an 8x8 format-8 tile of index 0
    EXPECT_EQ(palette_range_hash(8, zeros, palette), XXH64(palette.data(), 2, 0));

    std::vector<uint8_t> texels(32, 0x55);
    texels[3] = 0x3C; // indices 12 and 3 in one byte
    texels[9] = 0x33;
    EXPECT_EQ(palette_range_hash(8, texels, palette), XXH64(palette.data() + 6, 20, 0));

    // Entries outside the used range do not change the hash; entries inside do.
    auto before = palette_range_hash(8, texels, palette);
    palette[0] ^= 1;
    palette[40] ^= 1;
    EXPECT_EQ(palette_range_hash(8, texels, palette), before);
    palette[10] ^= 1;
    EXPECT_NE(palette_range_hash(8, texels, palette), before);

    std::vector<uint8_t> c8 = {5, 9, 7, 6};
    EXPECT_EQ(palette_range_hash(9, c8, palette), XXH64(palette.data() + 10, 10, 0));
    std::vector<uint8_t> c14 = {0xC0, 0x02, 0x00, 0x04, 0x01}; // 0xC002 -> index 2; the odd byte is ignored
    EXPECT_EQ(palette_range_hash(10, c14, palette), XXH64(palette.data() + 4, 6, 0));

    // Indices past the palette, a format without palette, no texels or no palette: none.
    std::vector<uint8_t> far(4, 40);
    EXPECT_FALSE(palette_range_hash(9, far, palette));
    EXPECT_FALSE(palette_range_hash(5, c8, palette));
    EXPECT_FALSE(palette_range_hash(9, {}, palette));
    EXPECT_FALSE(palette_range_hash(9, c8, {}));
}

} // namespace
