// The line check, the free-path check and the water search on synthetic fields.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_collision_bg.h"

#include <gtest/gtest.h>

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

TEST_F(BgLineTest, FallStopsOnAFlatUnitButARiseDoesNot) {
    field_.flat_rect(0, 0, 10, 10, 0, 2); // ground at 20
    const Vec3f s = {221.0f, 50.0f, 219.0f};
    Vec3f e = {221.0f, -10.0f, 219.0f};
    Vec3f corr;
    EXPECT_EQ(m_collision_bg_line_check(&corr, &s, &e, nullptr, 2), 2);
    EXPECT_NEAR(e.y, 20.0f, 1e-4);
    EXPECT_NEAR(corr.y, 30.0f, 1e-4);
    EXPECT_FLOAT_EQ(e.x, 221.0f);
    const Vec3f below = {221.0f, -10.0f, 219.0f};
    Vec3f up = {221.0f, 50.0f, 219.0f};
    EXPECT_EQ(m_collision_bg_line_check(&corr, &below, &up, nullptr, 2), 0);
    EXPECT_FLOAT_EQ(up.y, 50.0f);
    // A sloped unit (rising toward +x, 15 at dx 10) stops the fall on its surface.
    field_.set_word(5, 5, CollisionField::word(0, 1, 0, 0, 2, 2));
    const Vec3f s2 = {230.0f, 60.0f, 220.0f};
    Vec3f e2 = {230.0f, 0.0f, 220.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &s2, &e2, nullptr, 2), 2);
    EXPECT_NEAR(e2.y, 15.0f, 1e-3);
    // A split unit's quadrant triangles are levelled by their corners: (A, centre, D) with A above
    // D lies flat at D.
    field_.set_word(7, 5, CollisionField::word(0, 2, 3, 2, 1, 2, true));
    const Vec3f s3 = {300.0f, 60.0f, 210.0f};
    Vec3f e3 = {300.0f, 0.0f, 210.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &s3, &e3, nullptr, 2), 2);
    EXPECT_NEAR(e3.y, 20.0f, 1e-3);
    // (centre, B, C) lies flat at the lower of B and C.
    const Vec3f s4 = {300.0f, 60.0f, 230.0f};
    Vec3f e4 = {300.0f, 0.0f, 230.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &s4, &e4, nullptr, 2), 2);
    EXPECT_NEAR(e4.y, 10.0f, 1e-3);
}

TEST_F(BgLineTest, StepWallStopsFromItsFrontOnly) {
    field_.flat_rect(0, 0, 10, 5, 0, 3); // rows up to z 240 stand 30 high; the wall faces +z
    const Vec3f front = {220.0f, 15.0f, 250.0f};
    Vec3f e = {220.0f, 15.0f, 230.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &front, &e, nullptr, 1), 1);
    EXPECT_NEAR(e.z, 240.0f, 1e-3);
    const Vec3f behind = {220.0f, 15.0f, 230.0f};
    Vec3f e2 = {220.0f, 15.0f, 250.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &behind, &e2, nullptr, 1), 0);
    EXPECT_FLOAT_EQ(e2.z, 250.0f);
}

TEST_F(BgLineTest, HeightBandAndWater) {
    // 30 down to 10 crosses the band 19-21 anywhere.
    const Vec3f s = {100.0f, 30.0f, 100.0f};
    Vec3f e = {100.0f, 10.0f, 100.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &s, &e, nullptr, 4), 4);
    // Over water on ground 10 (surface 30): ending at 25 is at most the surface + 1.
    field_.flat_rect(8, 8, 9, 9, 14, 1);
    const Vec3f s2 = {340.0f, 50.0f, 340.0f};
    Vec3f e2 = {340.0f, 25.0f, 340.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &s2, &e2, nullptr, 4), 8);
    Vec3f e3 = {340.0f, 32.0f, 340.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &s2, &e3, nullptr, 4), 0);
    // Coinciding ends: 0 and a cleared correction.
    Vec3f corr{1, 1, 1};
    Vec3f same = s;
    EXPECT_EQ(m_collision_bg_line_check(&corr, &s, &same, nullptr, 7), 0);
    EXPECT_FLOAT_EQ(corr.x, 0.0f);
}

TEST_F(BgLineTest, ObstacleTopStopsAFallBesideATree) {
    field_.item(5, 5, 0x804); // top 80
    const Vec3f s = {245.0f, 100.0f, 220.0f};
    Vec3f e = {245.0f, 0.0f, 220.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &s, &e, nullptr, 2), 2);
    EXPECT_NEAR(e.y, 80.0f, 1e-3);
    // From the side the tree's circle stops the segment.
    const Vec3f side = {300.0f, 10.0f, 220.0f};
    Vec3f e2 = {200.0f, 10.0f, 220.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &side, &e2, nullptr, 1), 1);
    EXPECT_NEAR(e2.x, 239.0f, 1e-3);
    // A filter that refuses the item removes the obstacle.
    Vec3f e3 = {200.0f, 10.0f, 220.0f};
    EXPECT_EQ(m_collision_bg_line_check(
                  nullptr, &side, &e3, [](uint16_t, const BgUnitInfo*, int32_t) { return 1; }, 1),
              0);
}

TEST_F(BgLineTest, MovingObjectTopStopsAFall) {
    Vec3f pos = {500.0f, 0.0f, 500.0f}, prev = pos;
    int16_t facing = 0x2000;
    BgMovingObject box{};
    ASSERT_GE(
        m_collision_bg_move_add(&box, &pos, &prev, &facing, 25.0f, nullptr, nullptr, nullptr, nullptr, 0, 22, 60.0f),
        0);
    // Ending above the ground: the box's top is the first surface met.
    const Vec3f s = {505.0f, 60.0f, 500.0f};
    Vec3f e = {505.0f, 5.0f, 500.0f};
    EXPECT_EQ(m_collision_bg_line_check(nullptr, &s, &e, nullptr, 2), 2);
    EXPECT_NEAR(e.y, 25.0f, 1e-3);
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
