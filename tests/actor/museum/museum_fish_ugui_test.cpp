// Behaviour group 0, worked by hand with scripted random draws: turning away from a wall (and the
// river tank's forced headings), the motion step, a new cruise, feeding on the gravel, the
// piranha's approach and a startle at the glass.
#include <gtest/gtest.h>

#include "actor/museum/museum_fish.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_ugui.h"
#include "support/game/museum_room.h"

namespace {
using namespace orv::game_test;

class Ugui : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumFishExhibit* ex = nullptr;

    void SetUp() override {
        for (int f : {12, 17, 24}) MuseumRoom::donate_fish(f, 1);
        ex = room.build();
    }
    MuseumFish& fish(int i, float x, float y, float z, int16_t yaw) {
        MuseumFish& f = ex->fish[i];
        f.position = f.pivot = {x, y, z};
        f.yaw = f.yaw_target = yaw;
        f.pitch = f.pitch_target = f.bend = f.turn_rate = 0;
        f.speed = f.target_speed = 0.0f;
        f.velocity = f.drift = {0, 0, 0};
        f.depth_offset = 0.0f;
        f.flags = kFishPresent;
        f.wall_dir = 0;
        f.nearest = f.collider = nullptr;
        f.room_low_x = f.room_high_x = f.room_back = f.room_front = 50.0f;
        return f;
    }
};

TEST_F(Ugui, TurningAwayFromAWall) {
    struct Case {
        int fish;
        int16_t yaw;
        uint16_t wall, wall_dir;
        float size_draw;
        uint16_t target;
        uint16_t side;
    } cases[] = {
        // 45 degrees away from the +x wall, to 0x6000: between +90 and +135, kept.
        {12, 0x4000, kFishWallHighX, 0x4000, 0.0f, 0x6000, kFishAvoidPositive},
        // 120 degrees: 0x9555 in the river is forced to 0xA000...
        {12, 0x4000, kFishWallHighX, 0x4000, 1.0f, 0xA000, kFishAvoidPositive},
        // ... but kept in tank 3.
        {24, 0x4000, kFishWallHighX, 0x4000, 1.0f, 0x9555, kFishAvoidPositive},
        // Turned from the -x wall the other way: 0x9000, forced to 0xA000.
        {12, static_cast<int16_t>(0xB000), kFishWallLowX, 0xC000, 0.0f, 0xA000, kFishAvoidNegative},
        // Beyond +135 (0x2800 from the front wall) the river forces 0xE000.
        {12, 0x0800, kFishWallFront, 0, 0.0f, 0xE000, kFishAvoidPositive},
        {12, static_cast<int16_t>(0x9000), kFishWallBack, 0x8000, 1.0f, 0xA000, kFishAvoidPositive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fish << " " << c.yaw << " " << c.size_draw);
        ScriptedRandom random;
        random.queue({c.size_draw, 0.5f});
        MuseumFish& f = fish(c.fish, 220, 80, 460, c.yaw);
        f.tank = museum_fish_table[c.fish].tank;
        f.flags |= c.wall;
        f.wall_dir = static_cast<int16_t>(c.wall_dir);
        ugui_start_turn_away(&f, room.play());
        EXPECT_EQ(static_cast<uint16_t>(f.yaw_target), c.target);
        EXPECT_EQ(f.flags & (kFishAvoidPositive | kFishAvoidNegative), c.side);
        EXPECT_EQ(f.behaviour, &ugui_turn_away);
        EXPECT_EQ(f.counter, 0);
    }
    // Standing still: the turn limit is (0.5 / 2.75 x 7.5 + 7.5) degrees; the target speed
    // 1.5 x 0.7 + 0.75; one time in five one to three more turns follow.
    ScriptedRandom random;
    random.queue({0.0f, 0.1f, 0.5f});
    MuseumFish& f = fish(12, 220, 80, 460, 0x4000);
    f.flags |= kFishAvoidNegative; // remembered side
    ugui_start_turn_away(&f, room.play());
    EXPECT_EQ(f.turn_limit, static_cast<int16_t>((0.5f / 2.75f * 7.5f + 7.5f) * 182.04445f));
    EXPECT_FLOAT_EQ(f.target_speed, 1.8f);
    EXPECT_EQ(f.counter, 2);
    EXPECT_EQ(static_cast<uint16_t>(f.yaw_target), 0xA000); // 0x2000 negative, then forced
}

TEST_F(Ugui, FiveMotionSteps) {
    MuseumFish& f = fish(12, 220, 80, 460, 0x4000);
    f.speed = 1.0f;
    ex->flow_phase[2] = 0;
    struct Step {
        float x, y, z, speed, vy;
    } expected[] = {
        {220.975f, 79.98778f, 460.02f, 0.975f, 0.01f},       {221.925f, 79.96545f, 460.14f, 0.95f, 0.019f},
        {222.85f, 79.93447f, 460.36f, 0.925f, 0.0271f},      {223.75f, 79.89593f, 460.68f, 0.9f, 0.03439f},
        {224.625f, 79.85071f, 461.05707f, 0.875f, 0.04095f},
    };
    for (const Step& e : expected) {
        ugui_motion(&f, room.play());
        EXPECT_NEAR(f.position.x, e.x, 1e-3f);
        EXPECT_NEAR(f.position.y, e.y, 1e-3f);
        EXPECT_NEAR(f.position.z, e.z, 2e-3f);
        EXPECT_NEAR(f.speed, e.speed, 1e-5f);
        EXPECT_NEAR(f.velocity.y, e.vy, 1e-5f);
    }
}

TEST_F(Ugui, NewCruise) {
    struct Case {
        std::initializer_list<float> draws;
        int16_t target;
        int16_t wiggle;
        uint16_t phase;
    } cases[] = {
        // d = 0.75 + 0.5 x 1.5, depth offset 2.5 x 1.5 / 2.25; a random turn of 4096.
        {{0.5f, 0.75f, 0.0f, 0.9f, 0.75f, 0.0f}, 4096, static_cast<int16_t>(40.0f * 182.04445f), 0x8000},
        // A turn of 819 is pushed a further 3,640 on.
        {{0.5f, 0.75f, 0.0f, 0.9f, 0.55f, 0.0f}, 819 + 3640, static_cast<int16_t>(40.0f * 182.04445f), 0x8000},
        // Keeping on turning the way it was: -2730, a wider wobble.
        {{0.5f, 0.75f, 0.0f, 0.1f}, -2730, static_cast<int16_t>((40.0f * 1.5f / 2.25f + 30.0f) * 182.04445f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ScriptedRandom random;
        random.queue(c.draws);
        MuseumFish& f = fish(12, 220, 75, 460, 0);
        f.flags |= kFishAvoidPositive;
        ugui_new_cruise(&f, room.play());
        EXPECT_FLOAT_EQ(f.target_speed, 1.5f);
        EXPECT_NEAR(f.depth_offset, 2.5f * 1.5f / 2.25f, 1e-5f);
        // At a standstill the climb is straight up, / 16.
        EXPECT_EQ(f.pitch_target, 0x4000 >> 4);
        EXPECT_EQ(f.yaw_target, c.target);
        EXPECT_EQ(f.wiggle, c.wiggle);
        EXPECT_EQ(static_cast<uint16_t>(f.wiggle_phase), c.phase);
        EXPECT_EQ(f.flags & (kFishAvoidPositive | kFishAvoidNegative), 0);
        EXPECT_EQ(f.behaviour, &museum_fish_cruise);
    }
}

TEST_F(Ugui, FeedingAboveTheGravelHoldsTheTimer) {
    ScriptedRandom random;
    random.queue({0.5f, 0.5f, 0.0f});
    MuseumFish& f = fish(12, 220, 100, 460, 0x4000);
    // Low over the upstream half of the mound: it wants to feed.
    f.position.y = 70.0f;
    EXPECT_TRUE(ugui_wants_feed(&f));
    f.position.y = 100.0f;
    ugui_start_feed(&f, room.play());
    EXPECT_EQ(f.behaviour, &ugui_feed);
    EXPECT_EQ(f.counter, 3);
    EXPECT_EQ(f.pitch_target, 10922);
    // 10.6 x 0.3 + 65 - 75 above the mound's top.
    EXPECT_NEAR(f.depth_offset, 10.6f * 0.3f + 65.0f - 75.0f, 1e-4f);
    const int16_t timer = f.timer;
    for (int step = 0; step < 10; step++) {
        ugui_brain(&f, room.play());
        EXPECT_EQ(f.timer, timer);
    }
    EXPECT_GT(f.position.y, 75.0f);
    // While feeding, it goes on wanting to while the count lasts.
    EXPECT_TRUE(ugui_wants_feed(&f));
    f.counter = 0;
    EXPECT_FALSE(ugui_wants_feed(&f));
}

TEST_F(Ugui, ThePiranhaApproachesAndTheStartleBacksItOff) {
    ex->player_tank = 3;
    room.place_player(420, 540, static_cast<int16_t>(0x8000));
    room.player()->actor.world.pos.y = 40.0f; // the room's floor
    MuseumFish& f = fish(24, 420, 75, 500, 0);
    f.timer = 0;
    ScriptedRandom random;
    random.queue({0.5f, 0.5f, 0.25f});
    ugui_brain(&f, room.play());
    EXPECT_EQ(f.behaviour, &ugui_approach);
    EXPECT_EQ(f.timer_start, (240 + 120) >> 2);
    EXPECT_EQ(f.yaw_target, 0); // the player straight ahead
    EXPECT_FLOAT_EQ(f.target_speed, 1.75f);
    // At the glass heading into the front wall with the player near: backwards, 10 steps.
    MuseumFish& g = fish(24, 420, 75, 510, 0);
    g.behaviour = &ugui_approach;
    g.flags |= kFishWallFront;
    g.wall_dir = 0;
    ScriptedRandom startle;
    startle.queue({0.5f, 0.5f});
    ugui_approach(&g, room.play());
    EXPECT_FLOAT_EQ(g.speed, -0.45f);
    EXPECT_EQ(g.timer, 10);
    EXPECT_EQ(g.timer_start, 10);
    EXPECT_EQ(g.target_speed, 0.0f);
    // One time in ten it backs off harder and waits an eighth of a decision.
    MuseumFish& h = fish(24, 420, 75, 510, 0);
    h.behaviour = &ugui_approach;
    h.flags |= kFishWallFront;
    ScriptedRandom hard;
    hard.queue({0.95f, 0.5f});
    ugui_approach(&h, room.play());
    EXPECT_FLOAT_EQ(h.speed, -0.5f);
    EXPECT_EQ(h.timer, (240 + 120) >> 3);
}

} // namespace
