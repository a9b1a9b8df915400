// An actor driven across a small field by scripted velocities: it lands, is held by a step and
// by trees and a hole, wades into water and rides a moving box, never ending inside a wall.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

constexpr float kRadius = 18.0f;

class WalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        m_collision_bg_move_clear_all();
        m_collision_bg_clear_temp_obstacles();
        field_.flat_rect(10, 2, 12, 6, 0, 3);  // a block 30 high over x 400-520, z 80-280
        field_.flat_rect(2, 10, 6, 12, 14, 0); // water over x 80-280, z 400-520
        field_.item(4, 5, 20);                 // a hole centred on (180, 220)
        field_.item(7, 8, 0x804);              // trees on (300, 340) and (340, 380)
        field_.item(8, 9, 0x804);
        actor_.profile_id = 1;
        actor_.moving_ground_slot = -1;
    }
    void TearDown() override { m_collision_bg_move_clear_all(); }
    void place(float x, float y, float z) {
        actor_.world.pos = actor_.last_pos = {x, y, z};
        actor_.velocity = {0.0f, 0.0f, 0.0f};
        actor_.bg.flags = 0;
    }
    // One frame: the move by the velocity with gravity, then the check as a walking villager.
    void frame(float vx, float vz) {
        actor_.last_pos = actor_.world.pos;
        actor_.velocity.y -= 2.0f;
        actor_.world.pos.x += vx;
        actor_.world.pos.y += actor_.velocity.y;
        actor_.world.pos.z += vz;
        m_collision_bg_check_actor(nullptr, &actor_, kRadius, 0.0f, 1, 0, 1);
        const Vec3f& p = actor_.world.pos;
        // Never inside the raised block below its top, a tree or the hole.
        if (p.y < 29.0f) {
            const bool in_x = p.x > 400.0f - kRadius + 0.01f && p.x < 520.0f + kRadius - 0.01f;
            const bool in_z = p.z > 80.0f && p.z < 280.0f;
            EXPECT_FALSE(in_x && in_z) << p.x << "," << p.z;
        }
        // The pair walls between trees push after the obstacles and may leave the actor pressed up
        // to a unit into a tree's reach, never further.
        for (const Vec3f c : {Vec3f{300, 0, 340}, Vec3f{340, 0, 380}, Vec3f{180, 0, 220}})
            EXPECT_GE(vec2_distance(p.x, p.z, c.x, c.z), 19.0f + kRadius - 1.0f) << p.x << "," << p.z;
    }
    CollisionField field_{2, 2};
    Actor actor_{};
};

TEST_F(WalkTest, FallsLandsAndIsHeldByTheStep) {
    place(300.0f, 40.0f, 160.0f);
    for (int i = 0; i < 10; i++) frame(0.0f, 0.0f);
    EXPECT_TRUE(actor_.bg.flags & kBgOnGround);
    EXPECT_FLOAT_EQ(actor_.world.pos.y, 0.0f);
    actor_.shape_angle.y = 0x4000; // facing +x
    for (int i = 0; i < 40; i++) frame(5.0f, 0.0f);
    EXPECT_NEAR(actor_.world.pos.x, 382.0f, 0.01f);
    EXPECT_TRUE(actor_.bg.flags & kBgWallKind0);
    EXPECT_TRUE(actor_.bg.flags & kBgFrontWall);
    // Walking along the step's face slides along it.
    for (int i = 0; i < 20; i++) frame(3.0f, 4.0f);
    EXPECT_NEAR(actor_.world.pos.x, 382.0f, 0.01f);
    EXPECT_NEAR(actor_.world.pos.z, 240.0f, 0.01f);
}

TEST_F(WalkTest, HoleAndTreesHoldAWalkerThatWadesIntoWater) {
    place(100.0f, 0.0f, 220.0f);
    frame(0.0f, 0.0f);
    for (int i = 0; i < 20; i++) frame(4.0f, 0.0f);
    EXPECT_NEAR(actor_.world.pos.x, 180.0f - 37.0f, 0.01f);
    // Across the gap between the diagonal trees: held on the near side.
    place(350.0f, 0.0f, 330.0f);
    frame(0.0f, 0.0f);
    for (int i = 0; i < 20; i++) frame(-2.0f, 2.0f);
    EXPECT_GT(actor_.world.pos.x - actor_.world.pos.z + 40.0f, -0.01f); // the diagonal is x - z = -40
    // Into the water: the in-water flag and the water's attribute.
    place(150.0f, 0.0f, 360.0f);
    frame(0.0f, 0.0f);
    bool wet = false;
    for (int i = 0; i < 20; i++) {
        frame(0.0f, 4.0f);
        wet = wet || (actor_.bg.flags & kBgInWater) != 0;
    }
    EXPECT_TRUE(wet);
    EXPECT_TRUE(actor_.bg.flags & kBgInWater);
    EXPECT_EQ((actor_.bg.flags >> kBgAttrShift) & 63u, 14u);
    EXPECT_TRUE(actor_.bg.flags & kBgOnGround);
}

TEST_F(WalkTest, RidesAMovingBox) {
    Vec3f box_pos = {620.0f, 0.0f, 620.0f}, box_prev = box_pos;
    int16_t facing = 0;
    BgMovingObject box{};
    ASSERT_GE(m_collision_bg_move_add(&box, &box_pos, &box_prev, &facing, 10.0f, nullptr, nullptr, nullptr, nullptr, 0,
                                      22, 60.0f),
              0);
    place(620.0f, 40.0f, 620.0f);
    for (int i = 0; i < 10; i++) frame(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(actor_.world.pos.y, 10.0f);
    EXPECT_TRUE(actor_.bg.flags & kBgOnMoving);
    for (int i = 0; i < 10; i++) {
        box_prev = box_pos;
        box_pos.x += 2.0f;
        frame(0.0f, 0.0f);
    }
    EXPECT_FLOAT_EQ(actor_.world.pos.x, 640.0f);
    EXPECT_FLOAT_EQ(actor_.world.pos.y, 10.0f);
    EXPECT_TRUE(actor_.bg.flags & kBgOnMoving);
    m_collision_bg_move_remove(0);
}

} // namespace
