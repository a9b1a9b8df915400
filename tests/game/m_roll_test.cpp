// Rolling objects: push power, the kick request, the wobble, the pull of a hole, the free-unit
// search and the angle helpers.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_roll.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

class RollTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        m_collision_bg_move_clear_all();
        object_.world.pos = {220.0f, 0.0f, 220.0f};
        shell_.place_player(220.0f, 0.0f, 200.0f);
    }
    FakeNeighbours fakes_;
    PlayShell shell_{1.0};
    CollisionField field_{2, 2};
    Actor object_{};
};

TEST_F(RollTest, PushPowerGrowsWithAPushAndDecaysOtherwise) {
    shell_.player()->velocity = {0.0f, 0.0f, 10.0f}; // 20 behind, walking into it: p = 200
    float power = 100.0f;
    EXPECT_FALSE(roll_push_power(&object_, shell_.play(), &power));
    EXPECT_FLOAT_EQ(power, 200.0f);
    EXPECT_TRUE(roll_push_power(&object_, shell_.play(), &power));
    EXPECT_FLOAT_EQ(power, 300.0f);
    // The player exactly at the object: no push, the power decays (at most 10 a frame).
    shell_.place_player(220.0f, 0.0f, 220.0f);
    EXPECT_FALSE(roll_push_power(&object_, shell_.play(), &power));
    EXPECT_FLOAT_EQ(power, 290.0f);
    power = 30.0f;
    shell_.place_player(220.0f, 0.0f, 300.0f); // out of reach
    EXPECT_FALSE(roll_push_power(&object_, shell_.play(), &power));
    EXPECT_NEAR(power, 30.0f * (1.0f - 0.16333997f), 1e-4);
}

TEST_F(RollTest, KickIsRequestedOnlyForAStrongPush) {
    shell_.player()->velocity = {0.0f, 0.0f, 10.0f};
    float power = 0.0f;
    object_.world.pos.y = 7.0f;
    EXPECT_FALSE(roll_kick_check(&object_, shell_.play(), &power, nullptr));
    EXPECT_EQ(fakes_.log.count("demo_queue_request(7)"), 0);
    power = 250.0f;
    EXPECT_TRUE(roll_kick_check(&object_, shell_.play(), &power, nullptr));
    EXPECT_EQ(fakes_.log.count("demo_queue_request(7)"), 1);
    fakes_.demo_running = 1;
    power = 50.0f;
    EXPECT_TRUE(roll_kick_check(&object_, shell_.play(), &power, nullptr));
    EXPECT_FLOAT_EQ(power, 50.0f * (1.0f - 0.16333997f));
    EXPECT_EQ(fakes_.log.count("demo_queue_request(7)"), 1);
}

TEST_F(RollTest, WobbleOnlyAboveSpeed20) {
    Matrix4f before, after;
    mtxf_identity(&before);
    mtxstk_load(&before);
    int16_t angle = 100;
    roll_wobble(&angle, 20.0f, 1.0f);
    EXPECT_EQ(angle, 100);
    mtxstk_store(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    roll_wobble(&angle, 21.0f, 1.0f);
    EXPECT_EQ(angle, 100 + 420);
    mtxstk_store(&after);
    EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(RollTest, HolePullsTowardItsCentre) {
    field_.item(5, 5, 20);
    Vec3f pull;
    float distance = -1.0f;
    int16_t direction = 1, tilt = 1;
    EXPECT_TRUE(roll_hole_pull(&object_, &pull, &distance, &direction, &tilt, 1.0f));
    EXPECT_FLOAT_EQ(distance, 0.0f);
    EXPECT_EQ(tilt, 0);
    EXPECT_EQ(direction, 0);
    EXPECT_NEAR(pull.x, 0.0f, 1e-6);
    EXPECT_NEAR(pull.y, 0.0f, 1e-6);
    EXPECT_NEAR(pull.z, -1.0f, 1e-6);
    // 10 toward +x: tilt trunc(10 x 90 x 0.0325 x 182.04445) = 5324, direction +x.
    object_.world.pos.x = 230.0f;
    EXPECT_TRUE(roll_hole_pull(&object_, &pull, &distance, &direction, &tilt, 1.0f));
    EXPECT_EQ(tilt, 5324);
    EXPECT_EQ(direction, 0x4000);
    EXPECT_LT(pull.x, 0.0f);
    EXPECT_LT(pull.y, 0.0f);
    EXPECT_TRUE(roll_hole_pull(&object_, &pull, &distance, &direction, &tilt, 0.5f));
    EXPECT_EQ(tilt, 2662);
    object_.world.pos.x = 300.0f;
    EXPECT_FALSE(roll_hole_pull(&object_, &pull, &distance, &direction, &tilt, 1.0f));
    EXPECT_FLOAT_EQ(distance, 0.0f);
}

TEST_F(RollTest, FreeUnitSearchSkipsTheBlockEdges) {
    object_.world.pos = {60.0f, 5.0f, 60.0f}; // unit (1, 1) of block (0, 0)
    EXPECT_TRUE(roll_find_free_unit(&object_));
    EXPECT_FLOAT_EQ(object_.world.pos.x, 60.0f);
    fakes_.blocked_units = {{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 1, 2}};
    EXPECT_TRUE(roll_find_free_unit(&object_));
    EXPECT_FLOAT_EQ(object_.world.pos.x, 100.0f); // unit (2, 2)
    EXPECT_FLOAT_EQ(object_.world.pos.z, 100.0f);
    EXPECT_FLOAT_EQ(object_.world.pos.y, 5.0f);
    // Only units 0 are free next to (1, 1): nothing found.
    object_.world.pos = {60.0f, 5.0f, 60.0f};
    fakes_.blocked_units.insert({0, 0, 2, 2});
    EXPECT_FALSE(roll_find_free_unit(&object_));
    EXPECT_FLOAT_EQ(object_.world.pos.x, 60.0f);
}

TEST_F(RollTest, AngleHelpers) {
    Vec3f v{0.0f, 3.0f, 0.0f};
    roll_velocity_from_angle(&v, 10.0f, 0x4000);
    EXPECT_NEAR(v.x, 10.0f, 1e-3);
    EXPECT_NEAR(v.z, 0.0f, 1e-3);
    EXPECT_FLOAT_EQ(v.y, 3.0f);
    float speed;
    int16_t angle;
    const Vec3f diag = {3.0f, 0.0f, -4.0f};
    roll_speed_angle_from_velocity(&diag, &speed, &angle);
    EXPECT_FLOAT_EQ(speed, 5.0f);
    EXPECT_NEAR(angle, static_cast<int16_t>(0x4000 + 0x2000 * 0.59033f * 2), 40);
    Actor a{};
    a.bg.walls[0].angle = 0x7000;
    a.bg.walls[1].angle = static_cast<int16_t>(0x9000);
    a.bg.flags = 1u << kBgContactShift;
    EXPECT_EQ(roll_contact_angle(&a), 0x7000);
    a.bg.flags = 2u << kBgContactShift;
    EXPECT_EQ(roll_contact_angle(&a), static_cast<int16_t>(0x8000)); // across the shorter arc
    RotAngles out;
    const Vec3f from{0, 0, 0}, to{10, 0, 10};
    math_angles_to_point(&out, &from, &to);
    EXPECT_EQ(out.y, 8192);
    EXPECT_EQ(out.x, 16384);
    EXPECT_EQ(out.z, 0);
    const Vec3f near_v{39, -39, 0}, far_v{40, 0, 0};
    EXPECT_TRUE(roll_near_block(&near_v));
    EXPECT_FALSE(roll_near_block(&far_v));
}

} // namespace
