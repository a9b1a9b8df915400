// Moving collision objects and temporary obstacles: slot limits and removal, boats, ground on
// overlapping objects, the walls of turned objects, riders and hits, and the temporary
// obstacles' growth, expiry and blocking.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orv::game_test;

// Exercises moving ground objects, boats and temporary obstacles on a small synthetic field. A Box
// holds the position, facing, hit list and record that one registration points at, so a test moves
// or turns the object by writing to the Box and the next query sees it. Tests register objects,
// call a query such as m_collision_bg_move_ground or the full m_collision_bg_check_actor, then
// read the outcome from the actor and from the Box's hits. The slots outlive a single test, so the
// fixture clears them before and after, and a Box must keep its address while registered.
struct Box {
    Vec3f pos{}, prev{};
    int16_t facing = 0;
    BgMovingHits hits{};
    BgMovingObject record{};
    int32_t slot = -1;
    // Sets prev equal to pos so the object starts with no displacement to hand to a rider. The 22
    // is the ground attribute that a rider's flags later give back.
    int32_t add(Vec3f at, float height, int shape_index = 0, float range = 80.0f) {
        pos = prev = at;
        slot = m_collision_bg_move_add(&record, &pos, &prev, &facing, height, nullptr, nullptr, &hits, nullptr,
                                       shape_index, 22, range);
        return slot;
    }
};

class BgMoveTest : public ::testing::Test {
protected:
    // Several tests expect slot numbers counted from 0, which holds only if nothing is left
    // registered from an earlier test.
    void SetUp() override {
        common_block_clear();
        m_collision_bg_move_clear_all();
        m_collision_bg_clear_temp_obstacles();
    }
    void TearDown() override {
        m_collision_bg_move_clear_all();
        m_collision_bg_clear_temp_obstacles();
    }
    CollisionField field_{2, 2};
};

TEST_F(BgMoveTest, SixtyFourSlotsThenRefusedAndRemovalRules) {
    // All 65 boxes exist before the first add: growing the vector later would move them and leave
    // the registered pointers dangling.
    std::vector<Box> boxes(65);
    for (int i = 0; i < 64; i++) ASSERT_EQ(boxes[i].add({100.0f, 0.0f, 100.0f}, 10.0f), i);
    EXPECT_EQ(boxes[64].add({100.0f, 0.0f, 100.0f}, 10.0f), -1);
    EXPECT_EQ(boxes[64].record.position, nullptr); // the record stays untouched
    // Numbers outside 0 to 63 are ignored, so all 64 records must still be there afterwards.
    m_collision_bg_move_remove(70);
    m_collision_bg_move_remove(-1);
    for (int i = 0; i < 64; i++) EXPECT_NE(m_collision_bg_move_record(i), nullptr);
    m_collision_bg_move_remove(5);
    EXPECT_EQ(m_collision_bg_move_record(5), nullptr);
    EXPECT_EQ(boxes[5].record.position, nullptr); // zeroed
    m_collision_bg_move_remove(5);                // empty: nothing
    // Slot 5 is the one gap, so the box that was refused before now gets it.
    EXPECT_EQ(boxes[64].add({100.0f, 0.0f, 100.0f}, 10.0f), 5);
}

TEST_F(BgMoveTest, HigherSlotWinsWhereObjectsOverlap) {
    Box tall, low;
    tall.add({200.0f, 0.0f, 200.0f}, 50.0f);
    // Both boxes cover the point, tall from slot 0 and low from slot 1. The later slot decides, so
    // the answer is 10 although the other top is at 50.
    low.add({200.0f, 0.0f, 200.0f}, 10.0f);
    float top = 0.0f;
    const Vec3f p = {205.0f, 0.0f, 195.0f};
    EXPECT_EQ(m_collision_bg_move_ground(&top, &p), 1);
    EXPECT_FLOAT_EQ(top, 10.0f);
    // Beyond the rectangle (shape 0: 20 each way) and beyond the range: none, top -500.
    const Vec3f off = {225.0f, 0.0f, 200.0f};
    // x 225 is 25 from the centre, past the extent of 20. A miss still writes top, replacing the
    // 10 left by the call before.
    EXPECT_EQ(m_collision_bg_move_ground(&top, &off), -1);
    EXPECT_FLOAT_EQ(top, -500.0f);
}

TEST_F(BgMoveTest, WallsOfTurnedObjects) {
    Box box;
    box.add({200.0f, 5.0f, 200.0f}, 30.0f, 1); // extents +x 60, -x 20, -z 20, +z 20
    // Each wall runs 5 past the corners. The -z face spans x 180 to 260 at z 180, so its ends are
    // 175 and 265. A quarter turn (0x4000) puts it on x 180, from z 225 to 135. Its angle is
    // 0x8000 plus the facing, hence 0x8005 and 0xC000.
    const struct {
        int16_t facing;
        float nx, nz;         // the normal of the -z face
        float sx, sz, ex, ez; // its ends
        uint16_t angle;
    } cases[] = {
        // Under 0.05 degrees the walls stay on the axes but the angles still turn.
        {5, 0.0f, -1.0f, 175.0f, 180.0f, 265.0f, 180.0f, 0x8005},
        {0x4000, -1.0f, 0.0f, 180.0f, 225.0f, 180.0f, 135.0f, 0xC000},
    };
    for (const auto& c : cases) {
        box.facing = c.facing;
        BgWallList list{};
        const Vec3f actor = {210.0f, 0.0f, 210.0f};
        m_collision_bg_move_walls(&list, &actor, 0);
        ASSERT_EQ(list.count, 4);
        const BgWall& w = list.walls[0];
        EXPECT_NEAR(w.nx, c.nx, 1e-4) << c.facing;
        EXPECT_NEAR(w.nz, c.nz, 1e-4) << c.facing;
        EXPECT_NEAR(w.sx, c.sx, 1e-3) << c.facing;
        EXPECT_NEAR(w.sz, c.sz, 1e-3) << c.facing;
        EXPECT_NEAR(w.ex, c.ex, 1e-3) << c.facing;
        EXPECT_NEAR(w.ez, c.ez, 1e-3) << c.facing;
        EXPECT_EQ(static_cast<uint16_t>(w.angle), c.angle) << c.facing;
        // The base at y 5 plus the height of 30.
        EXPECT_FLOAT_EQ(w.start_top, 35.0f);
        EXPECT_FLOAT_EQ(w.start_bottom, 5.0f);
        EXPECT_EQ(m_collision_bg_wall_class(&w), 2);
    }
    // Out of range: no walls.
    BgWallList list{};
    const Vec3f far = {400.0f, 0.0f, 400.0f};
    // The actor is about 283 away, well past the range of 80.
    m_collision_bg_move_walls(&list, &far, 0);
    EXPECT_EQ(list.count, 0);
}

TEST_F(BgMoveTest, RidersAreCarriedListedUpToFiveAndBoatsCarryNobody) {
    Box box;
    box.add({200.0f, 0.0f, 200.0f}, 10.0f);
    // Six actors ride but the hit list holds five, so the sixth must be lifted and carried without
    // being listed.
    for (int16_t profile = 1; profile <= 6; profile++) {
        Actor a{};
        a.profile_id = profile;
        // A zeroed Actor would hold 0 here, which is a real slot number; -1 means no object
        // underfoot.
        a.moving_ground_slot = -1;
        // Starts 2 below the top of 10, so the check has to lift the actor onto the box.
        a.last_pos = a.world.pos = {200.0f, 8.0f, 200.0f};
        m_collision_bg_check_actor(nullptr, &a, 10.0f, 0.0f, 0, 0, 0);
        EXPECT_FLOAT_EQ(a.world.pos.y, 10.0f);
        EXPECT_TRUE(a.bg.flags & kBgOnMoving);
        EXPECT_EQ(a.moving_ground_slot, box.slot);
        EXPECT_EQ((a.bg.flags >> kBgAttrShift) & 63u, 22u);
        if (profile == 6) {
            // The box moves by (10, 0, 0): the rider's next check carries it along.
            box.prev = box.pos;
            // The carry is pos minus prev, so prev has to take the old position before pos
            // changes: 210 - 200 moves the rider from 200 to 210.
            box.pos.x += 10.0f;
            a.last_pos = a.world.pos;
            m_collision_bg_check_actor(nullptr, &a, 10.0f, 0.0f, 0, 0, 0);
            EXPECT_FLOAT_EQ(a.world.pos.x, 210.0f);
            EXPECT_TRUE(a.bg.flags & kBgOnMoving);
        }
    }
    // Profiles were added in order 1 to 6, so the last entry is 5 and the sixth actor's two checks
    // added nothing.
    EXPECT_EQ(box.hits.rider_count, 5);
    EXPECT_EQ(box.hits.riders[4], 5);

    // A boat's previous position is its position: a rider is never moved by it.
    Vec3f boat_pos = {400.0f, 0.0f, 400.0f};
    int16_t boat_facing = 0;
    // These ints serve just as distinct addresses, the keys by which a boat is added and removed.
    int owner_a = 0, owner_b = 0, owner_c = 0;
    const int32_t slot = m_collision_bg_boat_add(&owner_a, &boat_pos, &boat_facing);
    ASSERT_GE(slot, 0);
    Actor rider{};
    rider.profile_id = 1;
    rider.moving_ground_slot = -1;
    rider.last_pos = rider.world.pos = {400.0f, 25.0f, 400.0f};
    m_collision_bg_check_actor(nullptr, &rider, 10.0f, 0.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(rider.world.pos.y, 30.0f);
    // The boat moves 15 but the rider must stay at x 400, unlike the rider of the box above.
    boat_pos.x += 15.0f;
    rider.last_pos = rider.world.pos;
    m_collision_bg_check_actor(nullptr, &rider, 10.0f, 0.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(rider.world.pos.x, 400.0f);
    // Both boat records in use: -1, not a slot number.
    EXPECT_GE(m_collision_bg_boat_add(&owner_b, &boat_pos, &boat_facing), 0);
    EXPECT_EQ(m_collision_bg_boat_add(&owner_c, &boat_pos, &boat_facing), -1);
    // owner_c was refused and has no boat, so removal answers 1. For owner_a it answers 0 and
    // frees the boat's slot as well.
    EXPECT_EQ(m_collision_bg_boat_remove(&owner_c), 1);
    EXPECT_EQ(m_collision_bg_boat_remove(&owner_a), 0);
    EXPECT_EQ(m_collision_bg_move_record(slot), nullptr);
}

TEST_F(BgMoveTest, WallHitsAreRecordedForTheOwner) {
    Box box;
    box.add({200.0f, 0.0f, 200.0f}, 30.0f);
    Actor a{};
    a.profile_id = 42;
    a.moving_ground_slot = -1;
    a.last_pos = {200.0f, 0.0f, 160.0f};
    a.world.pos = {200.0f, 0.0f, 172.0f}; // 8 short of the -z face at 180
    a.bg.flags = kBgOnGround;
    m_collision_bg_check_actor(nullptr, &a, 10.0f, 0.0f, 0, 0, 0);
    // The face at 180 less the radius of 10 gives 170, so the actor is pushed back 2 from 172.
    EXPECT_NEAR(a.world.pos.z, 170.0f, 1e-4);
    ASSERT_EQ(box.hits.hit_count, 1);
    EXPECT_EQ(box.hits.hits[0].profile, 42);
    // The recorded angle is that of the face hit: the -z face of an unturned box is 0x8000.
    EXPECT_EQ(box.hits.hits[0].angle, static_cast<int16_t>(0x8000));
}

TEST_F(BgMoveTest, TemporaryObstacleGrowsThenExpires) {
    const Vec3f p = {100.0f, 0.0f, 100.0f};
    const int32_t slot = m_collision_bg_add_temp_obstacle(&p, 0.0f, 19.0f, 12);
    ASSERT_EQ(slot, 0);
    const BgTempObstacle* t = m_collision_bg_temp_obstacle(slot);
    EXPECT_FLOAT_EQ(t->obstacle.radius, 0.0f); // the first update ran at creation
    // The radius after update n is 19 * (n - 1) / 12: about 1.58 at the second and 17.42 at the
    // twelfth, with the obstacle still active.
    for (int update = 2; update <= 12; update++) {
        m_collision_bg_update_temp_obstacles();
        EXPECT_NEAR(t->obstacle.radius, 19.0f * static_cast<float>(update - 1) / 12.0f, 1e-4) << update;
        EXPECT_TRUE(t->active);
    }
    m_collision_bg_update_temp_obstacles(); // the 13th
    EXPECT_FLOAT_EQ(t->obstacle.radius, 19.0f);
    EXPECT_FALSE(t->active);
    EXPECT_EQ(t->obstacle.kind, 1);
    // Units are 40 wide, so x 100 lies in unit 2.
    EXPECT_EQ(t->obstacle.ux, 2);
    // A frozen slot never gets a radius.
    const int32_t frozen = m_collision_bg_add_temp_obstacle(&p, 16.0f, 19.0f, -100);
    // The negative count stops both growth and expiry: the radius stays 0 despite a start value of
    // 16.
    for (int i = 0; i < 5; i++) m_collision_bg_update_temp_obstacles();
    EXPECT_FLOAT_EQ(m_collision_bg_temp_obstacle(frozen)->obstacle.radius, 0.0f);
    EXPECT_TRUE(m_collision_bg_temp_obstacle(frozen)->active);
    // Three at most.
    EXPECT_GE(m_collision_bg_add_temp_obstacle(&p, 1.0f, 1.0f, 5), 0);
    // The expired obstacle no longer takes a place, so the frozen one and these two make up the
    // three.
    EXPECT_GE(m_collision_bg_add_temp_obstacle(&p, 1.0f, 1.0f, 5), 0);
    EXPECT_EQ(m_collision_bg_add_temp_obstacle(&p, 1.0f, 1.0f, 5), -1);
}

TEST_F(BgMoveTest, ChecksPushAgainstTheLiveTemporaryObstaclesOnly) {
    const Vec3f expired = {100.0f, 0.0f, 100.0f}, live = {300.0f, 0.0f, 300.0f};
    // With a count of 1 the creation update is the first and the call below the second, which ends
    // it.
    ASSERT_EQ(m_collision_bg_add_temp_obstacle(&expired, 19.0f, 19.0f, 1), 0);
    ASSERT_EQ(m_collision_bg_add_temp_obstacle(&live, 19.0f, 19.0f, 100), 1);
    m_collision_bg_update_temp_obstacles(); // slot 0 expires; slot 1 remains the one live obstacle
    ASSERT_FALSE(m_collision_bg_temp_obstacle(0)->active);
    const struct {
        Vec3f centre;
        float after;
    } cases[] = {{expired, 125.0f}, {live, 329.0f}};
    for (const auto& c : cases) {
        Actor a{};
        a.profile_id = 1;
        a.moving_ground_slot = -1;
        // Starts 40 away, outside the reach of 19 + 10 = 29, and moves to 25, inside it. The live
        // obstacle pushes the actor out to 329; the expired one leaves it at 125.
        a.last_pos = {c.centre.x + 40.0f, 0.0f, c.centre.z};
        a.world.pos = {c.centre.x + 25.0f, 0.0f, c.centre.z};
        a.bg.flags = kBgOnGround;
        m_collision_bg_check_actor(nullptr, &a, 10.0f, 0.0f, 1, 0, 1);
        EXPECT_NEAR(a.world.pos.x, c.after, 1e-4) << c.centre.x;
    }
    // Flat obstacles do not stop a check in mode 0.
    Actor a{};
    a.profile_id = 1;
    a.moving_ground_slot = -1;
    a.last_pos = {340.0f, 0.0f, 300.0f};
    a.world.pos = {325.0f, 0.0f, 300.0f};
    a.bg.flags = kBgOnGround;
    // The same move as in the live case, with just the fifth argument changed from 1 to 0.
    m_collision_bg_check_actor(nullptr, &a, 10.0f, 0.0f, 0, 0, 1);
    EXPECT_FLOAT_EQ(a.world.pos.x, 325.0f);
}

TEST_F(BgMoveTest, SideDirections) {
    const float expect[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    // Sides 4 and 5 check that the number wraps at four, giving the directions of 0 and 1 again.
    for (int side = 0; side < 6; side++) {
        float out[2];
        m_collision_bg_side_direction(out, side);
        EXPECT_FLOAT_EQ(out[0], expect[side & 3][0]);
        EXPECT_FLOAT_EQ(out[1], expect[side & 3][1]);
    }
}

} // namespace
