// The eel worked by hand: the route picks, the ends of routes and loops, the rest of a step carried
// past a waypoint, the slowing only while bent, and the travelling wave of its joints.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_unagi.h"
#include "support/game/museum_room.h"

#include <cmath>

namespace {
using namespace orv::game_test;

void unagi_hold(MuseumFish*, PlayState*) {}

class Eel : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        MuseumRoom::donate_fish(26, 1);
        ex = room.build();
    }
    MuseumFish& eel(MuseumFishProc behaviour, int16_t route, int16_t passed, int16_t waypoint, const Vec3f& at) {
        MuseumFish& f = room.poised_fish(26, at, 0);
        f.behaviour = behaviour;
        unagi_route(&f) = route;
        unagi_passed(&f) = passed;
        unagi_waypoint(&f) = waypoint;
        f.speed = 0.5f;
        return f;
    }
};

TEST_F(Eel, NeverTheSameRouteTwice) {
    struct Case {
        int16_t route;
        float draw;
        int16_t picked;
    } cases[] = {{0, 0.1f, 1}, {0, 0.5f, 1}, {0, 0.9f, 2}, {2, 0.9f, 0}, {1, 0.5f, 2}, {1, 0.0f, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.route << " " << k.draw);
        ScriptedRandom random;
        random.queue({k.draw});
        MuseumFish& f = eel(&unagi_route_forward, k.route, 0, 1, {228, 57, 192});
        EXPECT_EQ(unagi_pick_route(&f), k.picked);
    }
}

TEST_F(Eel, RouteEndsLeadToALoopHalfTheTime) {
    const Vec3f start{228, 57, 192};
    struct Case {
        const char* name;
        MuseumFishProc behaviour;
        int16_t route, passed, waypoint;
        std::initializer_list<float> draws;
        MuseumFishProc behaviour_after;
        int16_t route_after, passed_after, waypoint_after;
    } cases[] = {
        {"forward end: loop A", &unagi_route_forward, 0, 24, 0, {0.7f}, &unagi_loop_a, 0, 0, 1},
        {"forward end: another route", &unagi_route_forward, 0, 24, 0, {0.3f, 0.5f}, &unagi_route_forward, 1, 0, 1},
        {"backward end: loop B", &unagi_route_backward, 0, 1, 0, {0.7f}, &unagi_loop_b, 0, 0, 18},
        // Picked 0 is the route in use: the next one; backward it heads for its last point.
        {"backward end: another route", &unagi_route_backward, 0, 1, 0, {0.3f, 0.0f}, &unagi_route_backward, 1, 0, 19},
        // The first arrival going backward counts from the end.
        {"backward start", &unagi_route_backward, 0, 0, 0, {}, &unagi_route_backward, 0, 24, 24},
        {"loop A end: backward on another route", &unagi_loop_a, 0, 11, 0, {0.5f}, &unagi_route_backward, 1, 0, 19},
        {"loop A goes on", &unagi_loop_a, 0, 5, 0, {}, &unagi_loop_a, 0, 6, 1},
        {"loop B end: forward on another route", &unagi_loop_b, 2, 1, 0, {0.9f}, &unagi_route_forward, 0, 0, 1},
        {"loop B goes on", &unagi_loop_b, 2, 5, 0, {}, &unagi_loop_b, 2, 4, 18},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedRandom random;
        random.queue(k.draws);
        MuseumFish& f = eel(k.behaviour, k.route, k.passed, k.waypoint, start);
        f.behaviour(&f, room.play());
        EXPECT_EQ(f.behaviour, k.behaviour_after);
        EXPECT_EQ(unagi_route(&f), k.route_after);
        EXPECT_EQ(unagi_passed(&f), k.passed_after);
        EXPECT_EQ(unagi_waypoint(&f), k.waypoint_after);
    }
}

TEST_F(Eel, TheRestOfAStepIsCarriedPastTheWaypoint) {
    // Route 0: points 3 (245, 58, 225), 4 (252, 59, 233), 5 (254, 60, 245). The eel is 0.3 short
    // of point 4 and moves 1.0: 0.7 on toward point 5 along (2, 1, 12) / 12.2066.
    const Vec3f p3{245, 58, 225}, p4{252, 59, 233};
    const float l34 = std::sqrt(114.0f);
    const Vec3f at{p4.x - 0.3f * 7 / l34, p4.y - 0.3f / l34, p4.z - 0.3f * 8 / l34};
    MuseumFish& f = eel(&unagi_route_forward, 0, 3, 4, at);
    f.speed = 1.0f;
    unagi_route_forward(&f, room.play());
    const float l45 = std::sqrt(149.0f);
    EXPECT_NEAR(f.position.x, 252.0f + 0.7f * 2 / l45, 1e-3f);
    EXPECT_NEAR(f.position.y, 59.0f + 0.7f * 1 / l45, 1e-3f);
    EXPECT_NEAR(f.position.z, 233.0f + 0.7f * 12 / l45, 1e-3f);
    EXPECT_EQ(unagi_passed(&f), 4);
    EXPECT_EQ(unagi_waypoint(&f), 5);
    (void)p3;
    // At a route's change the rest still heads for the old route's point of the new index:
    // route 0's point 1 (231, 57, 203), 0.5 along (3, 0, 11) / 11.4018.
    ScriptedRandom random;
    random.queue({0.3f, 0.5f});
    MuseumFish& g = eel(&unagi_route_forward, 0, 24, 0, {228, 57, 192});
    unagi_route_forward(&g, room.play());
    const float l01 = std::sqrt(130.0f);
    EXPECT_NEAR(g.position.x, 228.0f + 0.5f * 3 / l01, 1e-3f);
    EXPECT_NEAR(g.position.z, 192.0f + 0.5f * 11 / l01, 1e-3f);
}

TEST_F(Eel, BetweenPushesItSlowsOnlyWhileBent) {
    struct Case {
        const char* name;
        int16_t timer, bend;
        float target, speed_after;
    } cases[] = {
        // Bent more than it turns: toward cos 0 x 0.1 by 0.025 of the gap.
        {"bent", 100, 0x1000, 0.9f, 0.5f - 0.4f * 0.025f},
        {"straight glide keeps its speed", 100, 0, 0.9f, 0.5f},
        // The first 40 steps of a push: toward the target by 0.15, at most 0.1 x cos 0.
        {"just pushed", 990, 0, 0.9f, 0.5f + 0.4f * 0.15f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MuseumFish& f = eel(&unagi_hold, 0, 3, 4, {240, 58, 230});
        f.timer = k.timer;
        f.timer_start = 1000;
        f.bend = k.bend;
        f.turn_rate = 0;
        f.target_speed = k.target;
        f.draw_offset = {0.0f, 0.1f, 0.0f};
        unagi_move(&f, room.play());
        EXPECT_NEAR(f.speed, k.speed_after, 1e-6f);
    }
}

TEST(EelDraw, TheWaveThroughFiveJoints) {
    MuseumFish f{};
    f.wiggle = 0x2000;
    f.wiggle_phase = 0x4000;
    f.bend = 0x100;
    unagi_bend2(&f) = 0;
    unagi_bend3(&f) = 100;
    const int16_t expected[6] = {0, 4096, -256, -8192, -120, 4096};
    for (int j = 1; j <= 5; j++) {
        SCOPED_TRACE(j);
        RotAngles r{0, 0, 0};
        Vec3f t{};
        unagi_joint(nullptr, nullptr, j, nullptr, nullptr, &f, &r, &t);
        EXPECT_EQ(r.y, expected[j]);
    }
    // The largest wave is held at a quarter turn.
    f.wiggle = 0x7000;
    RotAngles r{0, 0, 0};
    Vec3f t{};
    unagi_joint(nullptr, nullptr, 3, nullptr, nullptr, &f, &r, &t);
    EXPECT_EQ(r.y, -0x4000);
}

} // namespace
