// Rolling objects: push power, the kick request, the wobble, the pull of a hole, the free-unit
// search and the angle helpers.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_field_near.h"
#include "game/m_roll.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <utility>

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
    // The player-action edge state: 0, then 1 and 2 after one and two frames of a player action.
    void place_state(int v) {
        fakes_.player_action_condition = 0;
        field_update_place_state(shell_.play());
        field_update_place_state(shell_.play());
        fakes_.player_action_condition = 1;
        for (int i = 0; i < v; i++) field_update_place_state(shell_.play());
        ASSERT_EQ(field_place_state(), v);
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

TEST_F(RollTest, AWeakPushOffersTheCutSceneAndAStrongOneGivesWay) {
    shell_.player()->velocity = {0.0f, 0.0f, 10.0f}; // p = 200, half of it added
    float power = 0.0f;
    object_.world.pos.y = 7.0f;
    // Power 100 stays below 200: the cut-scene of order 7 is offered and the answer is true.
    EXPECT_TRUE(roll_kick_check(&object_, shell_.play(), &power, nullptr));
    EXPECT_FLOAT_EQ(power, 100.0f);
    EXPECT_EQ(fakes_.log.count("demo_queue_request(7)"), 1);
    // Power 250 + 100 passes 200: no request, the answer is false.
    power = 250.0f;
    EXPECT_FALSE(roll_kick_check(&object_, shell_.play(), &power, nullptr));
    EXPECT_EQ(fakes_.log.count("demo_queue_request(7)"), 1);
    // While the cut-scene runs the power only decays.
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
    // At unit (14, 14) only units 13 and 14 are tried: unit 15 of the far edge stays free but unused.
    object_.world.pos = {580.0f, 5.0f, 580.0f};
    fakes_.blocked_units = {{0, 0, 14, 14}, {0, 0, 13, 13}, {0, 0, 14, 13}, {0, 0, 13, 14}};
    EXPECT_FALSE(roll_find_free_unit(&object_));
    EXPECT_FLOAT_EQ(object_.world.pos.x, 580.0f);
    EXPECT_FLOAT_EQ(object_.world.pos.z, 580.0f);
}

TEST_F(RollTest, SettleMovesOffARaisedUnitOnlyInPlaceState2) {
    // Unit (1, 1) of block (0, 0) stands 20 above its flat level 0: a raised unit.
    field_.set_word(1, 1, CollisionField::word(0, 2, 2, 2, 2, 2));
    field_.set_flat_byte(1, 1, 0);
    struct Case {
        const char* what;
        int32_t place_state;
        bool own_unit_free, neighbours_free;
        std::optional<std::pair<int32_t, int32_t>> spot;
        bool answer;
        float x, z, vy;
    };
    const Case cases[] = {
        {"other place state", 1, false, false, std::nullopt, true, 60.0f, 60.0f, 3.0f},
        {"own unit free", 2, true, true, std::nullopt, true, 60.0f, 60.0f, 0.0f},
        {"a neighbour free", 2, false, true, std::nullopt, true, 100.0f, 60.0f, 0.0f},
        {"a spot of the block", 2, false, false, std::make_pair(7, 9), true, 300.0f, 380.0f, 0.0f},
        {"nothing free", 2, false, false, std::nullopt, false, 60.0f, 60.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes_.blocked_units.clear();
        if (!c.own_unit_free) fakes_.blocked_units.insert({0, 0, 1, 1});
        if (!c.neighbours_free) {
            for (int dz = -1; dz <= 1; dz++)
                for (int dx = -1; dx <= 1; dx++) fakes_.blocked_units.insert({0, 0, 1 + dx, 1 + dz});
        }
        // Units of row and column 0 are never tried, so the first neighbour tried is unit (2, 1).
        fakes_.free_spot = c.spot;
        place_state(c.place_state);
        object_.world.pos = {60.0f, 5.0f, 60.0f};
        object_.velocity = {1.0f, 3.0f, 1.0f};
        EXPECT_EQ(roll_settle(&object_), c.answer);
        EXPECT_FLOAT_EQ(object_.world.pos.x, c.x);
        EXPECT_FLOAT_EQ(object_.world.pos.z, c.z);
        EXPECT_FLOAT_EQ(object_.world.pos.y, 5.0f);
        EXPECT_FLOAT_EQ(object_.velocity.y, c.vy);
    }
    // A unit at its flat level is not raised: nothing moves even with nothing free.
    field_.set_word(1, 1, CollisionField::word(0, 0, 0, 0, 0, 0));
    place_state(2);
    object_.world.pos = {60.0f, 5.0f, 60.0f};
    object_.velocity.y = 3.0f;
    EXPECT_TRUE(roll_settle(&object_));
    EXPECT_FLOAT_EQ(object_.velocity.y, 3.0f);
    place_state(0);
}

TEST_F(RollTest, SteepGroundMarksASingleWallAndStepsToTheNextUnitRow) {
    // Unit (5, 5) with centre 0 and corners A and D (the -z side) raised: the point 10 toward -z
    // of the centre lies in quadrant 0 on the plane y = -2 dz.
    struct Case {
        int corners; // height of A and D in steps of 10
        float height;
        bool wall;
    };
    const Case cases[] = {{4, 20.0f, true}, {1, 5.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        field_.set_word(5, 5, CollisionField::word(0, 0, c.corners, 0, 0, c.corners));
        Actor a{};
        a.world.pos = {220.0f, 0.0f, 210.0f};
        a.bg.flags = 1u | (1u << 9) | (1u << 12) | (1u << 13) | (1u << 22);
        a.bg.walls[0].angle = 0x1234;
        EXPECT_NEAR(roll_water_edge(&a), c.height, 1e-3);
        if (c.wall) {
            EXPECT_EQ(a.bg.flags, 1u | (1u << 9) | (1u << 22) | (1u << 6) | (1u << 7) | (1u << 11));
            EXPECT_EQ(a.bg.walls[0].angle, 0);
            EXPECT_FLOAT_EQ(a.world.pos.z, 240.0f);
        } else {
            EXPECT_EQ(a.bg.flags, 1u | (1u << 9) | (1u << 12) | (1u << 13) | (1u << 22));
            EXPECT_EQ(a.bg.walls[0].angle, 0x1234);
            EXPECT_FLOAT_EQ(a.world.pos.z, 210.0f);
        }
    }
}

float g_object_size = 0.0f;

TEST_F(RollTest, NearARollingObjectBySizeOrTheStoredBall) {
    Actor object{}, other{}, elsewhere{};
    object.profile_id = 27;
    object.world.pos = {300.0f, 0.0f, 300.0f};
    other.profile_id = 26; // another object at the same place does not count
    other.world.pos = object.world.pos;
    elsewhere.profile_id = 27; // a profile-27 actor outside the object list does not count
    elsewhere.world.pos = {500.0f, 0.0f, 500.0f};
    m_actor_link(&shell_.play()->actors, &object, kPartObjects);
    m_actor_link(&shell_.play()->actors, &other, kPartObjects);
    m_actor_link(&shell_.play()->actors, &elsewhere, kPartVillagers);
    roll_set_size_reader([](const Actor*) { return g_object_size; });
    struct Case {
        float size, dx;
        bool near;
    };
    // Reach min(20 size + 10, 19) + 19: 29 at size 0, 35 at 0.3, 38 from 0.45 on.
    const Case cases[] = {{0.0f, 28.5f, true},  {0.0f, 29.5f, false}, {0.3f, 34.5f, true},
                          {0.3f, 35.5f, false}, {1.0f, 37.5f, true},  {1.0f, 38.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.dx);
        g_object_size = c.size;
        const Vec3f at{300.0f, 90.0f, 300.0f + c.dx}; // height does not matter
        EXPECT_EQ(roll_near_player_objects(shell_.play(), &at), c.near);
    }
    const Vec3f by_other{500.0f, 0.0f, 500.0f};
    EXPECT_FALSE(roll_near_player_objects(shell_.play(), &by_other));
    // The stored ball: within 39, and only while it is set.
    const Vec3f origin{0.0f, 0.0f, 0.0f}, near_ball{100.0f, 0.0f, 138.5f}, far_ball{100.0f, 0.0f, 139.5f};
    EXPECT_FALSE(roll_near_player_objects(shell_.play(), &origin));
    common_data.rt.ball_position = {100.0f, 0.0f, 100.0f};
    EXPECT_TRUE(roll_near_player_objects(shell_.play(), &near_ball));
    EXPECT_FALSE(roll_near_player_objects(shell_.play(), &far_ball));
    EXPECT_TRUE(roll_near_player_objects(nullptr, &near_ball));
    roll_set_size_reader(nullptr);
    m_actor_unlink(&shell_.play()->actors, &object);
    m_actor_unlink(&shell_.play()->actors, &other);
    m_actor_unlink(&shell_.play()->actors, &elsewhere);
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
