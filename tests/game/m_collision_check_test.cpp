// The actor check and its wall step on synthetic fields: landing, ledges and slopes, water,
// the no-apply and fast-player rules, the keep-in-rectangle check, contact flags, step walls
// and their heights, the wall limit, wall ends by option, item obstacles and pair walls.
#include "support/game/game_harness.h"

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace orv::game_test;

struct Walker {
    Actor a{};
    explicit Walker(int16_t profile = 1) {
        a.profile_id = profile;
        a.moving_ground_slot = -1;
    }
    // Last position, this frame's position and the flags before the check.
    void put(const Vec3f& last, const Vec3f& now, uint32_t flags = kBgOnGround) {
        a.last_pos = last;
        a.world.pos = now;
        a.bg.flags = flags;
    }
    uint32_t attr_field() const { return (a.bg.flags >> kBgAttrShift) & 63u; }
};

class BgCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        m_collision_bg_move_reset();
        m_collision_bg_clear_temp_obstacles();
        m_collision_bg_clear_inner_area();
    }
    CollisionField field_{2, 2};
};

TEST_F(BgCheckTest, StillActorKeepsBit23AndLands) {
    field_.flat_rect(0, 0, 10, 10, 0, 1); // ground at 10
    Walker w;
    const Vec3f p = at_unit(4, 4, 0, 0, 8.0f);
    w.put(p, p, kBgStill | 0x10000000u);
    w.a.velocity.y = -3.0f;
    Vec3f push;
    m_collision_bg_check_actor(&push, &w.a, 18.0f, 0.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(w.a.world.pos.y, 10.0f);
    EXPECT_FLOAT_EQ(push.y, 2.0f);
    EXPECT_FLOAT_EQ(w.a.velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(w.a.bg.ground_y, 10.0f);
    EXPECT_EQ(w.a.bg.flags, kBgOnGround | kBgStill | 0x10000000u);
    // Moving clears the still bit.
    w.put(p, at_unit(4, 4, 3, 0, 10.0f));
    m_collision_bg_check_actor(nullptr, &w.a, 18.0f, 0.0f, 0, 0, 0);
    EXPECT_EQ(w.a.bg.flags & kBgStill, 0u);
}

TEST_F(BgCheckTest, LedgeLeavesTheGroundButAGentleSlopeIsFollowed) {
    // A drop of 30 larger than the move of 4: bit 14, no landing.
    field_.flat_rect(0, 0, 4, 10, 0, 3);
    Walker w;
    w.put(at_unit(4, 4, 18, 0, 30.0f), at_unit(5, 4, -18, 0, 29.0f));
    m_collision_bg_check_actor(nullptr, &w.a, 10.0f, 0.0f, 0, 0, 0);
    EXPECT_TRUE(w.a.bg.flags & kBgLeftGround);
    EXPECT_FALSE(w.a.bg.flags & kBgOnGround);
    EXPECT_FLOAT_EQ(w.a.world.pos.y, 29.0f);
    // On the slope rising toward +x (height 15 at dx 10, 10 at the centre): moving 10 down the
    // slope with a drop of 4.9 follows it.
    field_.set_word(8, 8, CollisionField::word(0, 1, 0, 0, 2, 2));
    w.put(at_unit(8, 8, 10, 0, 15.0f), at_unit(8, 8, 0, 0, 14.9f));
    m_collision_bg_check_actor(nullptr, &w.a, 10.0f, 0.0f, 0, 0, 0);
    EXPECT_TRUE(w.a.bg.flags & kBgOnGround);
    EXPECT_FALSE(w.a.bg.flags & kBgLeftGround);
    EXPECT_FLOAT_EQ(w.a.world.pos.y, 10.0f);
}

TEST_F(BgCheckTest, WaterBottomAndSurface) {
    field_.flat_rect(0, 0, 10, 10, 14, 0); // surface 20
    const struct {
        float y, after;
        uint32_t flags;
    } cases[] = {{-25.0f, 0.0f, kBgOnGround | kBgInWater}, {10.0f, 10.0f, kBgInWater}, {25.0f, 25.0f, 0}};
    for (const auto& c : cases) {
        Walker w;
        w.put(at_unit(5, 5, 0, 0, c.y), at_unit(5, 5, 2, 0, c.y), 0);
        m_collision_bg_check_actor(nullptr, &w.a, 18.0f, 0.0f, 0, 0, 0);
        EXPECT_FLOAT_EQ(w.a.world.pos.y, c.after) << c.y;
        EXPECT_EQ(w.a.bg.flags & (kBgOnGround | kBgInWater), c.flags) << c.y;
        EXPECT_EQ(w.attr_field(), 14u) << c.y;
    }
}

TEST_F(BgCheckTest, NoApplyStillMovesByObstaclesOnly) {
    field_.item(5, 5, 0x804); // tree at (220, 220), radius 19
    Walker w;
    w.put({265.0f, 0.0f, 220.0f}, {250.0f, -5.0f, 220.0f});
    Vec3f push;
    m_collision_bg_check_actor(&push, &w.a, 18.0f, 0.0f, 0, 1, 0);
    EXPECT_FLOAT_EQ(w.a.world.pos.x, 257.0f); // out to 19 + 18
    EXPECT_FLOAT_EQ(w.a.world.pos.y, -5.0f);
    EXPECT_FLOAT_EQ(push.y, 5.0f);
    EXPECT_FLOAT_EQ(push.x, 0.0f);
    EXPECT_TRUE(w.a.bg.flags & kBgWallKind0);
}

TEST_F(BgCheckTest, PlayerMovingOver100SkipsWallsAndObstaclesButLands) {
    field_.item(5, 5, 0x804);
    for (int16_t profile : {0, 1}) {
        Walker w(profile);
        w.put({370.0f, 0.0f, 220.0f}, {250.0f, -5.0f, 220.0f});
        m_collision_bg_check_actor(nullptr, &w.a, 18.0f, 0.0f, 0, 0, 0);
        EXPECT_FLOAT_EQ(w.a.world.pos.x, profile == 0 ? 250.0f : 257.0f) << profile;
        EXPECT_FLOAT_EQ(w.a.world.pos.y, 0.0f) << profile;
    }
}

TEST_F(BgCheckTest, KeepInRectangleNeedsAMove) {
    Walker w;
    const Vec3f origin = {40.0f, 0.0f, 40.0f};
    w.put({10.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 10.0f});
    Vec3f out{1, 1, 1};
    m_collision_bg_keep_in_rect(&out, &w.a, &origin, 100.0f, 100.0f, 5.0f, 0.0f);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(w.a.world.pos.x, 10.0f);
    w.put({10.0f, 0.0f, 150.0f}, {12.0f, 0.0f, 150.0f});
    m_collision_bg_keep_in_rect(&out, &w.a, &origin, 100.0f, 100.0f, 5.0f, 0.0f);
    EXPECT_FLOAT_EQ(w.a.world.pos.x, 45.0f);
    EXPECT_FLOAT_EQ(w.a.world.pos.z, 135.0f);
    EXPECT_FLOAT_EQ(out.x, 33.0f);
    EXPECT_FLOAT_EQ(out.z, -15.0f);
}

TEST_F(BgCheckTest, HeldBetweenTwoFacingWalls) {
    // Corridors one unit wide between units 30 high, the actor facing +z: one along z (walls
    // facing +x on the left, bit 8, and -x on the right, bit 9), one along x (a wall facing +z
    // behind, bit 10, and one facing -z in front, bits 7 and 26).
    const struct {
        bool along_z;
        int16_t first, second;
        uint32_t bits;
    } cases[] = {{true, 0x4000, static_cast<int16_t>(0xC000), (1u << 8) | (1u << 9)},
                 {false, 0x0000, static_cast<int16_t>(0x8000), (1u << 10) | (1u << 7) | kBgFrontWall}};
    for (const auto& c : cases) {
        CollisionField field(2, 2);
        Walker w;
        if (c.along_z) {
            field.flat_rect(4, 0, 4, 10, 0, 3);
            field.flat_rect(6, 0, 6, 10, 0, 3);
            w.put(at_unit(5, 5, 0, -2), at_unit(5, 5, 0, 0));
        } else {
            field.flat_rect(0, 4, 10, 4, 0, 3);
            field.flat_rect(0, 6, 10, 6, 0, 3);
            w.put(at_unit(5, 5, -2, 0), at_unit(5, 5, 0, 0));
        }
        m_collision_bg_check_actor(nullptr, &w.a, 21.0f, 0.0f, 0, 0, 0);
        const uint32_t f = w.a.bg.flags;
        EXPECT_EQ((f >> kBgContactShift) & 7u, 2u) << c.along_z;
        EXPECT_TRUE(f & kBgHeld) << c.along_z;
        EXPECT_TRUE(f & kBgWallKind0) << c.along_z;
        EXPECT_EQ(f & c.bits, c.bits) << c.along_z;
        EXPECT_EQ(w.a.bg.walls[0].angle, c.first) << c.along_z;
        EXPECT_EQ(w.a.bg.walls[1].angle, c.second) << c.along_z;
        EXPECT_FLOAT_EQ(w.a.bg.contact_top, 30.0f);
        EXPECT_FLOAT_EQ(w.a.bg.contact_bottom, 0.0f);
    }
}

TEST_F(BgCheckTest, StepWallsFaceTheLowerUnit) {
    BgUnitInfo square[9];
    BgWallList list{};
    m_collision_bg_build_unit_square(square, 5, 5, 3);
    m_collision_bg_build_walls(&list, square, 3, 0, 0, 0, 0);
    EXPECT_EQ(list.count, 0); // equal flat units
    field_.flat(5, 5, 0, 1);
    m_collision_bg_build_unit_square(square, 5, 5, 3);
    m_collision_bg_build_walls(&list, square, 3, 0, 0, 0, 0);
    ASSERT_EQ(list.count, 4);
    struct Expect {
        float sx, sz, ex, ez;
        int16_t angle;
        float nx, nz;
    };
    // In square order: (5,5) with its -z and -x neighbours, (6,5) with -x, (5,6) with -z.
    const Expect expect[4] = {{195, 200, 245, 200, static_cast<int16_t>(0x8000), 0, -1},
                              {200, 195, 200, 245, static_cast<int16_t>(0xC000), -1, 0},
                              {240, 195, 240, 245, 0x4000, 1, 0},
                              {195, 240, 245, 240, 0x0000, 0, 1}};
    for (int i = 0; i < 4; i++) {
        const BgWall& w = list.walls[i];
        EXPECT_FLOAT_EQ(w.sx, expect[i].sx) << i;
        EXPECT_FLOAT_EQ(w.sz, expect[i].sz) << i;
        EXPECT_FLOAT_EQ(w.ex, expect[i].ex) << i;
        EXPECT_FLOAT_EQ(w.ez, expect[i].ez) << i;
        EXPECT_EQ(w.angle, expect[i].angle) << i;
        EXPECT_FLOAT_EQ(w.nx, expect[i].nx) << i;
        EXPECT_FLOAT_EQ(w.nz, expect[i].nz) << i;
        EXPECT_FLOAT_EQ(w.start_top, 10.0f);
        EXPECT_FLOAT_EQ(w.start_bottom, 0.0f);
        EXPECT_EQ(m_collision_bg_wall_class(&w), 0);
    }
    // Option 1 stops at the unit corners.
    list.count = 0;
    m_collision_bg_build_walls(&list, square, 3, 1, 0, 0, 0);
    EXPECT_NEAR(list.walls[0].sx, 200.0f, 1e-4);
    EXPECT_NEAR(list.walls[0].ex, 240.0f, 1e-4);
}

TEST_F(BgCheckTest, ShoreRuleFlattensShoreUnitsAgainstAttribute23) {
    // U (5, 5) of attribute 23 at 10; its -z neighbour a shore unit 28 rising to 20 at its +z edge.
    field_.flat(5, 5, 23, 1);
    field_.set_word(5, 4, CollisionField::word(28, 1, 0, 2, 2, 0));
    const struct {
        int32_t shore;
        uint32_t u_attr;
        int count;
        uint16_t angle;
    } cases[] = {{1, 23, 1, 0x8000}, // the shore unit stands at its lowest corner, 0: below U
                 {0, 23, 1, 0x0000}, // as it is: its edge at 20 stands above U
                 {1, 0, 0, 0}};      // beside another ground: no wall
    for (const auto& c : cases) {
        field_.flat(5, 5, c.u_attr, 1);
        BgUnitInfo square[9];
        BgWallList list{};
        m_collision_bg_build_unit_square(square, 5, 5, 3);
        m_collision_bg_build_walls(&list, square, 3, 0, 0, 0, c.shore);
        // Only the pair (5, 5) - (5, 4) is of interest: the wall on z 200.
        int found = 0;
        uint16_t angle = 0;
        for (int32_t i = 0; i < list.count; i++) {
            if (list.walls[i].sz == 200.0f && list.walls[i].ez == 200.0f && list.walls[i].sx == 195.0f) {
                found++;
                angle = static_cast<uint16_t>(list.walls[i].angle);
            }
        }
        EXPECT_EQ(found, c.count) << c.shore << "/" << c.u_attr;
        if (c.count) EXPECT_EQ(angle, c.angle) << c.shore << "/" << c.u_attr;
    }
}

TEST_F(BgCheckTest, StepWallPassableOnlyWellAboveItsTop) {
    field_.flat_rect(4, 6, 6, 6, 0, 1); // a row 10 high from z 240
    const struct {
        float y, z;
        bool held;
    } cases[] = {{12.5f, 235.0f, false}, {11.5f, 230.0f - 0.00001f, true}};
    for (const auto& c : cases) {
        Walker w;
        w.put({220.0f, c.y, 225.0f}, {220.0f, c.y, 235.0f}, 0);
        m_collision_bg_check_actor(nullptr, &w.a, 10.0f, 0.0f, 0, 0, 0);
        EXPECT_NEAR(w.a.world.pos.z, c.z, 1e-4) << c.y;
        EXPECT_EQ((w.a.bg.flags & kBgWallKind0) != 0, c.held) << c.y;
        if (c.held) {
            // Facing +z into a wall facing -z: the front test.
            EXPECT_TRUE(w.a.bg.flags & (1u << 7));
            EXPECT_TRUE(w.a.bg.flags & kBgFrontWall);
            EXPECT_EQ(w.a.bg.front_wall_angle, static_cast<int16_t>(0x8000));
        }
    }
}

TEST_F(BgCheckTest, NoWallBeyondTheLimit) {
    field_.flat(5, 5, 0, 1);
    field_.set_word(4, 4, CollisionField::word(30, 1, 2, 1, 0, 1, true));
    BgUnitInfo square[9];
    m_collision_bg_build_unit_square(square, 5, 5, 3);
    BgWallList list{};
    list.count = kBgWallLimit;
    m_collision_bg_build_walls(&list, square, 3, 0, 1, 1, 0);
    const BgObstacle pair[2] = {{220, 0, 220, 80, 19, 0, 5, 5}, {260, 0, 220, 80, 19, 0, 6, 5}};
    m_collision_bg_build_pair_walls(&list, pair, 2);
    EXPECT_EQ(list.count, kBgWallLimit);
    EXPECT_EQ(m_collision_bg_wall_add(&list), nullptr);
    // With room: the split wall, the step walls, the attribute wall and four pair walls.
    list.count = 0;
    m_collision_bg_build_walls(&list, square, 3, 0, 1, 1, 0);
    const int32_t unit_walls = list.count;
    EXPECT_GE(unit_walls, 6);
    m_collision_bg_build_pair_walls(&list, pair, 2);
    EXPECT_EQ(list.count, unit_walls + 4);
}

TEST_F(BgCheckTest, WallEndsByOption) {
    field_.flat(5, 5, 0, 3);
    // Moving +x beside the block's -x face, just below its -z edge.
    const struct {
        int16_t option;
        float x;
    } cases[] = {{0, 190.0f}, {1, 200.0f - std::sqrt(84.0f)}};
    for (const auto& c : cases) {
        Walker w;
        w.put({186.0f, 0.0f, 196.0f}, {196.0f, 0.0f, 196.0f});
        m_collision_bg_check_actor(nullptr, &w.a, 10.0f, 0.0f, 0, 0, c.option);
        EXPECT_NEAR(w.a.world.pos.x, c.x, 1e-3) << c.option;
        EXPECT_NEAR(w.a.world.pos.z, 196.0f, 1e-3) << c.option;
        if (c.option == 1) EXPECT_NEAR(vec2_distance(w.a.world.pos.x, w.a.world.pos.z, 200, 200), 10.0f, 1e-3);
    }
}

TEST_F(BgCheckTest, TreePushesOutToTheSumOfRadii) {
    field_.item(5, 5, 0x804);
    const struct {
        float d, after;
        bool contact;
    } cases[] = {{30.0f, 37.0f, true}, {38.5f, 38.5f, true}, {37.0f, 37.0f, false}, {45.0f, 45.0f, false}};
    for (const auto& c : cases) {
        Walker w;
        w.put({220.0f + 60.0f, 0.0f, 220.0f}, {220.0f + c.d, 0.0f, 220.0f});
        m_collision_bg_check_actor(nullptr, &w.a, 18.0f, 0.0f, 0, 0, 0);
        EXPECT_NEAR(w.a.world.pos.x - 220.0f, c.after, 1e-4) << c.d;
        EXPECT_EQ((w.a.bg.flags & kBgWallKind0) != 0, c.contact) << c.d;
        if (c.contact) EXPECT_EQ(w.a.bg.walls[0].angle, 0x4000) << c.d;
    }
    // Starting the frame inside the tree's radius: no push.
    Walker inside;
    inside.put({230.0f, 0.0f, 220.0f}, {235.0f, 0.0f, 220.0f});
    m_collision_bg_check_actor(nullptr, &inside.a, 18.0f, 0.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(inside.a.world.pos.x, 235.0f);
    // A tree's top below the foot + 3 lets the actor over it.
    Walker above;
    above.put({280.0f, 78.0f, 220.0f}, {250.0f, 78.0f, 220.0f}, 0);
    m_collision_bg_check_actor(nullptr, &above.a, 18.0f, 0.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(above.a.world.pos.x, 250.0f);
}

TEST_F(BgCheckTest, DiagonalTreesStopAWalkingVillager) {
    field_.item(5, 5, 0x804);
    field_.item(6, 6, 0x804);
    // Across the diagonal between (220, 220) and (260, 260), toward -x +z.
    for (int16_t mode : {1, 0}) {
        Walker w;
        Vec3f pos = {250.0f, 0.0f, 230.0f};
        w.put(pos, pos);
        for (int frame = 0; frame < 8; frame++) {
            w.a.last_pos = w.a.world.pos;
            w.a.world.pos.x -= 3.0f;
            w.a.world.pos.z += 3.0f;
            m_collision_bg_check_actor(nullptr, &w.a, 10.0f, 0.0f, mode, 0, 1);
        }
        // Signed distance from the diagonal, positive on the starting side.
        const float side = (w.a.world.pos.x - w.a.world.pos.z) * 0.70710677f;
        if (mode == 1)
            EXPECT_GE(side, -0.01f);
        else
            EXPECT_LT(side, -10.0f);
    }
}

TEST_F(BgCheckTest, ProbeReportsTheResultOfAGivenPosition) {
    field_.flat_rect(0, 0, 10, 10, 14, 0);
    const Vec3f last = at_unit(5, 5, 0, 0, -25.0f), now = at_unit(5, 5, 1, 0, -25.0f);
    BgCheckResult result;
    std::memset(&result, 0x55, sizeof result);
    Vec3f push;
    m_collision_bg_check_probe(&push, &result, &now, &last, 0, 0, 1, 18.0f, 0.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ(push.y, 25.0f);
    EXPECT_EQ(result.flags & (kBgOnGround | kBgInWater), kBgOnGround | kBgInWater);
    EXPECT_EQ(result.leading[0], 0);
    EXPECT_EQ(result.walls[0].angle, kBgNoContact);
}

} // namespace
