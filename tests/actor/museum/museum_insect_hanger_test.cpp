// The exhibit's hangers, bee and mosquito: the pendulum's rate by the thread's length worked by
// hand, the hangers kept on their threads, the spider hiding and dropping, the bee kept on its
// flower head, and the mosquito's one bite, never during a talk.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "game/m_lib.h"
#include "support/game/museum_room.h"

#include <cmath>

namespace {
using namespace orv::game_test;

// The bagworm resting at a height with no push: the swing phase advances by
// trunc((size + 35) / length x 0.9 x 182.04445) and the twist by trunc(35 / length x 0.6 x ...).
TEST(ExhibitHanger, ThePendulumRunsFasterOnAShorterThread) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(35, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    room.place_player(500, 580);
    ExhibitInsect& r = ex->current[35];
    struct Case {
        float y;
        int16_t swing_step, twist_step;
    } cases[] = {{80, 573, 382}, {70, 286, 191}, {60, 191, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        r.proc = nullptr;
        hanger_init(&r, room.play());
        r.pos.y = c.y;
        r.timer = 10000;
        r.work[3] = 10000;
        r.work[5] = 10000;
        r.work[0] = r.work[1] = 0;
        hanger_move(&r, room.play());
        EXPECT_EQ(r.work[0], c.swing_step);
        EXPECT_EQ(r.work[1], c.twist_step);
        EXPECT_EQ(r.rot.x, 0);
        EXPECT_FLOAT_EQ(r.value_a, 90.0f - c.y);
    }
    // A push of 10 held: 45 / 20 x 163.84 = 368 a step; at the quarter turn the swing is
    // trunc(10 x 0.2 x 182.04445) = 364 units.
    r.pos.y = 70;
    r.value_b = r.accel.x = 10.0f;
    r.work[0] = static_cast<int16_t>(0x4000 - 368);
    hanger_move(&r, room.play());
    EXPECT_EQ(r.work[0], 0x4000);
    EXPECT_NEAR(r.rot.x, 364, 1);
    EXPECT_EQ(r.accel.x, 0.0f); // reached: the swing dies away from here
}

TEST(ExhibitHanger, HangersStayOnTheirThreadsAndTheSpiderHidesAndDrops) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(35, 1);
    MuseumRoom::donate_insect(37, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& bag = ex->current[35];
    ExhibitInsect& spider = ex->current[37];
    room.place_player(500, 580);
    for (int s = 0; s < 20000; s++) {
        room.insect_frame();
        ASSERT_GE(bag.pos.y, 54.0f - 1e-3f);
        ASSERT_LE(bag.pos.y, 80.0f + 1e-3f);
        ASSERT_EQ(bag.pos.x, 135.0f);
        ASSERT_LE(spider.pos.y, 100.0f);
    }
    EXPECT_EQ(spider.pos.y, 100.0f); // hidden at the top while the player is away
    // The player comes within 100: it drops.
    room.place_player(330, 229 + 50);
    room.player()->actor.world.pos.y = 40;
    room.insect_frame();
    EXPECT_LT(spider.pos.y, 100.0f);
    for (int s = 0; s < 200; s++) room.insect_frame();
    EXPECT_GE(spider.pos.y, 54.0f);
    EXPECT_LE(spider.pos.y, 80.0f);
}

TEST(ExhibitBee, ItStaysOnItsFlowerHead) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(8, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[8];
    EXPECT_EQ(r.awake, 1);
    bool walked = false;
    for (int s = 0; s < 40000; s++) {
        room.insect_frame();
        ASSERT_LE(std::fabs(r.accel.y), 10.0f);
        ASSERT_LE(std::abs(r.work[3]), 5461);
        ASSERT_LE(std::fabs(r.pos.y), 10.0f + 1e-3f);
        walked |= r.accel.y != 0.0f;
    }
    EXPECT_TRUE(walked);
    EXPECT_GE(r.value_b, 0.85f - 1e-3f);
    EXPECT_LE(r.value_b, 1.15f + 1e-3f);
}

int bites = 0;

TEST(ExhibitMosquito, ItBitesOnceAndNeverDuringATalk) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(39, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[39];
    bites = 0;
    room.player()->service_table.request_hit_start = [](PlayState*, void*, int32_t priority) -> int32_t {
        EXPECT_EQ(priority, 25);
        bites++;
        return 1;
    };
    room.player()->service_table.ask_hit_by = [](PlayState*, const void*) -> int32_t { return 0; };
    room.player()->service_table.ask_net_head = [](PlayerActor*, Vec3f*) -> int32_t { return 0; };
    r.pos = {200, 80, 300};
    r.work[2] = 1; // chasing
    r.timer = 100;
    room.place_player(210, 300);
    // A plaque talk runs: no bite.
    fakes.demo_running = 1;
    for (int s = 0; s < 10; s++) {
        r.pos = {200, 80, 300};
        mosquito_move(&r, room.play());
    }
    EXPECT_EQ(bites, 0);
    EXPECT_EQ(r.work[2], 1);
    fakes.demo_running = 0;
    fakes.log.clear();
    r.pos = {200, 80, 300};
    mosquito_move(&r, room.play());
    EXPECT_EQ(bites, 1);
    EXPECT_EQ(r.work[2], 2);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(106,").size(), 1u);
    // Never again, however long it stays near.
    for (int s = 0; s < 5000; s++) {
        if (s % 100 == 0) room.place_player(r.pos.x + 5, r.pos.z);
        mosquito_move(&r, room.play());
    }
    EXPECT_EQ(bites, 1);
    EXPECT_EQ(r.work[2], 2);
    // The player already bitten by the exhibit: no second request.
    r.work[2] = 1;
    room.player()->service_table.ask_hit_by = [](PlayState*, const void*) -> int32_t { return 1; };
    r.pos = {200, 80, 300};
    room.place_player(210, 300);
    mosquito_move(&r, room.play());
    EXPECT_EQ(bites, 1);
    EXPECT_EQ(r.work[2], 2);
}

TEST(ExhibitMosquito, ItHoversInsideTheRoomAndHomesInOnThePlayer) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(39, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[39];
    room.place_player(100, 100);
    for (int s = 0; s < 20000; s++) {
        mosquito_move(&r, room.play());
        ASSERT_GE(r.pos.x, 50.0f);
        ASSERT_LE(r.pos.x, 510.0f);
        ASSERT_LE(r.pos.z, 600.0f);
        ASSERT_NEAR(r.pos.y, 80.0f, 10.01f);
    }
}

} // namespace
