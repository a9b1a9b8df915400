// Behaviour group 5 (bass and bluegill), worked by hand with scripted random draws: the turn step
// by vigor, dashing switched by a turn away and its target speeds, the kicks and the speed floor.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_bass.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "support/game/museum_room.h"

namespace {
using namespace orv::game_test;

class Bass : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        for (int f : {5, 6, 7, 8}) MuseumRoom::donate_fish(f, 1);
        ex = room.build();
    }
    MuseumFish& fish(int i, int16_t yaw) {
        const Vec3f& c = museum_tanks[1].centre;
        return room.poised_fish(i, {c.x, 85.0f, c.z}, yaw);
    }
};

TEST_F(Bass, VigorByFishAndTheLargestTurnStep) {
    struct Case {
        int fish;
        float vigor;
        int16_t step;
    } cases[] = {
        {7, 0.0f, 455},  // the large bass: 2.5 degrees
        {6, 0.5f, 796},  // 4.375 degrees
        {5, 1.0f, 1137}, // the small bass: 6.25 degrees
        {8, 1.0f, 1137}, // the bluegill
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fish);
        EXPECT_FLOAT_EQ(bass_vigor(&ex->fish[c.fish]), c.vigor);
        EXPECT_EQ(ex->fish[c.fish].swim_kind, 11);
        MuseumFish& f = fish(c.fish, 0);
        f.yaw_target = 0x4000;
        f.speed = 0.5f;
        f.timer = f.timer_start = 100;
        bass_cruise(&f, room.play());
        EXPECT_EQ(f.yaw, c.step);
    }
}

TEST_F(Bass, ATurnAwaySwitchesDashing) {
    struct Case {
        int fish;
        bool dashing;
        std::initializer_list<float> draws;
        bool dashing_after;
        float target;
        int16_t limit;
    } cases[] = {
        // Not dashing, 3 in 4: stays out of dashing with target 1.75, above 0.7 + 0.5.
        {5, false, {0.0f, 0.5f, 0.75f, 0.0f, 0.5f}, false, 1.75f, static_cast<int16_t>(6.0f * kFishDegree)},
        // The fourth: dashing, target 0.5 x 0.7 + 0.7.
        {5, false, {0.0f, 0.8f, 0.75f, 0.0f, 0.5f}, true, 1.05f, static_cast<int16_t>(6.0f * kFishDegree)},
        // Dashing always ends, with no draw for it.
        {7, true, {0.0f, 0.75f, 0.0f, 0.5f}, false, 1.75f, static_cast<int16_t>(3.5f * kFishDegree)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fish << " " << c.dashing);
        ScriptedRandom random;
        random.queue(c.draws);
        MuseumFish& f = fish(c.fish, 0x1000);
        if (c.dashing) f.flags |= kBassDash;
        bass_start_turn_away(&f, room.play());
        EXPECT_EQ((f.flags & kBassDash) != 0, c.dashing_after);
        EXPECT_FLOAT_EQ(f.target_speed, c.target);
        EXPECT_EQ(f.turn_limit, c.limit);
        // 45 degrees, positive; the floor 0.15 + 0.025 from the spread draws.
        EXPECT_EQ(f.yaw_target, 0x3000);
        EXPECT_FLOAT_EQ(bass_speed_floor(&f), 0.175f);
        EXPECT_EQ(f.counter, 0);
        EXPECT_EQ(f.behaviour, &bass_turn_away);
    }
    // The collision side: negative when push_dir - yaw is negative as a signed angle.
    ScriptedRandom random;
    random.queue({0.0f, 0.5f, 0.75f, 0.0f, 0.5f});
    MuseumFish& f = fish(5, 0x1000);
    f.flags |= kFishOverlap;
    f.push_dir = static_cast<int16_t>(0x1000 - 0x7000);
    bass_start_turn_away(&f, room.play());
    EXPECT_EQ(f.yaw_target, -0x1000);
}

TEST_F(Bass, KicksAndTheSpeedFloor) {
    MuseumFish& f = fish(5, 0);
    bass_kick(&f, 1);
    EXPECT_EQ(bass_kick_timer(&f), 20);
    EXPECT_FLOAT_EQ(bass_kick_gain(&f), 3.0f);
    bass_kick_timer(&f) = 4;
    bass_kick(&f, 1);
    EXPECT_EQ(bass_kick_timer(&f), 4);
    bass_kick(&f, 0);
    EXPECT_EQ(bass_kick_timer(&f), 15);
    EXPECT_FLOAT_EQ(bass_kick_gain(&f), 4.0f);
    // From rest toward a floor of 0.2 by 1 - 0.97468 of the gap (at most 0.01); from 1 by 0.01.
    for (float start : {0.0f, 1.0f}) {
        MuseumFish& g = fish(5, 0);
        bass_speed_floor(&g) = 0.2f;
        g.speed = start;
        bass_motion(&g, room.play());
        EXPECT_NEAR(g.speed, start == 0.0f ? 0.2f * (1.0f - 0.97468f) : 0.99f, 1e-5f);
    }
}

} // namespace
