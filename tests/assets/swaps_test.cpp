// The byte-order conversions as one table, and the palette conversion to RGB5A3.
#include "assets/asset_read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each byte holds its position counted from 1, so an expected row reads directly as the order in
// which the source bytes end up. Values would wrap past 255; the longest row here is 20.
Bytes counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i + 1);
    return b;
}

TEST(AssetSwaps, EveryKindOverWholeUnitsOnly) {
    struct Case {
        const char* name;
        uint32_t kind;
        size_t length;
        Bytes expected; // from counting(length)
    };
    // Only whole units are converted. For example, kind 2 works on 16-byte records: at length 20
    // the first 12 bytes are swapped in pairs, bytes 13 to 16 are kept, and the 4 left over stay
    // as they were.
    const Case cases[] = {
        {"none", 0, 5, {1, 2, 3, 4, 5}},
        {"16-bit, odd length: last byte kept", 1, 5, {2, 1, 4, 3, 5}},
        {"16-bit, one byte", 1, 1, {1}},
        {"32-bit", 3, 8, {4, 3, 2, 1, 8, 7, 6, 5}},
        {"32-bit, partial tail kept", 3, 6, {4, 3, 2, 1, 5, 6}},
        {"vertex record: six words swapped, colour bytes kept",
         2,
         16,
         {2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 13, 14, 15, 16}},
        {"vertex records with a partial tail", 2, 20, {2,  1,  4,  3,  6,  5,  8,  7,  10, 9,
                                                       12, 11, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"vertex, shorter than a record", 2, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"kind 4 does nothing", 4, 4, {1, 2, 3, 4}},
        {"length 0", 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = counting(c.length);
        // It also keeps the buffer non-empty in the length 0 case, so data() still points at a
        // real byte.
        b.push_back(0xEE); // one byte past the length: never touched
        asset_swap(b.data(), static_cast<uint32_t>(c.length), c.kind);
        Bytes expected = c.expected;
        expected.push_back(0xEE);
        EXPECT_EQ(b, expected);
    }
}

TEST(AssetSwaps, PaletteTexelsToRgb5a3) {
    struct Case {
        uint16_t in, out;
    };
    // The lowest input bit is alpha. When set, the five-bit channels are kept under a set top bit:
    // 0x07C1 has green 31, giving 0x8000 | 31 << 5 = 0x83E0. When clear, each channel loses its
    // lowest bit: 0x003E has blue 31, giving 15, or 0x000F.
    const Case cases[] = {
        {0xF801, 0xFC00},                                     // opaque red
        {0xF800, 0x0F00},                                     // transparent red: top four bits of each channel, alpha 0
        {0x0001, 0x8000}, {0x0000, 0x0000}, {0x07C1, 0x83E0}, // opaque green
        {0x003E, 0x000F},                                     // transparent blue
        {0xFFFF, 0xFFFF}, {0xFFFE, 0x0FFF},
    };
    std::vector<uint16_t> texels;
    for (const Case& c : cases) texels.push_back(c.in);
    texels.push_back(0x1234); // past the count
    // The count comes from the table, not the vector, which leaves the extra texel outside the
    // range.
    texels_rgba5551_to_rgb5a3(texels.data(), static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(texels[i], cases[i].out) << std::hex << cases[i].in;
    EXPECT_EQ(texels.back(), 0x1234);

    // A zero or negative count must convert nothing. Both texels would change if touched, to
    // 0xFC00 and 0x0F00 as in the table.
    for (int32_t count : {0, -1, INT32_MIN}) {
        uint16_t t[2] = {0xF801, 0xF800};
        texels_rgba5551_to_rgb5a3(t, count);
        EXPECT_EQ(t[0], 0xF801);
        EXPECT_EQ(t[1], 0xF800);
    }
}

} // namespace
