// The exhibit's dragonflies: a leg's first step worked by hand and its braking, the perch search
// with the player's tool, leaving the tool when the player walks, the sleeping dragonfly's
// patience and the patrol kept in the back of the room.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "game/common_block.h"
#include "game/m_lib.h"
#include "game/player_records.h"
#include "support/game/museum_room.h"

#include <cmath>

namespace {
using namespace orv::game_test;

ExhibitInsect& flying(InsectExhibit* ex, int kind, const Vec3f& at, const Vec3f& target, float speed) {
    ExhibitInsect& r = ex->current[kind];
    r.pos = at;
    r.accel = target;
    r.speed = r.value_b = speed;
    r.work[4] = 0;
    r.work[1] = 0;
    r.flags = kInsectInUse;
    r.proc = &dragonfly_patrol;
    return r;
}

// Toward a target 100 ahead in x at the same height: the height aimed at is lowered by 0.15 x the
// distance, so the first step of 2 goes along (100, -15, 0) / 101.1187.
TEST(ExhibitDragonfly, ALegsFirstStepAndItsEnd) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(10, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    room.place_player(500, 100);
    ExhibitInsect& r = flying(ex, 10, {200, 110, 450}, {300, 110, 450}, 2.0f);
    dragonfly_patrol(&r, room.play());
    EXPECT_NEAR(r.pos.x, 200.0f + 2.0f * 100.0f / 101.1187f, 1e-3);
    EXPECT_NEAR(r.pos.y, 110.0f - 2.0f * 15.0f / 101.1187f, 1e-3);
    EXPECT_FLOAT_EQ(r.pos.z, 450.0f);
    EXPECT_EQ(r.work[4], 0);
    // Braking once within 55 in x and z (kind 10): x passes 245 with the 23rd step (about 1.98 a
    // step), which the 24th sees before it moves.
    int steps = 1;
    while (r.work[4] == 0 && steps < 100) {
        dragonfly_patrol(&r, room.play());
        steps++;
    }
    EXPECT_EQ(steps, 24);
    EXPECT_GT(r.pos.x, 245.0f);
    // It brakes to a stop and turns for the next leg.
    while (r.work[4] == 1 && steps < 1000) {
        dragonfly_patrol(&r, room.play());
        steps++;
    }
    EXPECT_EQ(r.work[4], 2);
    EXPECT_EQ(r.speed, 0.0f);
    // The leg after the turn: a new target ahead, its height kept within 100..125.
    for (int s = 0; s < 200 && r.work[4] == 2; s++) dragonfly_patrol(&r, room.play());
    EXPECT_EQ(r.work[4], 0);
    EXPECT_EQ(r.work[6], 1);
    EXPECT_GE(r.accel.y, 100.0f);
    EXPECT_LE(r.accel.y, 125.0f);
}

TEST(ExhibitDragonfly, TheReachGrowsWithTheKind) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int k = 9; k <= 12; k++) MuseumRoom::donate_insect(k, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    room.place_player(500, 100);
    struct Case {
        int kind;
        float reach;
    } cases[] = {{9, 49.5f}, {10, 55.0f}, {11, 82.5f}, {12, 93.5f}};
    for (const Case& c : cases) {
        for (float off : {c.reach - 0.5f, c.reach + 0.5f}) {
            ExhibitInsect& r = flying(ex, c.kind, {300 - off, 110, 450}, {300, 110, 450}, 0.0f);
            r.value_b = 0.0f;
            dragonfly_patrol(&r, room.play());
            EXPECT_EQ(r.work[4], off < c.reach ? 1 : 0) << c.kind << " " << off;
        }
    }
}

TEST(ExhibitDragonfly, ThePerchSearchTakesTheFirstFreePerchTheToolAmongThem) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(11, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    room.place_player(300, 300);
    ExhibitInsect& r = flying(ex, 11, {300, 110, 450}, {300, 110, 450}, 0.0f);
    struct Case {
        uint16_t taken;
        float draw;
        int perch;
    } cases[] = {{0x00, 0.7f, 6}, {0x00, 0.1f, 1}, {0x40, 0.9f, 0}, {0x0E, 0.1f, 4}, {0x3F, 0.0f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        ex->perch_taken = c.taken;
        r.proc = &dragonfly_patrol;
        r.work[2] = 0;
        r.work[4] = 1;
        r.speed = 0.0f;
        r.work[6] = 1;
        random.queue({0.05f, c.draw, 0.5f}); // seek; the first perch tried; the leg speed
        dragonfly_patrol(&r, room.play());
        EXPECT_EQ(r.proc, &dragonfly_seek_perch);
        EXPECT_EQ(r.work[2], c.perch);
        EXPECT_EQ(ex->perch_taken, c.taken | (1u << c.perch));
    }
}

TEST(ExhibitDragonfly, OnThePlayersToolItLeavesWhenThePlayerWalks) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(9, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    room.place_player(300, 300);
    room.player()->net_head_point = {310, 30, 300};
    ExhibitInsect& r = ex->current[9];
    r.work[2] = 6;
    ex->perch_taken = 0x40;
    r.proc = &dragonfly_perched;
    r.frame_speed = 0.0f;
    r.timer = 1000;
    for (int s = 0; s < 20; s++) dragonfly_move(&r, room.play());
    EXPECT_EQ(r.proc, &dragonfly_perched);
    EXPECT_FLOAT_EQ(r.pos.x, 310.0f);
    EXPECT_FLOAT_EQ(r.pos.y, 52.0f);  // raised 22 over the tool's tip
    EXPECT_FLOAT_EQ(r.pos.z, 301.0f); // 1 forward along the facing
    // The player moves his tool: the dragonfly goes with it.
    room.player()->net_head_point = {320, 30, 300};
    dragonfly_move(&r, room.play());
    EXPECT_FLOAT_EQ(r.pos.x, 320.0f);
    // Walking faster than 1.9: it leaves, the perch is free again.
    room.player()->actor.speed = 2.0f;
    dragonfly_move(&r, room.play());
    EXPECT_EQ(r.proc, &dragonfly_ascend);
    EXPECT_EQ(r.work[5], 1);
    EXPECT_EQ(ex->perch_taken, 0);
    EXPECT_GE(r.accel.y, 100.0f);
}

// The perch on the player's tool by the current player's body (the record's sex byte): 0 sits 1
// forward of the tool's tip along the facing and 22 above it, 1 sits 12 behind and 27 above. The
// dragonfly lands there from just behind and stays on the point.
TEST(ExhibitDragonfly, ThePerchOnTheToolFollowsTheCurrentPlayersBody) {
    struct Case {
        uint8_t sex;
        int16_t facing;
        Vec3f point; // tip (310, 30, 300)
    } cases[] = {
        {0, 0, {310.0f, 52.0f, 301.0f}},
        {1, 0, {310.0f, 57.0f, 288.0f}},
        {0, 0x4000, {311.0f, 52.0f, 300.0f}},
        {1, 0x4000, {298.0f, 57.0f, 300.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sex " << int{c.sex} << " facing " << c.facing);
        FakeNeighbours fakes;
        MuseumRoom room;
        MuseumRoom::donate_insect(9, 1);
        InsectExhibit* ex = room.build_insects(12 * kHour);
        common_data.rt.player_record = common_data.save.players[0];
        common_data.save.players[0][kPrSex] = c.sex;
        room.place_player(300, 300, c.facing);
        room.player()->net_head_point = {310, 30, 300};
        ExhibitInsect& r = ex->current[9];
        r.work[2] = 6;
        ex->perch_taken = 0x40;
        r.pos = {c.point.x, c.point.y + 3.0f, c.point.z - 3.0f};
        r.rot.y = 0;
        r.speed = 2.0f;
        r.work[7] = r.work[8] = 0;
        r.proc = &dragonfly_landing;
        int steps = 0;
        while (r.proc == &dragonfly_landing && steps < 300) {
            dragonfly_move(&r, room.play());
            steps++;
        }
        ASSERT_EQ(r.proc, &dragonfly_perched);
        for (int s = 0; s < 3; s++) dragonfly_move(&r, room.play());
        EXPECT_EQ(r.proc, &dragonfly_perched);
        EXPECT_NEAR(r.pos.x, c.point.x, 1e-3f);
        EXPECT_NEAR(r.pos.y, c.point.y, 1e-3f);
        EXPECT_NEAR(r.pos.z, c.point.z, 1e-3f);
        common_data.save.players[0][kPrSex] = 0;
        common_data.rt.player_record = nullptr;
    }
}

TEST(ExhibitDragonfly, ASleepingDragonflyWaitsForAFarGreaterDisturbance) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(12, 1);
    InsectExhibit* ex = room.build_insects(3 * kHour);
    ExhibitInsect& r = ex->current[12];
    ASSERT_EQ(r.proc, &dragonfly_perched);
    EXPECT_FLOAT_EQ(r.pos.x, 390.0f); // twig 3
    EXPECT_EQ(ex->perch_taken, 1u << 3);
    room.place_player(r.pos.x + 40, r.pos.z);
    room.player()->actor.world.pos.y = r.pos.y;
    room.player()->actor.speed = 3.0f; // 4 a step less 1
    int steps = 0;
    while (r.proc == &dragonfly_perched && steps < 1000) {
        dragonfly_move(&r, room.play());
        steps++;
    }
    EXPECT_EQ(steps, 501);
    EXPECT_EQ(ex->perch_taken, 0);
}

TEST(ExhibitDragonfly, PatrolsStayInTheBackOfTheRoom) {
    FakeNeighbours fakes;
    MuseumRoom room;
    for (int k = 9; k <= 12; k++) MuseumRoom::donate_insect(k, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    room.place_player(100, 100);
    int perched = 0;
    for (int s = 0; s < 20000; s++) {
        room.insect_frame();
        int held = 0;
        for (int k = 9; k <= 12; k++) {
            const ExhibitInsect& r = ex->current[k];
            ASSERT_GE(r.pos.x, 50.0f);
            ASSERT_LE(r.pos.x, 510.0f);
            ASSERT_LE(r.pos.z, 600.0f);
            ASSERT_GT(r.pos.y, 20.0f);
            ASSERT_LT(r.pos.y, 200.0f);
            perched += r.proc == &dragonfly_perched;
        }
        for (int p = 0; p < 7; p++) held += (ex->perch_taken >> p) & 1;
        ASSERT_LE(held, 4);
    }
    EXPECT_GT(perched, 0);
}

} // namespace
