// The math library: frame-rate correction, easing, chasing, curves, vectors and float matrices,
// with expected values worked from the formulas.
#include "support/game/game_harness.h"

#include "game/m_lib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

const Vec3f kOrigin{0, 0, 0};

class MathLib : public testing::Test {
protected:
    // Every test starts at frame factor 1, where one call equals one frame. Tests that need
    // another factor F set it through this shell, and the next test gets a new one.
    StateShell shell{1.0};
};

TEST_F(MathLib, FrameFractionCompoundsOverTheFrameFactor) {
    EXPECT_FLOAT_EQ(math_frame_fraction(0.25f), 0.25f);
    shell.set_frame_factor(2.0);
    // What remains after one frame is 0.75, after two 0.75 * 0.75 = 0.5625, so the fraction
    // covered is 0.4375 and not 0.5.
    EXPECT_FLOAT_EQ(math_frame_fraction(0.25f), 0.4375f);
    for (double f : {1.0, 2.0, 3.5}) {
        shell.set_frame_factor(f);
        EXPECT_EQ(math_frame_fraction(1.0f), 1.0f);
        // Fractions outside 0 to 1 are clamped, whatever the factor. At F 3.5 an unclamped 1.5
        // would call for a fractional power of -0.5, which has no real value.
        EXPECT_EQ(math_frame_fraction(1.5f), 1.0f);
        EXPECT_EQ(math_frame_fraction(0.0f), 0.0f);
        EXPECT_EQ(math_frame_fraction(-0.5f), 0.0f);
    }
}

TEST_F(MathLib, EaseFloatStepsClampsTakesTheMinimumAndSnaps) {
    struct Row {
        double factor;
        float from, fraction, max, min, value, left;
    };
    // The goal is 10 in every row, and left is the distance that the call returns. In the second
    // row half of 0.5 is below the minimum step 1; 9.5 + 1 would pass 10, so the value stops at 10
    // and 0 is left.
    const Row rows[] = {
        {1.0, 0.0f, 0.5f, 100.0f, 1.0f, 5.0f, 5.0f},  // half the way
        {1.0, 9.5f, 0.5f, 100.0f, 1.0f, 10.0f, 0.0f}, // minimum step 1 overshoots and snaps
        {2.0, 0.0f, 0.5f, 100.0f, 1.0f, 7.5f, 2.5f},  // two frames' worth: 1 - 0.25
        {1.0, 0.0f, 0.5f, 2.0f, 1.0f, 2.0f, 8.0f},    // clamped to the maximum
        {2.0, 0.0f, 0.5f, 2.0f, 1.0f, 4.0f, 6.0f},    // maximum scaled by F
        {1.0, 10.0f, 0.5f, 100.0f, 1.0f, 10.0f, 0.0f},
    };
    for (const Row& r : rows) {
        shell.set_frame_factor(r.factor);
        float v = r.from;
        EXPECT_FLOAT_EQ(math_ease_f32(&v, 10.0f, r.fraction, r.max, r.min), r.left) << r.from << " F " << r.factor;
        EXPECT_FLOAT_EQ(v, r.value) << r.from << " F " << r.factor;
    }
    float v = 0.0f;
    // Half the way would be 5, which the maximum step cuts to 3.
    math_ease_f32_simple(&v, 10.0f, 0.5f, 3.0f);
    EXPECT_FLOAT_EQ(v, 3.0f);
    v = 8.0f;
    // Decay eases toward zero: a quarter of 8 goes, 6 stays.
    math_decay_f32(&v, 0.25f, 100.0f);
    EXPECT_FLOAT_EQ(v, 6.0f);
    v = 0.0f;
    shell.set_frame_factor(2.0);
    math_approach_frames(&v, 10.0f, 4); // 4 frames at F 2: two steps left
    EXPECT_FLOAT_EQ(v, 5.0f);
    // With no frames left the value goes straight to the target, with no division by the frame
    // count.
    math_approach_frames(&v, 10.0f, 0);
    EXPECT_FLOAT_EQ(v, 10.0f);
}

TEST_F(MathLib, EaseAngleTakesTheShortWayAndAlwaysMoves) {
    // From 0x7F00 to 0x8100 is 0x200 forward, though as signed 16-bit numbers the target is far
    // below. Half of that is covered, and the other 0x100 is returned.
    int16_t a = 0x7F00;
    const int16_t target = static_cast<int16_t>(0x8100);
    EXPECT_EQ(math_ease_angle(&a, target, 0.5f, 1000, 0), 0x100);
    EXPECT_EQ(static_cast<uint16_t>(a), 0x8000); // forward across 0x8000
    a = 0;
    // A thousandth of 100 is 0.1, which is less than one angle unit. The angle still moves by 1
    // toward the target, here and in the negative case below, so an ease cannot stall short of its
    // end.
    EXPECT_EQ(math_ease_angle(&a, 100, 0.001f, 1000, 0), 99);
    EXPECT_EQ(a, 1);
    a = 0;
    // The distance left comes back as an unsigned 16-bit value, so -99 has to be compared as
    // 65437.
    EXPECT_EQ(math_ease_angle(&a, -100, 0.001f, 1000, 0), static_cast<uint16_t>(-99));
    EXPECT_EQ(a, -1);
    a = 90;
    EXPECT_EQ(math_ease_angle(&a, 100, 0.5f, 1000, 20), 0); // minimum 20 overshoots and snaps
    EXPECT_EQ(a, 100);

    uint16_t u = 0xFF00;
    EXPECT_EQ(math_ease_angle_u16(&u, 0x0100, 1.0f, 1000, 0), 0);
    EXPECT_EQ(u, 0x0100);
    u = 0x0100;
    // The target lies 0x100 behind, but this variant goes the long way round: 0xFF00 forward, of
    // which half is cut to the maximum 0x100. From 0x0200 there are 0xFE00 left up to the wrap at
    // 0.
    EXPECT_EQ(math_ease_angle_u16(&u, 0x0000, 0.5f, 0x100, 0), 0xFE00); // forward only, max 0x100
    EXPECT_EQ(u, 0x0200);
}

TEST_F(MathLib, ChasingByFixedSteps) {
    float f = 3.0f;
    // A step of 0 never moves the value; the result just tells whether it is already at the
    // target.
    EXPECT_EQ(math_chase_f32(&f, 3.0f, 0.0f), 1);
    EXPECT_EQ(math_chase_f32(&f, 4.0f, 0.0f), 0);
    EXPECT_EQ(f, 3.0f);
    EXPECT_EQ(math_chase_f32(&f, 0.0f, 2.0f), 0);
    EXPECT_EQ(f, 1.0f);
    // From 1 a step of 2 would give -1. The value stops at the target instead, and the result
    // turns to 1.
    EXPECT_EQ(math_chase_f32(&f, 0.0f, 2.0f), 1);
    EXPECT_EQ(f, 0.0f);

    int16_t s = 0;
    EXPECT_EQ(math_chase_s16(&s, 10, 4), 0);
    EXPECT_EQ(math_chase_s16(&s, 10, 4), 0);
    EXPECT_EQ(math_chase_s16(&s, 10, 4), 1);
    EXPECT_EQ(s, 10);
    s = 32000; // no wrap: 32000 + 1000 passes 32700
    // The sum 33000 does not fit an int16_t, so it has to be compared with the target in a wider
    // type before it is stored.
    EXPECT_EQ(math_chase_s16(&s, 32700, 1000), 1);
    EXPECT_EQ(s, 32700);

    int16_t a = 0x7FF0;
    const int16_t across = static_cast<int16_t>(0x8010);
    EXPECT_EQ(math_chase_angle(&a, across, 0x10), 0);
    EXPECT_EQ(static_cast<uint16_t>(a), 0x8000);
    EXPECT_EQ(math_chase_angle(&a, across, 0x10), 1);
    EXPECT_EQ(a, across);

    struct Row {
        int16_t angle, target, step;
        int32_t result;
        int16_t after;
    };
    const Row rows[] = {
        {0, 100, 150, 1, 100},                                                         // passes within a quarter turn
        {0, 100, 50, 0, 50},                                                           // not reached
        {0x7FF0, static_cast<int16_t>(0x8010), 0x20, 1, static_cast<int16_t>(0x8010)}, // lands across 0x8000
        {0, 10, 0x5000, 0, 0x5000}, // passes by more than a quarter turn
    };
    for (const Row& r : rows) {
        int16_t x = r.angle;
        // The result is 1 when the step reaches or passes the target, and the angle then takes the
        // target's value. In the last row 0x5000 is more than 0x4000 beyond 10, so it does not
        // count as passing and the sum stays.
        EXPECT_EQ(math_add_angle_toward(&x, r.target, r.step), r.result) << r.angle << " " << r.step;
        EXPECT_EQ(x, r.after) << r.angle << " " << r.step;
    }
}

TEST_F(MathLib, CurvesAndVectors) {
    EXPECT_EQ(math_dead_zone(0.1f, 0.2f, 0.9f, 2.0f, 0), 0.0f);
    EXPECT_EQ(math_dead_zone(0.95f, 0.2f, 0.9f, 2.0f, 0), 1.0f);
    EXPECT_EQ(math_dead_zone(-0.95f, 0.2f, 0.9f, 2.0f, 0), -1.0f);
    // Between the limits the last argument selects the formula: with 0 the input is scaled as it
    // is, 0.5 * 2 = 1; with 1 the dead zone is taken off first, (0.5 - 0.2) * 2 = 0.6. The sign is
    // kept.
    EXPECT_FLOAT_EQ(math_dead_zone(0.5f, 0.2f, 0.9f, 2.0f, 0), 1.0f);
    EXPECT_FLOAT_EQ(math_dead_zone(0.5f, 0.2f, 0.9f, 2.0f, 1), 0.6f);
    EXPECT_FLOAT_EQ(math_dead_zone(-0.5f, 0.2f, 0.9f, 2.0f, 1), -0.6f);

    EXPECT_EQ(math_ramp_ratio(10, 0, -1), 0.0f);
    EXPECT_EQ(math_ramp_ratio(10, 0, 5), 0.5f);
    // Start and end coincide here, so the ramp becomes a step: 0 before frame 10 and 1 from it on,
    // without dividing by zero.
    EXPECT_EQ(math_ramp_ratio(10, 10, 3), 0.0f);
    EXPECT_EQ(math_ramp_ratio(10, 10, 10), 1.0f);

    // Span 10 with 2 frames of acceleration and deceleration: k = 1/16.
    EXPECT_FLOAT_EQ(math_ease_in_out(1.0f, 0.0f, 10.0f, 2.0f, 2.0f), 1.0f / 32.0f);
    // The curve is symmetric when both phases are equally long: the middle gives one half, and
    // frame 9 gives 1 - 1/32 = 0.96875, the mirror of frame 1.
    EXPECT_FLOAT_EQ(math_ease_in_out(5.0f, 0.0f, 10.0f, 2.0f, 2.0f), 0.5f);
    EXPECT_FLOAT_EQ(math_ease_in_out(9.0f, 0.0f, 10.0f, 2.0f, 2.0f), 0.96875f);
    EXPECT_EQ(math_ease_in_out(10.0f, 0.0f, 10.0f, 2.0f, 2.0f), 1.0f);
    // Phases of 6 and 6 frames do not fit into a span of 10, and then the result is 0 at each
    // position, even close to the end.
    for (float x : {0.5f, 5.0f, 9.5f}) EXPECT_EQ(math_ease_in_out(x, 0.0f, 10.0f, 6.0f, 6.0f), 0.0f);

    ScriptedRandom random;
    random.queue({0.5f, 0.99f});
    EXPECT_EQ(math_random_offset_s16(100, 10.0f), 105);
    // 0.99 * 10 is cut to 9, and 32776 wraps into the negative range as the 16-bit result
    // requires.
    EXPECT_EQ(math_random_offset_s16(32767, 10.0f), static_cast<int16_t>(32767 + 9));

    const Vec3f origin{0, 0, 0}, east{1, 0, 0}, south{0, 0, 1}, below{3, -4, 0};
    // Angles about y are counted from +z toward +x, a quarter turn being 0x4000.
    EXPECT_EQ(vec3_angle_y_to(&origin, &east), 0x4000);
    EXPECT_EQ(vec3_angle_y_to(&origin, &south), 0);
    EXPECT_GT(vec3_angle_x_to(&origin, &below), 0);
    EXPECT_FLOAT_EQ(vec3_distance(&origin, &below), 5.0f);
    EXPECT_FLOAT_EQ(vec3_distance_xz(&origin, &below), 3.0f);

    Vec3f p{0, 0, 0};
    const Vec3f goal{3, 4, 0};
    // The goal is 5 away, so a step of 2 covers two fifths of each coordinate and 3 is returned as
    // the distance left. A step longer than the rest lands exactly on the goal.
    EXPECT_FLOAT_EQ(vec3_step_toward(&p, &goal, 2.0f), 3.0f);
    EXPECT_FLOAT_EQ(p.x, 1.2f);
    EXPECT_FLOAT_EQ(p.y, 1.6f);
    EXPECT_EQ(vec3_step_toward(&p, &goal, 100.0f), 0.0f);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 4.0f);

    uint8_t a[4] = {1, 2, 3, 4}, b[4] = {9, 9, 9, 9};
    EXPECT_EQ(mem_equal(a, b, 0), 1);
    EXPECT_EQ(mem_equal(a, b, 4), 0);
    mem_copy4(b, a);
    EXPECT_EQ(mem_equal(a, b, 4), 1);
    // The second argument is the byte count and the third the fill value: a count of 0 writes
    // nothing, a count of 2 changes b[0] and b[1] but not b[2].
    mem_clear(b, 0, 7);
    EXPECT_EQ(b[0], 1);
    mem_clear(b, 2, 7);
    EXPECT_EQ(b[1], 7);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(proc_empty(), nullptr);
}

TEST_F(MathLib, FloatMatrices) {
    Matrix4f r, t, s, out;
    mtx_rotation_zyx(&r, 0, 0x4000, 0);
    const float expected[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(r.m[i][j], expected[i][j], 1e-6) << i << "," << j;

    mtx_translation(&t, 1, 2, 3);
    mtx_scaling(&s, 2, 3, 4);
    Vec3f q;
    float w = 0;
    const Vec3f one{1, 1, 1};
    mtx_transform_point_w(&t, &one, &q, &w);
    EXPECT_EQ(q.x, 2.0f);
    EXPECT_EQ(q.y, 3.0f);
    EXPECT_EQ(q.z, 4.0f);
    EXPECT_EQ(w, 1.0f);

    // out = b . a applies b first: scale, then translate.
    mtx_multiply(&t, &s, &out);
    mtx_transform_point_w(&out, &one, &q, &w);
    // Scaling first gives 1 * 2 + 1 = 3, 1 * 3 + 2 = 5 and 1 * 4 + 3 = 7. Translating first would
    // give 4, 9 and 16.
    EXPECT_EQ(q.x, 3.0f);
    EXPECT_EQ(q.y, 5.0f);
    EXPECT_EQ(q.z, 7.0f);

    Matrix4f a;
    mtx_rotation_zyx(&a, 0x1234, 0x2345, 0x3456);
    Matrix4f b = t, into_third, in_place = a;
    b.m[0][1] = 0.5f;
    mtx_multiply(&a, &b, &into_third);
    // The output is also the first operand here, so the product must not overwrite elements it
    // still has to read. The result is compared bit for bit with a product written to a separate
    // matrix.
    mtx_multiply(&in_place, &b, &in_place);
    EXPECT_EQ(std::memcmp(&into_third, &in_place, sizeof in_place), 0);

    Matrix4f identity;
    mtx_scaling(&identity, 1, 1, 1);
    Vec3f screen;
    // Under the identity the origin keeps w = 1, which is the returned value, and its zero x and y
    // leave just the screen offsets 160 and 120.
    EXPECT_EQ(math_world_to_screen_mtx(&identity, &kOrigin, &screen), 1.0f);
    EXPECT_EQ(screen.x, 160.0f);
    EXPECT_EQ(screen.y, 120.0f);
}

} // namespace
