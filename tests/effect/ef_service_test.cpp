// The effect service table's small routines by hand, and the matrix commands of its slots.
#include "support/game/effect_harness.h"

#include "effect/ef_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orv::game_test::EffectShell;
using orv::game_test::ScriptedRandom;

// The arguments are the frame, the start and end frames, then the from and to values; outside the
// range the result is held at the nearer end.
TEST(EffectService, LerpByFrame) {
    EffectShell fx;
    auto lerp = fx.service()->lerp_by_frame;
    // An empty range must not reach the division by its length, so the from value wins even at
    // frame 50, where a normal range would already give 9.
    EXPECT_FLOAT_EQ(lerp(50, 10, 10, 3.0f, 9.0f), 3.0f) << "start equal to end: from, also past the end";
    EXPECT_FLOAT_EQ(lerp(5, 10, 20, 3.0f, 9.0f), 3.0f);
    EXPECT_FLOAT_EQ(lerp(25, 10, 20, 3.0f, 9.0f), 9.0f);
    // Halfway: (15 - 10) / (20 - 10) is 0.5, and 3 + 0.5 * 6 is 6.
    EXPECT_FLOAT_EQ(lerp(15, 10, 20, 3.0f, 9.0f), 6.0f);
    EXPECT_FLOAT_EQ(lerp_by_time(12.5f, 10.0f, 20.0f, 0.0f, 100.0f), 25.0f);
}

TEST(EffectService, KeyColoursCountInTwoFrameUnits) {
    EffectShell fx;
    EffectColourKey keys[9]{};
    // Start 5 and end 10 are key times of two frames each, so the channel rises from frame 10 to
    // frame 20.
    keys[0] = {5, 10, 1, 0.0f, 255.0f};
    keys[1] = {5, 10, 0, 40.0f, 255.0f};
    uint8_t out[9];
    // Frame 15 is halfway, 127.5, and comes out as 127: the fraction is cut off, not rounded.
    // Before 10 and after 20 the ends are held.
    const std::pair<int16_t, uint8_t> frames[] = {{0, 0}, {10, 0}, {15, 127}, {20, 255}, {30, 255}};
    for (auto [frame, expected] : frames) {
        fx.service()->key_colours(out, keys, frame);
        EXPECT_EQ(out[0], expected) << frame;
        EXPECT_EQ(out[1], 40) << "a channel not animated keeps its from";
    }
}

TEST(EffectService, RandomDirection) {
    EffectShell fx;
    Vec3f v{9, 9, 9};
    // With both spreads at 0 the vector points straight up at the full length and the returned
    // angle is 0; the old contents of v are overwritten.
    EXPECT_EQ(fx.service()->random_direction(&v, 3.0f, 0.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 3.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    ScriptedRandom random;
    // 0.75 of a 40-degree spread about the centre: +10 degrees about z, and 0.5: none about x.
    random.queue({0.75f, 0.5f});
    // The first draw gives (0.75 - 0.5) * 40 = 10 degrees, and 10 / 360 * 65536 is 1820.4, cut to
    // 1820. The second draw sits at the centre of its spread, so z stays 0.
    const int16_t angle = fx.service()->random_direction(&v, 3.0f, 40.0f, 20.0f);
    EXPECT_EQ(angle, 1820) << "10 degrees in 16-bit units";
    EXPECT_NEAR(std::hypot(v.x, v.y), 3.0f, 1e-4f);
    // The absolute value leaves the side of the lean open. The tolerance is wider than for the
    // length because the sine comes from a table with finite steps.
    EXPECT_NEAR(std::fabs(v.x), 3.0f * std::sin(10.0f * 3.14159265f / 180.0f), 5e-3f) << "through the angle table";
    EXPECT_FLOAT_EQ(v.z, 0.0f);
}

TEST(EffectService, RotateXz) {
    EffectShell fx;
    Vec3f v{1.0f, 2.0f, 0.0f};
    // A positive quarter turn about the vertical takes +x to -z and leaves the height alone, which
    // fixes the sign of the rotation.
    fx.service()->rotate_xz(&v, 3.14159265f / 2.0f);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_NEAR(v.z, -1.0f, 1e-4f);
}

TEST(EffectService, FadeByDistance) {
    EffectShell fx;
    // Red 50, green 100, blue 200.
    const uint32_t colour = 0x00C86432u;
    uint8_t out[4];
    struct Case {
        float x;
        uint8_t r, g, b;
    };
    // The fade runs from full at distance 0 to black at 400. At 200 half is left: 50, 100, 200
    // become 25, 50, 100. At 500 it is held at 0 and must not go negative. Alpha stays 255
    // throughout, as the fade works on the colour.
    for (const Case& c : {Case{200.0f, 25, 50, 100}, Case{0.0f, 50, 100, 200}, Case{500.0f, 0, 0, 0}}) {
        const Vec3f at{c.x, 0.0f, 0.0f};
        fx.service()->fade_by_distance(out, colour, &at, fx.play(), 1.0f, 0.0f, 400.0f);
        EXPECT_EQ(out[0], c.r) << c.x;
        EXPECT_EQ(out[1], c.g) << c.x;
        EXPECT_EQ(out[2], c.b) << c.x;
        EXPECT_EQ(out[3], 255);
    }
    // Without a player the colour shows unfaded, alpha 255.
    fx.shell().remove_player();
    // The same distance that gave black above, so the full colour here can come from the missing
    // player alone.
    const Vec3f far{500.0f, 0.0f, 0.0f};
    fx.service()->fade_by_distance(out, colour, &far, fx.play(), 1.0f, 0.0f, 400.0f);
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[2], 200);
    EXPECT_EQ(out[3], 255);
}

TEST(EffectService, MatrixSlotsLoadAndFaceTheCamera) {
    EffectShell fx;
    Q64Mtx billboard{};
    fx.play()->billboard_fixed = &billboard;
    // Begins a fresh command list, so the three commands counted below all come from the one call.
    fx.shell().new_frame();
    const Vec3f at{1.0f, 2.0f, 3.0f}, scale{0.01f, 0.01f, 0.01f};
    fx.service()->push_billboard_matrix(fx.play(), &at, &scale);
    const std::vector<GfxCommand> c = fx.commands();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].w0, kGfxCallList) << "the common set-up";
    // The placement matrix comes before the billboard matrix, and the two command words differ in
    // their last byte. The second points at the play state's own billboard matrix, not at a copy.
    EXPECT_EQ(c[1].w0, 0xDA380003u);
    EXPECT_EQ(c[2].w0, 0xDA380001u);
    EXPECT_EQ(c[2].ptr, reinterpret_cast<uintptr_t>(&billboard));
    Matrix4f m;
    // The command's matrix is in fixed point, so it is turned back to floats and compared with a
    // tolerance. The scale lies on the diagonal and the translation in row 3, so m[3][2] is the z
    // of 3.
    mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(c[1].ptr), &m);
    EXPECT_NEAR(m.m[0][0], 0.01f, 1e-4f);
    EXPECT_NEAR(m.m[3][2], 3.0f, 1e-4f);
}

} // namespace
