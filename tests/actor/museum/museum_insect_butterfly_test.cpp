// The exhibit's butterflies: where they start awake and asleep, a flying leg worked by hand, the
// leg's end at the far wall, the flower search, the glide onto a flower, wing pauses and take-off.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "game/m_lib.h"
#include "support/game/museum_room.h"

#include <cmath>
#include <tuple>

namespace {
using namespace orv::game_test;

TEST(ExhibitButterfly, StartsFlyingAwakeAndOnItsFlowerAsleep) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int k = 0; k < 4; k++) MuseumRoom::donate_insect(k, 1);
    InsectExhibit* ex = room.build_insects(3 * kHour); // before 8:00: all asleep
    const Vec3f flowers[3] = {{147, 66, 169}, {238, 66, 201}, {264, 66, 164}};
    for (int k = 0; k < 3; k++) {
        const ExhibitInsect& r = ex->current[k];
        EXPECT_EQ(r.proc, &butterfly_rest);
        EXPECT_EQ(r.pos.x, flowers[k].x);
        EXPECT_EQ(r.pos.z, flowers[k].z);
        EXPECT_EQ(r.work[2], k);
        EXPECT_EQ(r.work[3], static_cast<int16_t>(0x8000));
        EXPECT_EQ(r.timer, 16);
    }
    EXPECT_EQ(ex->flower_taken, 0x7); // kind 3 takes none
    const ExhibitInsect& trunk = ex->current[3];
    EXPECT_EQ(trunk.pos.x, 360.0f);
    EXPECT_EQ(trunk.pos.y, 85.0f);
    EXPECT_EQ(trunk.rot.y, static_cast<int16_t>(0x8000));
    ex = room.build_insects(12 * kHour);
    const float heights[4] = {85, 95, 90, 90};
    for (int k = 0; k < 4; k++) {
        const ExhibitInsect& r = ex->current[k];
        EXPECT_EQ(r.proc, &butterfly_fly);
        EXPECT_GE(r.pos.x, 50.0f);
        EXPECT_LE(r.pos.x, 510.0f);
        EXPECT_GE(r.pos.y, heights[k]);
        EXPECT_LT(r.pos.y, heights[k] + 5.0f);
        EXPECT_FLOAT_EQ(r.speed, 0.75f);
        EXPECT_FLOAT_EQ(r.accel.y, -0.075f);
    }
    EXPECT_EQ(ex->flower_taken, 0);
}

// Heading +x at cruising speed just above its height: it sinks under the gravity until below the
// height, when a wing beat lifts it.
TEST(ExhibitButterfly, AFlyingLegByHand) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(1, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[1];
    r.value_a = 90.0f;
    r.pos = {200, 90.3f, 200};
    r.vel = {0, 0, 0};
    r.speed = 0.75f;
    r.rot = {0, 0x4000, 0};
    r.work[1] = 0x4000;
    r.work[0] = 1;
    r.timer = 100;
    r.frame = 0;
    r.proc = &butterfly_fly;
    random.queue({0.0f}); // the wing beat: (0 + 2) x 0.5
    const float ys[5] = {90.3f, 90.225f, 90.075f, 89.85f, 90.85f};
    const float vys[5] = {-0.075f, -0.15f, -0.225f, -0.3f, 0.925f};
    for (int s = 0; s < 5; s++) {
        butterfly_move(&r, room.play());
        EXPECT_NEAR(r.pos.x, 200.75f + 0.75f * s, 1e-4) << s;
        EXPECT_NEAR(r.pos.y, ys[s], 1e-4) << s;
        EXPECT_NEAR(r.vel.y, vys[s], 1e-4) << s;
        EXPECT_FLOAT_EQ(r.pos.z, 200.0f);
        EXPECT_EQ(r.timer, 99 - s);
    }
    EXPECT_FLOAT_EQ(r.frame, 1.25f);
    for (int s = 0; s < 3; s++) butterfly_move(&r, room.play());
    EXPECT_FLOAT_EQ(r.frame, 0.0f); // two frames: 2.0 wraps
}

TEST(ExhibitButterfly, LegsEndOnTheirTimerOrAtTheirFarWall) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(0, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[0];
    struct Case {
        int16_t leg, timer;
        uint16_t flags;
        bool ends;
        int16_t next;
        int32_t heading;
    } cases[] = {
        {0, 50, kInsectHighZ, true, 1, 0x6000}, // outward leg past z 360
        {0, 50, kInsectLowZ, false, 0, 0},
        {1, 50, kInsectLowZ, true, 2, 0xA000},
        {3, 50, kInsectHighZ, true, 4, 0xA000},
        {2, 0, 0, true, 3, 0xE000}, // the timer: doubled and 10 more on legs 0 and 3
        {2, 1, 0, false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leg << " " << c.timer);
        r.work[0] = c.leg;
        r.work[1] = 0;
        r.timer = c.timer;
        r.flags = kInsectInUse | c.flags;
        r.pos = {200, 200, 200};
        random.queue({0.5f, 0.5f}); // timer 50; the wing beat
        butterfly_fly(&r, room.play());
        EXPECT_EQ(r.work[0], c.next);
        if (c.ends) {
            const auto off = static_cast<int16_t>(r.work[1] - c.heading);
            EXPECT_LE(std::abs(off), static_cast<int>(10 * kInsectDegree) + 1);
            EXPECT_EQ(r.timer, c.next % 3 == 0 ? 110 : 50);
        } else {
            EXPECT_EQ(r.work[1], 0);
        }
    }
}

TEST(ExhibitButterfly, AfterTheSixthLegOneInFiveHeadsForTheFirstFreeFlower) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(2, 1);
    MuseumRoom::donate_insect(3, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[2];
    ex->flower_taken = 0x1C; // flowers 2, 3, 4 in use
    r.work[0] = 5;
    r.timer = 0;
    r.pos = {100, 200, 100};
    random.queue({0.5f, 0.9f, 0.3f, 0.5f}); // timer; flower; f = trunc(0.3 x 8) = 2; approach timer
    butterfly_fly(&r, room.play());
    EXPECT_EQ(r.proc, &butterfly_approach);
    EXPECT_EQ(r.work[0], 0);
    EXPECT_EQ(r.work[2], 5);
    EXPECT_EQ(ex->flower_taken, 0x3C);
    EXPECT_EQ(r.timer, 50);
    const Vec3f flower{199, 66, 188};
    EXPECT_EQ(r.work[1], vec3_angle_y_to(&r.pos, &flower));
    // Past the last flower the search wraps to the first.
    ex->flower_taken = 0x80;
    r.work[0] = 5;
    r.timer = 0;
    r.proc = &butterfly_fly;
    random.queue({0.5f, 0.9f, 0.99f, 0.5f});
    butterfly_fly(&r, room.play());
    EXPECT_EQ(r.work[2], 0);
    // The trunk butterfly aims at the trunk and takes no flower.
    ExhibitInsect& trunk = ex->current[3];
    ex->flower_taken = 0;
    trunk.work[0] = 5;
    trunk.timer = 0;
    trunk.pos.y = 200.0f;
    random.queue({0.5f, 0.9f, 0.5f});
    butterfly_fly(&trunk, room.play());
    EXPECT_EQ(trunk.proc, &butterfly_approach);
    EXPECT_EQ(ex->flower_taken, 0);
    // Not drawn: with 0.8 it flies its next leg.
    r.work[0] = 5;
    r.timer = 0;
    r.proc = &butterfly_fly;
    random.queue({0.5f, 0.8f});
    butterfly_fly(&r, room.play());
    EXPECT_EQ(r.proc, &butterfly_fly);
}

TEST(ExhibitButterfly, TheGlideOntoAFlowerTakesThirtyTwoSteps) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(1, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[1];
    r.work[2] = 6; // (327.5, 66, 154)
    r.pos = {317.5f, 74, 150};
    r.work[0] = 0;
    r.proc = &butterfly_rest;
    r.pos2 = r.pos;
    r.frame_speed = 0.25f;
    r.timer = 1000;
    for (int s = 0; s < 16; s++) butterfly_rest(&r, room.play());
    // After 16 steps the angle is 15 x 1024: a quarter of the way in x and z, ... by (1 - cos) / 2.
    const float d = 15.0f * 1024.0f / 32768.0f;
    EXPECT_NEAR(r.pos.x, 317.5f + d * 10.0f, 1e-3);
    EXPECT_NEAR(r.pos.z, 150.0f + d * 4.0f, 1e-3);
    EXPECT_NEAR(r.pos.y, 74.0f + (1.0f - std::cos(15.0f * 1024.0f / 32768.0f * 3.14159265f)) * 0.5f * -8.0f, 1e-2);
    for (int s = 0; s < 17; s++) butterfly_rest(&r, room.play());
    EXPECT_NEAR(r.pos.x, 327.5f, 1e-4);
    EXPECT_NEAR(r.pos.y, 66.0f, 1e-4);
    EXPECT_NEAR(r.pos.z, 154.0f, 1e-4);
    EXPECT_LT(r.work[0], 0);
}

TEST(ExhibitButterfly, WingsPauseLongerAsleepAndAnAwakeOneTakesOffOneInFour) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(0, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[0];
    struct Case {
        int16_t awake;
        float draw;
        int16_t pause;
    } pauses[] = {{1, 0.5f, 330}, {0, 0.5f, 1650}};
    for (const Case& c : pauses) {
        r.proc = &butterfly_rest;
        r.work[0] = -32768;
        r.awake = c.awake;
        r.frame = 1.0f;
        r.frame_speed = 0.25f;
        r.timer = 0;
        random.queue({c.draw});
        butterfly_rest(&r, room.play());
        EXPECT_EQ(r.frame_speed, 0.0f);
        EXPECT_EQ(r.timer, c.pause);
    }
    // Wings still, the timer out: asleep flaps again; awake takes off when the draw is above 0.75.
    r.work[2] = 0;
    ex->flower_taken = 0x1;
    for (auto [awake, draw, off] :
         {std::tuple{0, 0.9f, false}, std::tuple{1, 0.75f, false}, std::tuple{1, 0.76f, true}}) {
        r.proc = &butterfly_rest;
        r.awake = static_cast<int16_t>(awake);
        r.frame_speed = 0.0f;
        r.timer = 0;
        if (awake) random.queue({draw});
        if (off) random.queue({0.0f}); // the take-off's wing beat
        butterfly_rest(&r, room.play());
        if (off) {
            EXPECT_EQ(r.proc, &butterfly_rise);
            EXPECT_EQ(ex->flower_taken, 0);
            EXPECT_FLOAT_EQ(r.vel.y, 1.0f);
            EXPECT_FLOAT_EQ(r.speed, 0.75f);
        } else {
            EXPECT_EQ(r.proc, &butterfly_rest);
            EXPECT_EQ(r.frame_speed, 0.25f);
            EXPECT_EQ(r.timer, 16);
        }
    }
}

} // namespace
