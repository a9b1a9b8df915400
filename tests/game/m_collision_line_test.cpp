// The line check, the free-path check and the water search on synthetic fields.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_collision_bg.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using namespace orv::game_test;

class BgLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        m_collision_bg_move_clear_all();
    }
    void TearDown() override { m_collision_bg_move_clear_all(); }
    CollisionField field_{2, 2};
};

// One segment, the check's flags, and what it should give: the result bits and the end.
struct Segment {
    Vec3f s, e;
    int32_t flags;
    int32_t result;
    Vec3f end;
};

void expect_segments(const Segment* cases, size_t n, BgObstacleFilter filter = nullptr) {
    for (size_t i = 0; i < n; i++) {
        const Segment& c = cases[i];
        Vec3f e = c.e;
        EXPECT_EQ(m_collision_bg_line_check(nullptr, &c.s, &e, filter, c.flags), c.result) << i;
        EXPECT_NEAR(e.x, c.end.x, 1e-3) << i;
        EXPECT_NEAR(e.y, c.end.y, 1e-3) << i;
        EXPECT_NEAR(e.z, c.end.z, 1e-3) << i;
    }
}

TEST_F(BgLineTest, FallStopsOnTheGroundButARiseDoesNot) {
    field_.flat_rect(0, 0, 10, 10, 0, 2); // ground at 20
    // A sloped unit rising toward +x (15 at dx 10).
    field_.set_word(5, 5, CollisionField::word(0, 1, 0, 0, 2, 2));
    // A split unit: its quadrant triangles levelled by their corners, (A, centre, D) with A above
    // D flat at D, (centre, B, C) flat at the lower of B and C.
    field_.set_word(7, 5, CollisionField::word(0, 2, 3, 2, 1, 2, true));
    const Segment cases[] = {
        {{181, 50, 219}, {181, -10, 219}, 2, 2, {181, 20, 219}},
        {{181, -10, 219}, {181, 50, 219}, 2, 0, {181, 50, 219}},
        {{230, 60, 220}, {230, 0, 220}, 2, 2, {230, 15, 220}},
        {{300, 60, 210}, {300, 0, 210}, 2, 2, {300, 20, 210}},
        {{300, 60, 230}, {300, 0, 230}, 2, 2, {300, 10, 230}},
    };
    expect_segments(cases, std::size(cases));
    // The correction is what moved the end.
    const Vec3f s = {181.0f, 50.0f, 219.0f};
    Vec3f e = {181.0f, -10.0f, 219.0f}, corr;
    m_collision_bg_line_check(&corr, &s, &e, nullptr, 2);
    EXPECT_NEAR(corr.y, 30.0f, 1e-4);
}

TEST_F(BgLineTest, WallsBandsAndWater) {
    field_.flat_rect(0, 0, 10, 5, 0, 3); // rows up to z 240 stand 30 high; the wall faces +z
    field_.flat_rect(8, 8, 9, 9, 14, 1); // water on ground 10: surface 30
    const Segment cases[] = {
        // A step wall stops a segment from its front only.
        {{220, 15, 250}, {220, 15, 230}, 1, 1, {220, 15, 240}},
        {{220, 15, 230}, {220, 15, 250}, 1, 0, {220, 15, 250}},
        // 30 down to 10 crosses the band 19-21 anywhere.
        {{600, 30, 600}, {600, 10, 600}, 4, 4, {600, 10, 600}},
        // Over the water, ending at most 1 above its surface.
        {{340, 50, 340}, {340, 25, 340}, 4, 8, {340, 25, 340}},
        {{340, 50, 340}, {340, 32, 340}, 4, 0, {340, 32, 340}},
    };
    expect_segments(cases, std::size(cases));
    // Coinciding ends: 0 and a cleared correction.
    const Vec3f s = {100.0f, 30.0f, 100.0f};
    Vec3f corr{1, 1, 1}, same = s;
    EXPECT_EQ(m_collision_bg_line_check(&corr, &s, &same, nullptr, 7), 0);
    EXPECT_FLOAT_EQ(corr.x, 0.0f);
}

TEST_F(BgLineTest, ObstaclesAndMovingObjectsStopTheSegment) {
    field_.item(5, 5, 0x804); // tree on (220, 220), top 80
    Vec3f pos = {500.0f, 0.0f, 500.0f}, prev = pos;
    int16_t facing = 0x2000;
    BgMovingObject box{};
    ASSERT_GE(
        m_collision_bg_move_add(&box, &pos, &prev, &facing, 25.0f, nullptr, nullptr, nullptr, nullptr, 0, 22, 60.0f),
        0);
    const Segment cases[] = {
        // The tree's top stops a fall beside the tree.
        {{245, 100, 220}, {245, 0, 220}, 2, 2, {245, 80, 220}},
        // Its circle stops a segment from the side.
        {{300, 10, 220}, {200, 10, 220}, 1, 1, {239, 10, 220}},
        // A turned box's top, for a fall ending above the ground.
        {{505, 60, 500}, {505, 5, 500}, 2, 2, {505, 25, 500}},
    };
    expect_segments(cases, std::size(cases));
    // A filter that refuses the item removes the obstacle.
    const Segment refused[] = {{{300, 10, 220}, {200, 10, 220}, 1, 0, {200, 10, 220}}};
    expect_segments(refused, 1, [](uint16_t, const BgUnitInfo*, int32_t) { return 1; });
}

TEST_F(BgLineTest, PathFreeByRadiusNearAWall) {
    field_.flat(5, 5, 0, 1); // its -z face lies on z 200
    const Vec3f from = {220.0f, 0.0f, 180.0f}, to = {220.0f, 0.0f, 195.0f};
    EXPECT_EQ(m_collision_bg_path_free(&from, &to, 5.0f), 1);
    EXPECT_EQ(m_collision_bg_path_free(&from, &to, 5.2f), 0);
    EXPECT_EQ(m_collision_bg_path_free(&to, &to, 1.0f), 0);
    // Crossing the wall fails whatever the radius.
    const Vec3f inside = {220.0f, 0.0f, 215.0f};
    EXPECT_EQ(m_collision_bg_path_free(&from, &inside, 1.0f), 0);
    // An item's circle around the target fails too.
    field_.item(2, 2, 0x804);
    const Vec3f near_tree = {100.0f, 0.0f, 125.0f}, start = {100.0f, 0.0f, 160.0f};
    EXPECT_EQ(m_collision_bg_path_free(&start, &near_tree, 10.0f), 0);
}

TEST_F(BgLineTest, WaterSearchStepsByLengthOverCount) {
    // Open water only from z 160: the point at 80 (z 180) is the first whose offsets are all water.
    field_.flat_rect(0, 4, 6, 6, 14, 0);
    const Vec3f start = {100.0f, 0.0f, 100.0f};
    Vec3f out;
    EXPECT_EQ(m_collision_bg_find_water_along(&out, &start, 0, 80.0f, 4), 1);
    EXPECT_NEAR(out.x, 100.0f, 1e-3);
    EXPECT_NEAR(out.z, 180.0f, 1e-3);
    EXPECT_FLOAT_EQ(out.y, 20.0f);
    // Over length 64 the points fall at 16-unit steps: 164 still has an offset on land.
    EXPECT_EQ(m_collision_bg_find_water_along(&out, &start, 0, 64.0f, 4), 0);
    EXPECT_FLOAT_EQ(out.z, 0.0f);
    EXPECT_EQ(m_collision_bg_find_water_along(&out, &start, 0, 80.0f, 0), 0);
}

} // namespace
