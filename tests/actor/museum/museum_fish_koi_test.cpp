// Behaviour group 3 (koi and dace), worked by hand with scripted random draws: which fish come for
// the player's food, the tail kick squeezing the body, the kicks by kind, the turn away forgetting
// its remembered side, and the roll and joints of its draw.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_koi.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/player_records.h"
#include "support/game/museum_room.h"

#include <cstring>

namespace {
using namespace orv::game_test;

constexpr float kDeg = 182.04445f;

void hold_still(MuseumFish*, PlayState*) {}

class Koi : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        use_fresh_player(0);
        for (int f : {2, 3, 11}) MuseumRoom::donate_fish(f, 1);
        ex = room.build();
    }
    MuseumFish& fish(int i, float x, float y, float z, int16_t yaw) { return room.poised_fish(i, {x, y, z}, yaw); }
};

TEST_F(Koi, OnlyTheTwoKoiComeForTheirFood) {
    uint16_t item = 0x2806;
    std::memcpy(player_current() + kPrPockets, &item, 2);
    ex->player_tank = 0;
    const Vec3f& c = museum_tanks[0].centre;
    struct Case {
        int fish;
        bool comes;
        int16_t timer;
    } cases[] = {
        {2, true, (100 + 75) >> 1}, // half of 100 + 0.5 x 150
        {3, true, (100 + 60) >> 1},
        {11, false, 150 + 60},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fish);
        ScriptedRandom random;
        random.queue_repeat(0.5f, 12);
        MuseumFish& f = fish(k.fish, c.x, 80, c.z, 0);
        f.behaviour = &koi_cruise;
        f.timer = 0;
        koi_brain(&f, room.play());
        EXPECT_EQ(f.timer_start, k.timer);
        EXPECT_EQ(f.behaviour == &museum_fish_back_off, k.comes);
        // Every decision starts with a kick of kind 0: 25 + 3 steps, gain 6.5.
        EXPECT_EQ(koi_kick_timer(&f), 28);
        EXPECT_FLOAT_EQ(koi_kick_gain(&f), 6.5f);
    }
    // Without the item nobody comes.
    item = 0;
    std::memcpy(player_current() + kPrPockets, &item, 2);
    ScriptedRandom random;
    random.queue_repeat(0.5f, 12);
    MuseumFish& f = fish(2, c.x, 80, c.z, 0);
    f.behaviour = &koi_cruise;
    f.timer = 0;
    koi_brain(&f, room.play());
    EXPECT_NE(f.behaviour, &museum_fish_back_off);
}

TEST_F(Koi, AKickSqueezesTheBodyAndItRecovers) {
    // Fish 2: cruise 0.35 + burst 0.3. With target speed 0.35 at rest the stretch goal is
    // 0.2 + 0.8 x (1 - 0.35 / 0.65) = 0.569231, the play speed goal 0.35 x 6.5 / 0.65 + 0.15.
    MuseumFish& f = fish(2, 200, 80, 200, 0);
    f.behaviour = &hold_still;
    f.timer = f.timer_start = 1000;
    f.target_speed = 0.35f;
    koi_stretch(&f) = 1.0f;
    koi_kick_gain(&f) = 6.5f;
    koi_kick_timer(&f) = 5;
    f.skeleton.frame.speed = 1.0f;
    // Half the gap a step, at most 0.1 (stretch) and 0.5 (play speed); afterwards back toward 1
    // by 0.025 a step and toward 0.3 by 0.1 a step.
    const float stretch[] = {0.9f, 0.8f, 0.7f, 0.634615f, 0.601923f, 0.626923f, 0.651923f};
    const float play_speed[] = {1.5f, 2.0f, 2.5f, 3.0f, 3.325f, 3.225f, 3.125f};
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        koi_move(&f, room.play());
        EXPECT_NEAR(koi_stretch(&f), stretch[i], 1e-5f);
        EXPECT_NEAR(f.skeleton.frame.speed, play_speed[i], 1e-5f);
        EXPECT_EQ(koi_kick_timer(&f), i < 5 ? 4 - i : 0);
    }
}

TEST_F(Koi, KicksByKind) {
    struct Case {
        int16_t running;
        int kind;
        int16_t timer;
        float gain;
    } cases[] = {
        {0, 0, 25 + 5, 6.5f}, {0, 1, 20 + 3, 5.0f},
        {0, 2, 45 + 5, 1.0f}, {7, 0, 25 + 5, 6.5f}, // kind 0 restarts a running kick
        {7, 1, 7, 2.0f},      {7, 2, 7, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << " " << c.kind);
        ScriptedRandom random;
        random.queue({0.99f});
        MuseumFish& f = fish(2, 200, 80, 200, 0);
        koi_kick_timer(&f) = c.running;
        koi_kick_gain(&f) = 2.0f;
        koi_kick(&f, c.kind);
        EXPECT_EQ(koi_kick_timer(&f), c.timer);
        EXPECT_FLOAT_EQ(koi_kick_gain(&f), c.gain);
    }
}

TEST_F(Koi, TurningAwayForgetsTheRememberedSide) {
    struct Case {
        float draw;
        uint16_t flags;
        int32_t turn;
        uint16_t side;
    } cases[] = {
        // 60 degrees on the remembered side, which is then the only one kept.
        {0.0f, kFishAvoidNegative, -10922, kFishAvoidNegative},
        // The wall decides; the remembered positive side is dropped.
        {0.0f, kFishWallHighX | kFishAvoidPositive, -10922, kFishAvoidNegative},
        {1.0f, 0, 10922 + static_cast<int32_t>(30.0f * kDeg), kFishAvoidPositive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags);
        ScriptedRandom random;
        random.queue({c.draw, 0.5f});
        MuseumFish& f = fish(2, 200, 80, 200, 0x3000);
        f.flags |= c.flags;
        f.wall_dir = 0x4000;
        koi_start_turn_away(&f, room.play());
        EXPECT_EQ(f.yaw_target, static_cast<int16_t>(0x3000 + c.turn));
        EXPECT_EQ(f.flags & (kFishAvoidPositive | kFishAvoidNegative), c.side);
        const float degrees = (c.draw == 0.0f ? 10922.0f : 10922.0f + 30.0f * kDeg) / kDeg;
        EXPECT_EQ(f.turn_limit, static_cast<int16_t>((degrees / 120.0f * 3.0f + 2.0f) * kDeg));
        EXPECT_FLOAT_EQ(f.target_speed, 0.35f);
        EXPECT_EQ(f.behaviour, &koi_turn_away);
    }
}

TEST(KoiDraw, RollAndJoints) {
    struct Roll {
        int16_t bend, roll;
    } rolls[] = {{1000, -250}, {14559, -3639}, {14560, -3640}, {-14556, 3639}, {-14557, 3640}, {-1001, 251}};
    for (const Roll& r : rolls) EXPECT_EQ(koi_roll(r.bend), r.roll) << r.bend;

    MuseumFish f{};
    koi_stretch(&f) = 0.5f;
    f.bend = 10000;
    RotAngles r{100, 1000, 0};
    Vec3f t{100, 200, 3400};
    koi_joint(nullptr, nullptr, 0, nullptr, nullptr, &f, &r, &t);
    EXPECT_FLOAT_EQ(t.x, 50.0f);
    EXPECT_FLOAT_EQ(t.y, 100.0f);
    EXPECT_FLOAT_EQ(t.z, 2400.0f); // (3400 - 1400) x 0.5 + 1400
    koi_joint(nullptr, nullptr, 1, nullptr, nullptr, &f, &r, &t);
    EXPECT_EQ(r.y, 500);
    r = {0, 1000, 0};
    koi_joint(nullptr, nullptr, 2, nullptr, nullptr, &f, &r, &t);
    EXPECT_EQ(r.y, -14563);
    EXPECT_EQ(r.x, -1250);
    f.bend = -1000;
    r = {0, 0, 0};
    koi_joint(nullptr, nullptr, 2, nullptr, nullptr, &f, &r, &t);
    EXPECT_EQ(r.y, 2000);
    EXPECT_EQ(r.x, 125);
}

} // namespace
