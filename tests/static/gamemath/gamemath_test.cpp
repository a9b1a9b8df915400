/*
 * Pins the game's number routines to exact results: a seeded random sequence, 16-bit angles where
 * 0x4000 is a quarter turn, and matrices packed into 16.16 fixed point and back. The random
 * generator keeps its state between calls, so a case that expects given values seeds it first. The
 * remaining cases pass their inputs directly and concentrate on wrap-around, saturation and lost
 * fractions.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "static/gamemath/gamemath.h"

namespace {

TEST(GameMath, RandomSequence) {
    random_set_seed(1);
    EXPECT_EQ(random_u32(), 1015568748u);
    EXPECT_EQ(random_u32(), 1586005467u);
    // Seeding again replays the first draw: 1015568748 / 2^32 is about 0.236455.
    random_set_seed(1);
    EXPECT_FLOAT_EQ(random_float01(), 0.23645544f);
    for (int i = 0; i < 10000; ++i) {
        EXPECT_LT(random_float01(), 1.0f);
        EXPECT_LT(random_float_centered(), 0.5f);
    }
}

TEST(GameMath, SineAndArctangentTables) {
    const std::pair<int, int> sines[] = {{0, 0},           {0x4000, 32767}, {0x8000, 0},
                                         {0xC000, -32767}, {0x2000, 23187}, {0x3FFF, 32767}};
    for (auto [a, v] : sines) EXPECT_EQ(angle_sin_s16(static_cast<int16_t>(a)), v) << a;
    EXPECT_EQ(angle_cos_s16(0), 32767);
    const struct {
        float x, y;
        uint16_t angle;
    } atans[] = {{1, 0, 0},      {0, 1, 0x4000},   {-1, 0, 0x8000}, {0, -1, 0xC000},
                 {1, 1, 0x2000}, {-1, -1, 0xA000}, {0, 0, 0}};
    for (auto c : atans) EXPECT_EQ(angle_atan2_s16(c.x, c.y), c.angle) << c.x << "," << c.y;
    EXPECT_EQ(angle_sin_radians(1.5707964f), 1.0f);
}

// A half turn in 16-bit units is 32768: it wraps to -32768 instead of being undefined.
TEST(GameMath, AngleConversionGoesThroughInt32) {
    EXPECT_EQ(angle_from_units(32768.0f), -32768);
    EXPECT_EQ(angle_from_units(-32768.0f), -32768);
    EXPECT_EQ(angle_from_units(65536.0f + 5.0f), 5);
    EXPECT_EQ(angle_from_units(1e30f), 0);
    Matrix4f flip = {{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; // half turn about z
    RotAngles r{};
    mtx_to_angles_zyx(&flip, &r, 0);
    EXPECT_EQ(r.z, -32768); // atan2(0, -1) = pi
}

TEST(GameMath, FixedPointMatrices) {
    Matrix4f identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Q64Mtx q;
    mtxf_to_fixed(&identity, &q);
    uint32_t words[16];
    std::memcpy(words, q.bytes, 64);
    for (int j = 0; j < 16; ++j) {
        // The integer halves of all sixteen elements fill words 0 to 7, two to a word with the
        // earlier in the high half, and the fractions follow. Element [1][1] is thus the low half
        // of word 2.
        const uint32_t expected = (j == 0 || j == 5) ? 0x00010000u : (j == 2 || j == 7) ? 1u : 0u;
        EXPECT_EQ(words[j], expected) << j;
    }
    Matrix4f m = identity;
    m.m[1][2] = -0.5f;
    // This is 0.75 of the smallest step, 1/65536, and comes back as 0: the conversion truncates
    // and does not round.
    m.m[3][0] = 1.5f / 131072.0f;
    m.m[3][1] = 1e9f; // outside the range: saturated, not undefined
    mtxf_to_fixed(&m, &q);
    Matrix4f back;
    mtx_fixed_to_float(&q, &back);
    EXPECT_EQ(back.m[1][2], -0.5f);
    EXPECT_EQ(back.m[3][0], 0.0f);
    EXPECT_GT(back.m[3][1], 32767.0f);
}

} // namespace
