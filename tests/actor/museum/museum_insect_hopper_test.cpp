// The exhibit's grasshoppers and crickets: a hop's arc worked by hand with the fence stop, the hop
// that a running player brings, the spacing between hoppers, the walk's heading near the bed's
// edges, the walk's end and the songs.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "game/m_lib.h"
#include "support/game/museum_room.h"

#include <cmath>

namespace {
using namespace orv::game_test;

ExhibitInsect& poised(InsectExhibit* ex, int kind, const Vec3f& at, int16_t heading) {
    ExhibitInsect& r = ex->current[kind];
    r.pos = at;
    r.vel = {0, 0, 0};
    r.rot = {0, heading, 0};
    r.work[0] = heading;
    r.work[7] = 0;
    r.speed = 0.0f;
    r.flags = kInsectInUse;
    return r;
}

// Hopping toward +z at 1.5 from z 495 beside the fence at x 340: the step that crosses z 500
// stops there and so does every later one; the arc rises by 0.75 less 0.05 a step.
TEST(ExhibitHopper, AHopsArcStopsAtTheFence) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(13, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    room.place_player(100, 100);
    ExhibitInsect& r = poised(ex, 13, {340, 45, 495}, 0);
    r.proc = &hopper_wait;
    r.timer = 0;
    random.queue({0.5f, 0.9f}); // speed 1.5, wings closed
    hopper_move(&r, room.play());
    ASSERT_EQ(r.proc, &hopper_air);
    EXPECT_FLOAT_EQ(r.speed, 1.5f);
    EXPECT_EQ(r.work[5], 0);
    EXPECT_FLOAT_EQ(r.pos.z, 496.5f);
    EXPECT_FLOAT_EQ(r.pos.y, 45.75f);
    const float zs[4] = {498.0f, 499.5f, 500.0f, 500.0f};
    for (int s = 0; s < 4; s++) {
        hopper_move(&r, room.play());
        EXPECT_FLOAT_EQ(r.pos.z, zs[s]) << s;
    }
    // Five steps in: rot.x follows the arc, -atan2 of the rise over the run.
    EXPECT_NEAR(r.rot.x, -std::atan2(0.55f, 1.5f) * 32768.0f / 3.14159265f, 8.0f);
    for (int s = 5; s < 10; s++) hopper_move(&r, room.play());
    EXPECT_NEAR(r.pos.y, 45.0f + 0.75f * 10 - 0.025f * 10 * 9, 1e-3);
    // It lands on the step after the one that met the ground (32 steps of arc) and walks.
    int steps = 10;
    while (r.proc == &hopper_air && steps < 100) {
        hopper_move(&r, room.play());
        steps++;
    }
    EXPECT_TRUE(steps == 32 || steps == 33) << steps; // the arc meets 45 on its 31st step
    EXPECT_EQ(r.proc, &hopper_walk);
    EXPECT_EQ(r.speed, 0.0f);
    EXPECT_EQ(r.rot.x, 0);
    EXPECT_FLOAT_EQ(r.pos.y, 45.0f);
}

TEST(ExhibitHopper, ARunningPlayerMakesItHopAStillOneNever) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(14, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = poised(ex, 14, {300, 45, 440}, 0);
    r.proc = &hopper_rest;
    r.timer = 30000;
    room.place_player(300, 470);
    room.player()->actor.world.pos.y = 45;
    for (int s = 0; s < 1000; s++) hopper_move(&r, room.play());
    EXPECT_EQ(r.proc, &hopper_rest);
    EXPECT_EQ(r.work[7], 0);
    // At a run 30 away: 4 a step less 1, past 150 on the 51st step.
    room.player()->actor.speed = 3.0f;
    int steps = 0;
    while (r.proc == &hopper_rest && steps < 100) {
        hopper_move(&r, room.play());
        steps++;
    }
    EXPECT_EQ(steps, 51);
    EXPECT_EQ(r.proc, &hopper_air);
    EXPECT_EQ(r.work[7], 0);
    // Asleep it takes more than 1000.
    MuseumRoom::set_time(2 * kHour);
    ExhibitInsect& s = poised(ex, 14, {300, 45, 440}, 0);
    s.proc = &hopper_rest;
    s.timer = 30000;
    for (int n = 0; n < 300; n++) hopper_move(&s, room.play());
    EXPECT_EQ(s.proc, &hopper_rest);
    EXPECT_EQ(s.awake, 0);
}

TEST(ExhibitHopper, HoppersKeepTenApart) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int k : {13, 15, 33}) MuseumRoom::donate_insect(k, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    room.place_player(100, 100);
    ExhibitInsect& a = poised(ex, 13, {300, 45, 440}, 0);
    ExhibitInsect& b = poised(ex, 15, {303, 45, 444}, 0);
    b.proc = a.proc = &hopper_rest;
    a.timer = b.timer = 1000;
    hopper_move(&b, room.play());
    EXPECT_NEAR(b.pos.x, 300 + 6.0f, 1e-3);
    EXPECT_NEAR(b.pos.z, 440 + 8.0f, 1e-3);
    // The burrower counts only while it crawls.
    ExhibitInsect& c = poised(ex, 33, {300, 45, 420}, 0);
    c.proc = &burrower_under;
    ExhibitInsect& d = poised(ex, 13, {305, 45, 420}, 0);
    d.proc = &hopper_rest;
    hopper_separate(&d);
    EXPECT_FLOAT_EQ(d.pos.x, 305.0f);
    c.proc = &burrower_crawl;
    hopper_separate(&d);
    EXPECT_NEAR(d.pos.x, 310.0f, 1e-3);
}

TEST(ExhibitHopper, TheWalkHeadsAwayFromTheBedsEdges) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(16, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    struct Case {
        Vec3f at;
        float draw; // the random direction: draw x 65536
        int32_t heading, spread;
    } cases[] = {
        {{140, 45, 440}, 0.75f, 0x4000, 0},  // 30 ahead at -x: x < 130
        {{420, 45, 440}, 0.25f, 0xC000, 45}, // +x: x > 430
        {{300, 45, 500}, 0.0f, 0x8000, 45},  // +z: z > 510
        {{300, 45, 380}, 0.5f, 0x0000, 45},  // -z: z < 370
        {{300, 45, 440}, 0.125f, 0x2000, 0}, // inside: the direction itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z);
        ExhibitInsect& r = poised(ex, 16, c.at, 0);
        r.proc = &hopper_rest;
        r.timer = 0;
        random.queue({0.9f, c.draw}); // not a hop; the direction
        hopper_rest(&r, room.play());
        EXPECT_EQ(r.proc, &hopper_walk);
        EXPECT_EQ(r.work[4], -1274);
        const auto off = static_cast<int16_t>(r.work[0] - c.heading);
        EXPECT_LE(std::abs(off), static_cast<int>(c.spread * kInsectDegree) + 1);
    }
}

TEST(ExhibitHopper, AWalkEndsInAWaitOrARestAndTheCricketsSing) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(15, 1);
    InsectExhibit* ex = room.build_insects(20 * kHour); // 16:00-8:00
    ExhibitInsect& r = poised(ex, 15, {300, 45, 440}, 0x1000);
    r.rot.y = 0x1000;
    r.work[2] = 1; // the extra turn done
    r.proc = &hopper_walk;
    random.queue({0.5f, 0.5f}); // wait; 120 + 180
    hopper_walk(&r, room.play());
    EXPECT_EQ(r.proc, &hopper_wait);
    EXPECT_EQ(r.timer, 300);
    EXPECT_EQ(r.work[2], 0);
    // The first arrival turns once more with 0.7.
    r.proc = &hopper_walk;
    r.work[0] = r.rot.y;
    random.queue({0.1f, 0.0f, 0.2f}); // turn; by 20 degrees; to the left
    hopper_walk(&r, room.play());
    EXPECT_EQ(r.work[2], 1);
    EXPECT_EQ(r.work[0], static_cast<int16_t>(0x1000 + 3640));
    EXPECT_EQ(r.proc, &hopper_walk);
    // A rest: 600 + 5 x trunc(r x 360) awake.
    r.rot.y = r.work[0];
    random.queue({0.9f, 0.5f});
    hopper_walk(&r, room.play());
    EXPECT_EQ(r.proc, &hopper_rest);
    EXPECT_EQ(r.timer, 1500);
    // Awake and not resting it sings within 200; resting it is silent.
    room.place_player(300, 600);
    r.proc = &hopper_wait;
    r.timer = 100;
    fakes.log.clear();
    hopper_move(&r, room.play());
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(159,").size(), 1u);
    r.proc = &hopper_rest;
    r.timer = 100;
    fakes.log.clear();
    hopper_move(&r, room.play());
    EXPECT_TRUE(fakes.log.starting("Vx_SourceLevelStart").empty());
}

} // namespace
