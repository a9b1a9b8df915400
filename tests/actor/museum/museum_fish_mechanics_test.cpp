// The swimming mechanics shared by the fish groups, worked from their formulas: weeds and fish
// pushing, the large fish of tank 3, tank walls and rocks, the water flow, the wall steering,
// headings, the random helpers and what makes a fish notice the player.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_ugui.h"
#include "game/player_records.h"
#include "support/game/museum_room.h"

#include <cmath>
#include <cstring>

namespace {
using namespace orv::game_test;

class FishMechanics : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    MuseumFishExhibit* build(std::initializer_list<int> fish) {
        for (int f : fish) MuseumRoom::donate_fish(f, 1);
        ex = room.build();
        return ex;
    }
    // A fish standing still at a point, its pivot there too.
    MuseumFish& at(int i, float x, float y, float z, int16_t yaw = 0) {
        MuseumFish& f = ex->fish[i];
        f.position = f.pivot = {x, y, z};
        f.yaw = f.yaw_target = yaw;
        f.speed = f.target_speed = 0.0f;
        f.bend = f.turn_rate = 0;
        f.flags = kFishPresent;
        f.push_total = 0.0f;
        return f;
    }
};

TEST_F(FishMechanics, WeedsBendAwayAndPushTheFish) {
    build({0, 22});
    for (MuseumWeed& w : ex->weeds) w.bend = {0, 0, 0};
    MuseumFish& f = at(0, 185, 80, 170);    // 6 from weed 0 along +x
    MuseumFish& big = at(22, 141, 80, -28); // 10 in front of weed 5 along -z
    museum_fish_weed_push(ex);
    // Reach 12.5, push (5 + 7.5 - 6) x 0.1 = 0.65 along +x.
    EXPECT_NEAR(f.position.x, 185.65f, 1e-4f);
    EXPECT_NEAR(f.position.z, 170.0f, 1e-4f);
    EXPECT_NE(f.flags & kFishTouchedWeed, 0);
    EXPECT_NEAR(ex->weeds[0].bend.x, -0.65f * 0.4f * 1.5f, 1e-4f);
    EXPECT_EQ(ex->weeds[0].sway_target, 637);
    // The big tank's weeds reach 10 further; their cosines are held at 0.1 (weed) and 0.2 (fish):
    // push (10 + 15 - 10) x 0.1 = 1.5.
    EXPECT_NEAR(big.position.z, -28.0f + 0.2f * 1.5f, 1e-4f);
    EXPECT_NEAR(ex->weeds[5].bend.z, -0.1f * 0.7f * 1.5f * 1.5f, 1e-4f);
    // A fish above the weed's top and a long bend held to 4.
    at(0, 185, 95, 170);
    f.flags = kFishPresent;
    ex->weeds[0].bend = {-9, 0, 12};
    museum_fish_weed_push(ex);
    EXPECT_EQ(f.flags & kFishTouchedWeed, 0);
    at(0, 185, 80, 170);
    ex->weeds[0].bend = {0, 0, -6};
    museum_fish_weed_push(ex);
    EXPECT_NE(f.flags & kFishTouchedWeed, 0);
    const Vec3f& b = ex->weeds[0].bend;
    EXPECT_NEAR(std::sqrt(b.x * b.x + b.z * b.z), 4.0f, 1e-4f);
}

TEST_F(FishMechanics, FishAtOnePivotPushEachOther) {
    build({12, 17});
    MuseumFish& a = at(12, 220, 80, 460);
    MuseumFish& b = at(17, 220, 80, 460);
    a.swim_kind = 10; // always pushed sideways
    const float depth = b.depth_offset;
    museum_fish_collide(ex);
    // v = -0.2 x 6; a: B = 0.5 / 1.1 x 0.4, s = 0.2 x 20.4 x B, along heading 0 (+z).
    const float ba = 0.5f / 1.1f * 0.4f, bb = 0.6f / 1.1f * 0.5f;
    EXPECT_NEAR(a.position.z, 460.0f + 0.2f * 20.4f * ba, 1e-4f);
    EXPECT_FLOAT_EQ(a.position.y, 80.0f);
    // b: the vertical share |B v| is below s, so it sinks and keeps lower.
    EXPECT_NEAR(b.position.y, 80.0f - 1.2f * bb, 1e-4f);
    EXPECT_NEAR(b.depth_offset, depth - 1.2f * bb, 1e-4f);
    EXPECT_FLOAT_EQ(b.position.z, 460.0f);
    EXPECT_NEAR(b.push_total, 0.2f * 20.4f * bb, 1e-4f); // pushed by the heavier fish
    EXPECT_EQ(a.push_total, 0.0f);
    EXPECT_NE(a.flags & kFishOverlap, 0);
    EXPECT_NE(b.flags & kFishOverlap, 0);
    EXPECT_EQ(a.collider, &b);
    EXPECT_EQ(b.collider, &a);
    EXPECT_EQ(a.nearest, &b);
    EXPECT_EQ(static_cast<uint16_t>(a.push_dir), 0x8000);
    EXPECT_EQ(b.push_dir, 0);
    // The same against a fish pinned to a wall on the push's side: its weight counts twice.
    at(12, 220, 80, 460).swim_kind = 10;
    at(17, 220, 80, 460).flags |= kFishWallFront;
    b.wall_dir = 0;
    museum_fish_collide(ex);
    EXPECT_NEAR(a.position.z, 460.0f + 0.2f * 20.4f * (1.0f / 1.6f * 0.4f), 1e-4f);
    // Apart: no overlap, but still the nearest.
    at(12, 220, 80, 400);
    at(17, 220, 80, 460);
    museum_fish_collide(ex);
    EXPECT_EQ(a.flags & kFishOverlap, 0);
    EXPECT_EQ(a.nearest, &b);
}

TEST_F(FishMechanics, TheLargeFishOfTank3KeepOthersOff) {
    build({24, 39});
    struct Case {
        Vec3f p, q;
        Vec3f p_after, q_after;
    } cases[] = {
        // lz 17, lx 36.4, oy 13.5: along z.
        {{430, 75, 435}, {420, 75, 430}, {430, 75, 435.5f}, {420, 75, 429.95f}},
        // oy 11.5 below min(ox, oz) 12: along y.
        {{430, 77, 435}, {420, 75, 430}, {430, 77.25f, 435}, {420, 74.95f, 430}},
        // ox 6.4 below oz 16: along x.
        {{450, 75, 431}, {420, 75, 430}, {450.5f, 75, 431}, {419.95f, 75, 430}},
        // The big fish stays once 10 past its z limit.
        {{430, 75, 440}, {420, 75, 445}, {430, 75, 439.5f}, {420, 75, 445}},
        // Out of reach.
        {{430, 75, 448}, {420, 75, 430}, {430, 75, 448}, {420, 75, 430}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        MuseumFish& p = at(24, c.p.x, c.p.y, c.p.z);
        MuseumFish& q = at(39, c.q.x, c.q.y, c.q.z);
        p.swim_kind = 0;
        q.swim_kind = 7;
        museum_fish_push_big_fish(ex);
        EXPECT_NEAR(p.position.x, c.p_after.x, 1e-4f);
        EXPECT_NEAR(p.position.y, c.p_after.y, 1e-4f);
        EXPECT_NEAR(p.position.z, c.p_after.z, 1e-4f);
        EXPECT_NEAR(q.position.x, c.q_after.x, 1e-4f);
        EXPECT_NEAR(q.position.y, c.q_after.y, 1e-4f);
        EXPECT_NEAR(q.position.z, c.q_after.z, 1e-4f);
    }
}

TEST_F(FishMechanics, TankWallsAndRocks) {
    build({0, 12, 22});
    struct Case {
        int fish;
        Vec3f position;
        int16_t yaw;
        Vec3f after;
        uint16_t walls;
        uint16_t wall_dir;
    } cases[] = {
        // Tank 2, facing +x: W = 54 - 8, the pivot 4.5 behind.
        {12, {280, 100, 460}, 0x4000, {270.5f, 100, 460}, kFishWallHighX, 0x4000},
        // Tank 0, facing +z: the low-x and back corner.
        {0, {160, 100, 160}, 0, {167.8f, 100, 175.5f}, kFishWallLowX | kFishWallBack, 0xA000},
        // Tank 0's rock: lifted onto it when the climb is shorter than both pushes...
        {0, {230, 70, 180}, 0, {230, 85, 180}, kFishWallHighX | kFishWallBack, 0x6000},
        // ... else pushed out along the shorter way.
        {0, {230, 60, 180}, 0, {230, 60, 201}, kFishWallHighX | kFishWallBack, 0x6000},
        // The large tank: its back bulges with x and tilts the wall.
        {22, {326, 80, -40}, 0x4000, {326, 80, -32}, kFishWallBack, 0x8000},
        {22, {416, 80, -30}, 0x4000, {416, 80, -23}, kFishWallBack, static_cast<uint16_t>(0x8000 - 1820)},
        // Inside: no walls.
        {12, {220, 100, 460}, 0x4000, {220, 100, 460}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fish << " at " << c.position.x << "," << c.position.z);
        MuseumFish& f = at(c.fish, c.position.x, c.position.y, c.position.z, c.yaw);
        museum_fish_update_pivot(&f);
        museum_fish_tank_bounds(&f, room.play());
        EXPECT_NEAR(f.position.x, c.after.x, 1e-3f);
        EXPECT_NEAR(f.position.y, c.after.y, 1e-3f);
        EXPECT_NEAR(f.position.z, c.after.z, 1e-3f);
        EXPECT_EQ(f.flags & kFishWalls, c.walls);
        EXPECT_EQ(static_cast<uint16_t>(f.wall_dir), c.wall_dir);
    }
    // The distances to the walls after the first case.
    MuseumFish& f = at(12, 280, 100, 460, 0x4000);
    museum_fish_update_pivot(&f);
    museum_fish_tank_bounds(&f, room.play());
    EXPECT_NEAR(f.room_high_x, 0.0f, 1e-3f);
    EXPECT_NEAR(f.room_low_x, 92.0f, 1e-3f);
    EXPECT_NEAR(f.room_front, 511.6f - 460.0f, 1e-3f);
    EXPECT_NEAR(f.room_back, 460.0f - 408.4f, 1e-3f);
}

TEST_F(FishMechanics, FlowStaysFiniteAndRunsDownTheRiver) {
    build({12, 17});
    MuseumFish& a = at(12, 230, 80, 470, static_cast<int16_t>(0xC000));
    MuseumFish& b = at(17, 230, 80, 470);
    a.nearest = &b;
    b.nearest = &a;
    Vec3f drift{};
    museum_fish_water_flow(&drift, &a, room.play());
    // Downstream: v.x at most -1, x 1.1, x 0.2; the drift moves 0.1 of it at most.
    EXPECT_FLOAT_EQ(drift.x, -0.1f);
    EXPECT_TRUE(std::isfinite(drift.y));
    EXPECT_TRUE(std::isfinite(drift.z));
    museum_fish_water_flow(&drift, &b, room.play());
    EXPECT_TRUE(std::isfinite(drift.x) && std::isfinite(drift.y) && std::isfinite(drift.z));
}

TEST_F(FishMechanics, WallSteeringSlowsAndTurnsAlongTheWall) {
    build({0, 5});
    // Tank 0, standing still 10 from the front wall, heading 0x1000: the turn still follows it.
    MuseumFish& f = at(0, 220, 80, 220, 0x1000);
    f.room_low_x = f.room_high_x = f.room_back = 50.0f;
    f.room_front = 10.0f;
    f.behaviour = &museum_fish_cruise;
    museum_fish_wall_steer(&f);
    EXPECT_EQ(f.speed, 0.0f);
    EXPECT_EQ(f.yaw_target, 0x1000 + 136); // (1.5 degrees) / 2
    // Tank 1 does not turn a fish of kind 0 but slows it heading into the wall: 0.1 x 1 held to 0.02.
    MuseumFish& g = at(5, 420, 80, 220, 0);
    g.swim_kind = 0; // the bass's own kind 11 turns along walls
    g.room_low_x = g.room_high_x = g.room_back = 50.0f;
    g.room_front = 10.0f;
    g.speed = 1.0f;
    g.behaviour = &museum_fish_cruise;
    museum_fish_wall_steer(&g);
    EXPECT_FLOAT_EQ(g.speed, 0.98f);
    EXPECT_EQ(g.yaw_target, 0);
    // Approaching the player, it does not slow.
    g.behaviour = &ugui_approach;
    museum_fish_wall_steer(&g);
    EXPECT_FLOAT_EQ(g.speed, 0.98f);
    // Far from every wall nothing happens.
    g.room_front = 20.0f;
    g.behaviour = &museum_fish_cruise;
    museum_fish_wall_steer(&g);
    EXPECT_FLOAT_EQ(g.speed, 0.98f);
}

TEST_F(FishMechanics, Headings) {
    build({0, 12});
    struct Case {
        int fish;
        int16_t yaw;
        std::initializer_list<float> draws;
        uint16_t heading;
    } cases[] = {
        {0, 0x5000, {0.5f}, 0x5000},         {0, 0x1000, {0.5f}, 0x3000},         {0, -0x5000, {0.5f}, 0xB000},
        {0, -0x1000, {0.5f}, 0xD000},        {12, -0x1000, {0.5f, 0.5f}, 0x3000}, // upstream four times in five
        {12, -0x1000, {0.9f, 0.5f}, 0xD000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fish << " " << c.yaw);
        ScriptedRandom random;
        random.queue(c.draws);
        MuseumFish& f = at(c.fish, 220, 80, 220, c.yaw);
        f.tank = museum_fish_table[c.fish].tank;
        EXPECT_EQ(static_cast<uint16_t>(museum_fish_side_heading(&f)), c.heading);
    }
    // The player 30 along +x and 40 above the fish's eye line.
    MuseumFish& f = at(0, 220, 80, 220);
    room.place_player(250, 220);
    int16_t yaw = 0, pitch = 0;
    float distance = 0.0f;
    museum_fish_player_direction(&f, room.play(), &yaw, &pitch, &distance);
    EXPECT_EQ(yaw, 0x4000);
    EXPECT_NEAR(pitch, 53.1301f * 182.04445f, 40.0f);
    EXPECT_FLOAT_EQ(distance, 30.0f);
    // Dodging a fish ahead on the left: at right angles, on the side the fish turns to.
    MuseumFish& g = at(12, 220, 80, 460, 0x1000);
    MuseumFish& h = at(0, 240, 80, 460);
    g.collider = &h;
    g.push_dir = 0x1234;
    EXPECT_EQ(static_cast<uint16_t>(museum_fish_dodge_heading(&g, room.play())), 0x4000 + 0xC000 - 0x10000);
    g.yaw = 0x5000;
    EXPECT_EQ(static_cast<uint16_t>(museum_fish_dodge_heading(&g, room.play())), 0x8000);
    g.yaw = static_cast<int16_t>(0xC000);
    EXPECT_EQ(museum_fish_dodge_heading(&g, room.play()), 0x1234);
}

TEST(FishRandom, EdgeAndSpreadFavourTheEnds) {
    struct Case {
        float u, v, edge, spread;
    } cases[] = {
        {0.75f, 0.0f, 0.75f, 0.25f},   // u = 0.5 kept
        {0.25f, 0.81f, 0.05f, -0.45f}, // u = -0.5 replaced by -0.9
        {0.5f, 0.5f, 0.5f + 0.5f * std::sqrt(0.5f), 0.5f * std::sqrt(0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        ScriptedRandom random;
        random.queue({c.u, c.v, c.u, c.v});
        EXPECT_NEAR(museum_fish_random_edge(10.0f), c.edge * 10.0f, 1e-4f);
        EXPECT_NEAR(museum_fish_random_spread(10.0f), c.spread * 10.0f, 1e-4f);
    }
}

TEST_F(FishMechanics, WhatTheFishNotice) {
    use_fresh_player(0);
    build({2, 23, 24, 30});
    uint8_t* record = player_current();
    auto pocket = [&](uint16_t item) { std::memcpy(record + kPrPockets, &item, 2); };
    struct Case {
        int16_t zone;
        uint16_t item;
        bool koi, kingyo, piranha;
    } cases[] = {
        {3, 0, false, false, true},      {0, 0, false, false, false},     {0, 0x2806, true, false, false},
        {0, 0x2810, false, true, false}, {3, 0x2806, false, false, true}, {1, 0x2806, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.item);
        pocket(c.item);
        ex->player_tank = c.zone;
        ex->fish[23].tank = 0; // the goldfish's zone for this table
        EXPECT_EQ(museum_fish_notices_player(&ex->fish[2]), c.koi);
        EXPECT_EQ(museum_fish_notices_player(&ex->fish[23]), c.kingyo);
        EXPECT_EQ(museum_fish_notices_player(&ex->fish[24]), c.piranha);
    }
}

TEST_F(FishMechanics, RipplesEveryEightFramesUnlessFacingAwayFromAWall) {
    build({26});
    MuseumFish& f = at(26, 230, 60, 200, 0x1000);
    f.ripple_timer = 0.0f;
    for (int frame = 1; frame <= 16; frame++) {
        room.effects.clear();
        museum_fish_ripple(&f, room.play());
        SCOPED_TRACE(frame);
        ASSERT_EQ(room.effects.size(), frame % 8 == 0 ? 1u : 0u);
        if (room.effects.empty()) continue;
        const MuseumEffect& e = room.effects[0];
        EXPECT_EQ(e.type, 69);
        EXPECT_EQ(e.priority, 2);
        EXPECT_EQ(static_cast<uint16_t>(e.angle), 0x9000);
        EXPECT_EQ(e.param_a, 7);
        EXPECT_FLOAT_EQ(e.position.x, 230.0f);
        EXPECT_FLOAT_EQ(e.position.y, 115.0f);
        EXPECT_FLOAT_EQ(e.position.z, 200.0f);
    }
    // Against the back wall but heading away from it: no ring.
    f.flags |= kFishWallBack;
    f.wall_dir = static_cast<int16_t>(0x8000);
    room.effects.clear();
    for (int frame = 0; frame < 8; frame++) museum_fish_ripple(&f, room.play());
    EXPECT_TRUE(room.effects.empty());
}

TEST_F(FishMechanics, ClimbAngle) {
    EXPECT_EQ(museum_fish_climb_angle(5.0f, 0.0f), 0x4000);
    EXPECT_EQ(museum_fish_climb_angle(-5.0f, 0.0f), -0x4000);
    EXPECT_EQ(museum_fish_climb_angle(0.0f, 0.0f), 0);
    EXPECT_NEAR(museum_fish_climb_angle(1.0f, 1.0f), 0x2000, 2);
    EXPECT_NEAR(museum_fish_climb_angle(-1.0f, 1.0f), -0x2000, 2);
}

} // namespace
