// Behaviour groups 6 (salmon, sea bass) and 7 (sea bream, beakfish), worked by hand with scripted
// random draws: edging out of the back weeds, the dawdle late in a leg and the sprint through a
// tight turn, the sea bream's reversal, who gives way to whom, and the swing at the glass.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_sake.h"
#include "actor/museum/museum_fish_tai.h"
#include "support/game/museum_room.h"

namespace {
using namespace orv::game_test;

void sake_idle(MuseumFish*, PlayState*) {}

class Sake : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        for (int f : {22, 31, 36, 37}) MuseumRoom::donate_fish(f, 1);
        ex = room.build();
    }
    MuseumFish& fish(int i, float dx, int16_t yaw) {
        const Vec3f& c = museum_tanks[4].centre;
        MuseumFish& f = room.poised_fish(i, {c.x + dx, 80.0f, c.z - 20.0f}, yaw);
        f.speed = f.target_speed = 0.3f;
        f.timer = f.timer_start = 100;
        f.room_low_x = f.room_high_x = f.room_back = f.room_front = 100.0f;
        return f;
    }
};

TEST_F(Sake, EdgingOutOfTheBackWeeds) {
    struct Case {
        int fish;
        MuseumFishProc swim;
        int16_t target, after;
    } cases[] = {
        {22, &sake_swim, static_cast<int16_t>(0x9000), static_cast<int16_t>(0x9000 + 273)},
        {22, &sake_swim, 0x7000, 0x7000 - 273},
        {22, &sake_swim, 0x2000, 0x2000}, // already facing away from the back
        {37, &tai_swim, static_cast<int16_t>(0x9000), static_cast<int16_t>(0x9000 + 273)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fish << " " << c.target);
        MuseumFish& f = fish(c.fish, 0, c.target);
        f.flags |= kFishTouchedWeed;
        const float z = f.position.z;
        c.swim(&f, room.play());
        EXPECT_FLOAT_EQ(f.position.z, z + 0.05f);
        EXPECT_EQ(f.yaw_target, c.after);
    }
}

TEST_F(Sake, DawdlingLateInALegAndSprintingThroughATightTurn) {
    // The dawdling speed: 0.15 + an edge draw of 0.15 (u = 0.5, v = 0: 0.75 x 0.15).
    MuseumFish& f = fish(22, 0, 0x4000);
    ScriptedRandom random;
    random.queue({0.5f, 0.5f, 0.75f, 0.0f});
    sake_start_swim(&f, room.play());
    EXPECT_NEAR(sake_slow_speed(&f), 0.15f + 0.75f * 0.15f, 1e-6f);
    EXPECT_EQ(f.timer_start, 120 + 110);
    EXPECT_FLOAT_EQ(f.target_speed, 0.3f + 0.5f);
    struct Case {
        int16_t elapsed, bend, turn_rate;
        float speed, after;
    } cases[] = {
        {80, 0, 0, 0.3f, 0.3f + 0.02f},                  // early in the leg: toward 0.8 by at most 0.02
        {81, 0, 0, 0.3f, 0.3f - 0.005f * 0.0375f},       // late: toward 0.2625 by 1 - 0.995 of the gap
        {81, 3000, 1000, 0.3f, 0.3f + 0.25f},            // a tight turn being finished: toward 0.8
        {81, 2730, 1000, 0.3f, 0.3f - 0.005f * 0.0375f}, // not bent enough
        {10, 3000, 1000, 1.0f, 1.0f - 0.1f},             // above: toward max(0.8, target) by half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << " " << c.bend);
        f.behaviour = &sake_idle;
        f.timer_start = 200;
        f.timer = static_cast<int16_t>(200 - c.elapsed);
        f.bend = c.bend;
        f.turn_rate = c.turn_rate;
        f.speed = c.speed;
        f.target_speed = 0.8f;
        sake_slow_speed(&f) = 0.2625f;
        sake_move(&f, room.play());
        EXPECT_NEAR(f.speed, c.after, 1e-5f);
    }
}

TEST_F(Sake, TheSeaBreamReversesOneTimeInTen) {
    struct Case {
        int16_t yaw;
        float front, back;
        std::initializer_list<float> draws;
        int16_t target;
    } cases[] = {
        {0x1000, 50, 100, {0.05f}, static_cast<int16_t>(0x1000 + 0x7000)}, // back roomier, yaw >= 0: +
        {0x1000, 100, 50, {0.05f}, static_cast<int16_t>(0x1000 - 0x7000)},
        {-0x1000, 100, 50, {0.05f}, static_cast<int16_t>(-0x1000 + 0x7000)},
        {-0x1000, 50, 100, {0.05f}, static_cast<int16_t>(-0x1000 - 0x7000)},
        // Otherwise up to turn_range toward the roomier side: cos 0x1000 x (50 - 100) < 0, so +.
        {0x1000, 50, 100, {0.5f, 0.5f}, static_cast<int16_t>(0x1000 + 0x1555 / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.front);
        ScriptedRandom random;
        random.queue(c.draws);
        random.queue_repeat(0.5f, 4);
        MuseumFish& f = fish(37, 0, c.yaw);
        f.room_front = c.front;
        f.room_back = c.back;
        f.timer = -1;
        tai_swim(&f, room.play());
        EXPECT_EQ(f.yaw_target, c.target);
        EXPECT_GT(f.timer, 0);
    }
    EXPECT_EQ(0x7000, static_cast<int32_t>(157.5f * 182.04445f + 0.5f));
}

TEST_F(Sake, WhoGivesWay) {
    // Fish 22 (weight 0.7), 31 (0.85) and 37 (0.45) overlapping, the push measure (at most 1) past its half.
    struct Case {
        int fish, collider;
        bool dodges;
    } cases[] = {
        {22, 37, true}, // the salmon turns only when it is the heavier one
        {22, 31, false},
        {37, 22, true}, // the sea bream turns for a heavier fish
        {37, 22 + 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fish << " " << c.collider);
        MuseumFish& other = fish(c.collider % 100, 10, 0);
        MuseumFish& f = fish(c.fish, 0, 0x4000);
        f.flags |= kFishOverlap;
        f.collider = &other;
        f.push_total = 0.6f;
        const float saved_weight = other.params.weight;
        if (c.collider >= 100) other.params.weight = 0.1f;
        (c.fish == 37 ? &tai_swim : &sake_swim)(&f, room.play());
        other.params.weight = saved_weight;
        EXPECT_EQ(f.yaw_target != 0x4000, c.dodges);
    }
}

// In play: the collision pass is what pushes, and the bream's own swim reads it. Held touching the
// heavier salmon ahead of it, the bream turns aside; the salmon, pushed by
// nothing heavier, keeps its course.
TEST(SakeInTheTank, TheSeaBreamGivesWayToTheHeavierSalmonItTouches) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int f : {22, 37}) MuseumRoom::donate_fish(f, 1);
    MuseumFishExhibit* ex = room.build();
    room.place_player(600, 700);
    MuseumFish& bream = ex->fish[37];
    MuseumFish& salmon = ex->fish[22];
    bream.yaw_target = salmon.yaw_target = 0x4000;
    for (int step = 1; step <= 10; step++) {
        for (MuseumFish* f : {&bream, &salmon}) {
            f->position = f->pivot = {f == &bream ? 320.0f : 326.0f, 90.0f, 10.0f};
            f->yaw = 0x4000;
            f->timer = f->timer_start = 500;
            f->behaviour = f == &bream ? &tai_swim : &sake_swim;
        }
        museum_fish_step(ex, room.play());
    }
    // The dodge heading is a right angle off the salmon ahead (+x), on the bream's side: toward 0.
    EXPECT_LT(bream.yaw_target, 0x4000 - 10 * 300);
    EXPECT_GE(bream.yaw_target, 0);
    EXPECT_EQ(salmon.yaw_target, 0x4000);
}

TEST_F(Sake, SwingingAboutAtTheGlass) {
    struct Case {
        uint16_t wall;
        int16_t wall_dir, yaw, target;
        int16_t after;
        bool sharp;
    } cases[] = {
        {kFishWallFront, 0, 0x1000, 0x1000, 17294, true},
        {kFishWallFront, 0, -0x1000, -0x1000, static_cast<int16_t>(48242), true},
        {kFishWallHighX, 0x4000, 0x3000, 0x3000, static_cast<int16_t>(0x4000 + 34589), true},
        {kFishWallHighX, 0x4000, 0x5000, 0x5000, static_cast<int16_t>(0x4000 + 30947), true},
        // A target already away from the wall: nothing.
        {kFishWallFront, 0, 0x1000, 0x5000, 0x5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wall << " " << c.yaw);
        MuseumFish& f = fish(22, 0, c.yaw);
        f.yaw_target = c.target;
        f.flags |= c.wall;
        f.wall_dir = c.wall_dir;
        f.behaviour = &sake_swim;
        sake_wall_turn(&f);
        EXPECT_EQ(f.yaw_target, c.after);
        EXPECT_EQ(f.behaviour == &sake_sharp_turn, c.sharp);
    }
    // The sea bream leaves out the target test.
    MuseumFish& f = fish(37, 0, 0x1000);
    f.yaw_target = 0x5000;
    f.flags |= kFishWallFront;
    f.behaviour = &tai_swim;
    tai_wall_turn(&f);
    EXPECT_EQ(f.yaw_target, 17294);
    EXPECT_EQ(f.behaviour, &tai_swim); // 17,294 is within 8,192 of 0x5000
}

} // namespace
