/*
 * Checks how texture keys are written as text and file names, read back, and computed from texture
 * objects in memory. The first tests cover the name grammar and its number fields. The later ones
 * build byte patterns with known contents, point texture objects and palette slots at them, and
 * compare the resulting keys with XXH64 values worked out here over the exact byte ranges
 * expected. Palette slots are part of the global GX register state, so the test that fills one
 * resets that state at its end.
 */
#include "console/texture/texture_names.h"

#include "console/gx/register_state.h"
#include "console/texture/texture_object_keys.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdio>
#include <vector>

using namespace vantor::texture;

namespace {

struct NameCase {
    const char* name;
    bool accepted;
    // Compared only when the name is accepted; refused names leave it empty.
    TextureKey key;
};

TEST(TextureNames, FileNameGrammar) {
    const uint64_t h = 0x0123456789abcdefull, t = 0xfedcba9876543210ull;
    // The fields are size, an optional `m`, the texture hash, an optional palette hash and the
    // format. A `$` stands for a wildcard, and the wildcards are ordinary hash values: sixteen `f`
    // digits read as any texture, and the same ending in `e` in the palette field as any palette.
    // The extension may be in any case, but the `tex1` prefix and the `x` of the size must be
    // lower case. A size of 4294967296 is refused because it does not fit 32 bits.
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
        // An assertion rather than an expectation, since the next line reads the key and must not
        // run without one.
        ASSERT_EQ(key.has_value(), c.accepted);
        if (c.accepted) EXPECT_EQ(*key, c.key);
    }
}

TEST(TextureNames, KeyTextAndDumpNameRoundTrip) {
    EXPECT_EQ(key_text({any_tex_hash, 0, 8, 8, 14, false}), "8x8 tex=$ fmt=14");
    EXPECT_EQ(key_text({0xab, any_tlut_hash, 16, 4, 9, true}), "16x4 tex=00000000000000ab tlut=$ fmt=9");
    EXPECT_EQ(key_text({0xab, 0x1, 16, 4, 9, true}), "16x4 tex=00000000000000ab tlut=0000000000000001 fmt=9");

    // Keys without a palette have palette hash 0, because their names have no field to carry
    // another value. The third key does write its zero hash: dropping the field would lose the
    // palette flag on the way back.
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
    // The extra parentheses keep the commas of the pair from splitting the macro's arguments.
    EXPECT_EQ(parse_size("12x34"), (std::pair<uint32_t, uint32_t>{12, 34}));
    EXPECT_FALSE(parse_size("12X34"));
    EXPECT_FALSE(parse_size("x34"));
    EXPECT_FALSE(parse_size("12x"));
    // Only digits are taken, so a sign is refused, as is a missing number on either side of the
    // `x`. Zero and the largest 32-bit value are both fine.
    EXPECT_FALSE(parse_size("+1x2"));
    EXPECT_EQ(parse_size("4294967295x0"), (std::pair<uint32_t, uint32_t>{0xFFFFFFFFu, 0}));
    // Hash digits may mix cases but take no `0x` prefix, and an empty field is no hash rather than
    // 0.
    EXPECT_EQ(parse_hex_hash("Ff"), 0xFFu);
    EXPECT_FALSE(parse_hex_hash(""));
    EXPECT_FALSE(parse_hex_hash("0x1"));
}

// The hash covers the palette from the lowest to the highest index used, at two bytes per entry,
// including entries in between that no texel uses.
TEST(TextureNames, PaletteRangeHashCoversUsedEntries) {
    std::vector<uint8_t> palette(64);
    // Multiplying by an odd number gives all 64 bytes different values, so a range hashed at the
    // wrong offset shows up.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 7 + 1);

    std::vector<uint8_t> zeros(32, 0x00); // an 8x8 format-8 tile of index 0
    EXPECT_EQ(palette_range_hash(8, zeros, palette), XXH64(palette.data(), 2, 0));

    // Each byte holds two 4-bit indices, here 5 and 5.
    std::vector<uint8_t> texels(32, 0x55);
    texels[3] = 0x3C; // indices 12 and 3 in one byte
    texels[9] = 0x33;
    // The lowest index is 3 and the highest 12, so ten entries are hashed: 20 bytes from offset 6.
    EXPECT_EQ(palette_range_hash(8, texels, palette), XXH64(palette.data() + 6, 20, 0));

    // Entries outside the used range do not change the hash; entries inside do.
    auto before = palette_range_hash(8, texels, palette);
    // Bytes 0 and 40 belong to entries 0 and 20, both outside 3..12. Byte 10, changed further
    // down, belongs to entry 5 inside it.
    palette[0] ^= 1;
    palette[40] ^= 1;
    EXPECT_EQ(palette_range_hash(8, texels, palette), before);
    palette[10] ^= 1;
    EXPECT_NE(palette_range_hash(8, texels, palette), before);

    // One index per byte, from 5 to 9: five entries, 10 bytes from offset 10. Entry 8 is not used
    // but is hashed with the rest.
    std::vector<uint8_t> c8 = {5, 9, 7, 6};
    EXPECT_EQ(palette_range_hash(9, c8, palette), XXH64(palette.data() + 10, 10, 0));
    // Indices are big-endian 16-bit values of which the low 14 bits count. 2 and 4 are used, so
    // entries 2..4 are hashed: 6 bytes from offset 4.
    std::vector<uint8_t> c14 = {0xC0, 0x02, 0x00, 0x04, 0x01}; // 0xC002 -> index 2; the odd byte is ignored
    EXPECT_EQ(palette_range_hash(10, c14, palette), XXH64(palette.data() + 4, 6, 0));

    // Indices past the palette, a format without palette, no texels or no palette: none.
    std::vector<uint8_t> far(4, 40);
    // The palette's 64 bytes hold 32 entries, so index 40 lies beyond it. The answer is no hash,
    // not a hash of the part that exists.
    EXPECT_FALSE(palette_range_hash(9, far, palette));
    EXPECT_FALSE(palette_range_hash(5, c8, palette));
    EXPECT_FALSE(palette_range_hash(9, {}, palette));
    EXPECT_FALSE(palette_range_hash(9, c8, {}));
}

std::vector<uint8_t> pattern(size_t n, uint8_t step) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * step + 5);
    return v;
}

// The object keeps a bare address, so the vector must outlive it and must not be resized
// meanwhile.
uint64_t address_of(const std::vector<uint8_t>& v) { return reinterpret_cast<uint64_t>(v.data()); }

vantor::gx::TextureMap texture_object(uint64_t data, uint32_t width, uint32_t height, uint32_t format) {
    vantor::gx::TextureMap map;
    map.data = data;
    map.width = width;
    map.height = height;
    map.format = format;
    return map;
}

// Packs width - 1 into bits 0 to 9, height - 1 into bits 10 to 19 and the format from bit 20 up.
// For 8 x 4 in format 14 that is 7 | 3 << 10 | 14 << 20 = 0xE00C07.
uint32_t image_word(uint32_t width, uint32_t height, uint32_t format) {
    return (width - 1) | ((height - 1) << 10) | (format << 20);
}

struct ObjectCase {
    const char* what;
    vantor::gx::TextureMap object;
    uint32_t width, height, format;
    bool has_palette;
    size_t hashed; // base-level bytes; 0 = no texture hash
};

TEST(TextureNames, RuntimeKeyOfTextureObjects) {
    static const std::vector<uint8_t> data = pattern(1024, 13);
    const uint64_t at = address_of(data);
    auto from_word = [&](uint32_t word) {
        // Zero sizes and a format of all ones leave the fields unset, so the key has to take its
        // values from the image word.
        auto map = texture_object(at, 0, 0, 0xFFFFFFFF);
        map.image0 = word;
        return map;
    };
    auto fields_over_word = texture_object(at, 4, 4, 6);
    fields_over_word.image0 = image_word(8, 4, 14);
    auto mipmapped = texture_object(at, 8, 8, 70);
    mipmapped.flags = 1;
    mipmapped.mode1 = (3 * 16) << 8; // four levels
    // The size fields are zero and the image word is not set here. All ones there would unpack to
    // 1024 x 1024, but count as no size, so no texels are hashed.
    auto no_size = texture_object(at, 0, 0, 5);
    // Each byte count is tiles across times tiles down times bytes per tile. I4 at 9 x 3 has 8 x 8
    // tiles, so it needs 2 x 1 of them at 32 bytes each, 64 in all. The mipmapped case counts 256
    // bytes, level 0 alone.
    const ObjectCase cases[] = {
        {"RGB565 8x8 from the fields", texture_object(at, 8, 8, 4), 8, 8, 4, false, 2 * 2 * 32},
        {"CMPR 8x4 from the image word", from_word(image_word(8, 4, 14)), 8, 4, 14, false, 32},
        {"C14X2 4x4 from the image word", from_word(image_word(4, 4, 10)), 4, 4, 10, true, 32},
        {"fields win over the image word", fields_over_word, 4, 4, 6, false, 64},
        {"I4 9x3: partial tiles round up", texture_object(at, 9, 3, 0), 9, 3, 0, false, 2 * 1 * 32},
        {"BC1 6x6", texture_object(at, 6, 6, 78), 6, 6, 78, false, 2 * 2 * 8},
        {"RGBA8_PC mipmapped: base level only", mipmapped, 8, 8, 70, false, 8 * 8 * 4},
        {"C4 8x8", texture_object(at, 8, 8, 8), 8, 8, 8, true, 32},
        {"image word of all ones: no size", no_size, 0, 0, 5, false, 0},
        {"IA8 8x8", texture_object(at, 8, 8, 3), 8, 8, 3, false, 2 * 2 * 32},
        {"address 0xffff counts as no data", texture_object(0xFFFF, 8, 8, 4), 8, 8, 4, false, 0},
        {"null address", texture_object(0, 8, 8, 9), 8, 8, 9, true, 0},
        {"Z8 16x8: a copy format, 8x4 tiles", texture_object(at, 16, 8, 17), 16, 8, 17, false, 2 * 2 * 32},
        {"Z24X8 4x4: 64-byte tiles", texture_object(at, 4, 4, 22), 4, 4, 22, false, 64},
        {"R4 16x8: 8x8 tiles", texture_object(at, 16, 8, 32), 16, 8, 32, false, 2 * 32},
        {"Z16L 5x4: partial tiles round up", texture_object(at, 5, 4, 60), 5, 4, 60, false, 2 * 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Palette formats set the flag even though no palette is loaded, so their expected palette
        // hash stays 0.
        const TextureKey expected{
            c.hashed ? XXH64(data.data(), c.hashed, 0) : 0, 0, c.width, c.height, c.format, c.has_palette};
        EXPECT_EQ(make_runtime_key(c.object), expected);
        EXPECT_EQ(runtime_key(c.object), expected) << "no palette is loaded";
        // For the two cases without a usable address, the 0 in the table means no hash was made
        // and says nothing about the size of the level.
        if (c.object.data > 0xFFFF) {
            EXPECT_EQ(base_level_size(c.object), c.hashed);
        }
    }
}

TEST(TextureNames, PaletteHashOfTextureObjects) {
    // C8 8x4, one tile: indices 5 to 9 used, so entries 5..9 (10 bytes at 10) are hashed.
    static std::vector<uint8_t> texels(64, 5); // the second half is read only as RGB565
    texels[7] = 9;
    texels[20] = 6;
    static const std::vector<uint8_t> palette = pattern(64, 7);
    // The texture hash covers the 32 bytes of the single 8 x 4 tile; the palette hash covers
    // entries 5 to 9.
    const uint64_t tex = XXH64(texels.data(), 32, 0), used = XXH64(palette.data() + 10, 10, 0);
    auto map = texture_object(address_of(texels), 8, 4, 9);
    map.tlut = 2;
    const TextureKey bare{tex, 0, 8, 4, 9, true};
    TextureKey with = bare;
    with.palette_hash = used;

    EXPECT_EQ(make_runtime_key(map), bare);
    EXPECT_FALSE(loaded_palette(map)) << "nothing loaded under name 2";
    EXPECT_EQ(runtime_key(map), bare);

    // A reference into the global state, so every later change to the slot is seen by the next
    // call without loading anything again.
    auto& slot = vantor::gx::register_state().tluts[2];
    slot.data = address_of(palette);
    // 32 entries of two bytes are the whole 64-byte pattern.
    slot.entry_count = 32;
    EXPECT_EQ(loaded_palette_hash(map), used);
    EXPECT_EQ(runtime_key(map), with);
    EXPECT_EQ(make_runtime_key(map), bare) << "never reads the palette";
    char name[96];
    // Both hashes are padded to sixteen digits. The casts match the `ll` format, as `uint64_t` is
    // a plain `long` on some platforms.
    std::snprintf(name, sizeof name, "tex1_8x4_%016llx_%016llx_9.dds", (unsigned long long)tex,
                  (unsigned long long)used);
    EXPECT_EQ(dump_file_name_for_texture(map), name);

    slot.entry_count = 9; // 18 bytes: index 9 lies past the palette
    EXPECT_FALSE(loaded_palette_hash(map));
    // With no palette hash to be had, the key falls back to palette hash 0 but keeps its texture
    // hash and palette flag.
    EXPECT_EQ(runtime_key(map), bare);
    slot.entry_count = 32;

    auto other_name = map;
    // Slot 2 is still loaded, so an empty result shows that the object's own palette name is what
    // picks the slot.
    other_name.tlut = 20;
    EXPECT_FALSE(loaded_palette(other_name));
    EXPECT_EQ(runtime_key(other_name), bare);
    auto direct = texture_object(address_of(texels), 8, 4, 4); // same bytes, not a palette format
    direct.tlut = 2;
    EXPECT_FALSE(loaded_palette(direct));
    // At 8 x 4, RGB565 takes two 4 x 4 tiles of 32 bytes, so all 64 bytes are hashed and the
    // loaded palette is ignored.
    EXPECT_EQ(runtime_key(direct), (TextureKey{XXH64(texels.data(), 64, 0), 0, 8, 4, 4, false}));

    // A palette given by the caller takes the place of the loaded one.
    slot.entry_count = 0;
    // The slot was just emptied, so the hash can only come from the palette passed in. Ten entries
    // are just enough for index 9; with nine the key goes back to palette hash 0.
    EXPECT_EQ(runtime_key_with_palette(map, {address_of(palette), 10}), with); // exactly entries 0..9
    EXPECT_EQ(runtime_key_with_palette(map, {address_of(palette), 9}), bare);
    EXPECT_EQ(runtime_key_with_palette(map, {0, 32}), bare) << "a palette without data";
    EXPECT_EQ(runtime_key_with_palette(direct, {address_of(palette), 32}).palette_hash, 0u);
    // The slot points into this test's palette, and other tests expect no palette to be loaded.
    vantor::gx::reset_register_state();
}

} // namespace
