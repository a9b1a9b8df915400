// The exhibit's ground and water insects: the floor runner's donor talk and its flight, the
// burrower's surfacing and digging in, the pond skater's edges, the path walker rolling up, and
// the trail of at most fifteen ants.
#include <gtest/gtest.h>

#include "actor/museum/museum_insect.h"
#include "actor/museum/museum_insect_kinds.h"
#include "game/m_demo.h"
#include "game/m_lib.h"
#include "support/game/museum_room.h"

#include <cmath>
#include <string>

namespace {
using namespace orv::game_test;

TEST(ExhibitGround, TheRunnerAsksForItsTalkOnceAndFliesFromARush) {
    FakeNeighbours fakes;
    MuseumRoom room;
    // Hands out queued random numbers in order, which makes the steps below repeatable. What is
    // queued before a call is meant for that call.
    ScriptedRandom random;
    town_with_players(2);
    MuseumRoom::donate_insect(28, 2);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[28];
    r.pos = {300, 40, 320};
    r.speed = 0.0f;
    r.timer = 100;
    // Walking slowly into it: the talk is asked for, once.
    room.place_player(310, 320);
    room.player()->actor.speed = 2.0f;
    random.queue({0.5f});
    runner_move(&r, room.play());
    EXPECT_EQ(fakes.log.count("demo_queue_request(8)"), 1);
    EXPECT_EQ(fakes.demo_actor, &ex->actor);
    EXPECT_EQ(r.work[4], 1);
    // The procedure now set is the watcher that follows the talk; it is null again once the talk
    // has ended.
    EXPECT_NE(r.proc, nullptr);
    // The talk names the donor.
    static int32_t message = -1;
    demo_talk_observer = [](const char* name, int32_t value) {
        if (std::string(name) == "demo_set_talk_message") message = value;
    };
    // Starting the talk by hand runs the callback that picks the message. Donor 2 is one of the
    // two residents, hence the message for a named donor.
    fakes.demo_start(&ex->actor, room.play());
    demo_talk_observer = nullptr;
    EXPECT_EQ(message, 12196);
    // The watcher readies the talker while the talk runs and lets go once it has ended.
    demo_reset_real();
    fakes.demo_running = 1;
    // Put back and stopped before the call, so that movement from the earlier step has no
    // influence.
    r.pos = {300, 40, 320};
    r.speed = 0.0f;
    random.queue({0.5f});
    runner_move(&r, room.play());
    EXPECT_EQ(demo_is_talker_ready(), 1);
    fakes.demo_running = 0;
    random.queue({0.5f});
    runner_move(&r, room.play());
    EXPECT_EQ(r.proc, nullptr);
    // The player still stands beside the runner, yet the count is unchanged: work[4] marks that
    // the talk has been asked for.
    EXPECT_EQ(fakes.log.count("demo_queue_request(8)"), 1);
    // A rush: it flies up with sound 306.
    room.player()->actor.speed = 8.0f;
    r.pos = {300, 40, 320};
    fakes.log.clear();
    random.queue({0.5f, 0.5f});
    runner_move(&r, room.play());
    // work[1] is 1 while the runner is in the air, and the landing loop below waits for it to
    // return to 0. The limit of 200 steps stops that loop if it never lands.
    EXPECT_EQ(r.work[1], 1);
    EXPECT_EQ(r.work[2], 1);
    EXPECT_FLOAT_EQ(r.vel.y, 3.25f);
    EXPECT_FLOAT_EQ(r.speed, 2.5f);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(306,").size(), 1u);
    // It comes down and runs.
    int steps = 0;
    while (r.work[1] && steps < 200) {
        runner_move(&r, room.play());
        steps++;
    }
    EXPECT_EQ(r.work[1], 0);
    // It lands at running speed, faster than the 2.5 it had in flight.
    EXPECT_FLOAT_EQ(r.speed, 3.5f);
    // An unnamed donor: message 12197.
    MuseumRoom::donate_insect(28, 7);
    // Cleared so that the earlier message cannot be mistaken for a new one.
    message = -1;
    demo_talk_observer = [](const char* name, int32_t value) {
        if (std::string(name) == "demo_set_talk_message") message = value;
    };
    fakes.demo_start(&ex->actor, room.play());
    demo_talk_observer = nullptr;
    EXPECT_EQ(message, 12197);
}

TEST(ExhibitGround, TheBurrowerSurfacesWithin25AndDigsInOnlyWithin35) {
    FakeNeighbours fakes;
    MuseumRoom room;
    ScriptedRandom random;
    MuseumRoom::donate_insect(33, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[33];
    room.place_player(100, 100);
    const Vec3f burrow{235, 45, 445};
    for (float d : {0.0f, 0.5f, 0.999f}) {
        // Underground with its timer at 0, so it is due to surface in this very step.
        r.proc = &burrower_under;
        r.timer = 0;
        room.effects.clear();
        // The second number sets the distance from the burrow as a share of 25: 0.5 gives 12.5 and
        // 0.999 gives 24.975, still below the limit.
        random.queue({0.3f, d});
        burrower_move(&r, room.play());
        EXPECT_EQ(r.proc, &burrower_hop);
        EXPECT_LT(vec3_distance_xz(&r.pos, &burrow), 25.0f);
        EXPECT_NEAR(vec3_distance_xz(&r.pos, &burrow), d * 25.0f, 1e-3);
        EXPECT_FLOAT_EQ(r.vel.y, 0.75f);
        ASSERT_EQ(room.effects.size(), 3u);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(room.effects[k].type, 84);
            // The three effects are told apart by param_b, which counts 3, 4, 5 with 0x4000 set in
            // each.
            EXPECT_EQ(room.effects[k].param_b, (3 + k) | 0x4000);
        }
    }
    // Stopped with its time to dig run out: within 35 it digs in, farther it turns and crawls on.
    for (auto [dx, digs] : {std::pair{30.0f, true}, std::pair{40.0f, false}}) {
        r.proc = &burrower_crawl;
        // 30 and 40 lie on either side of the 35 limit, with the same height and z as the burrow,
        // so x alone makes the distance.
        r.pos = {burrow.x + dx, 45, burrow.z};
        r.speed = 0.0f;
        r.timer = 0;
        r.work[2] = 0;
        r.work[8] = 0;
        random.queue({0.5f});
        burrower_crawl(&r, room.play());
        EXPECT_EQ(r.proc == &burrower_dig, digs) << dx;
        EXPECT_EQ(r.speed, digs ? 0.0f : 0.95f);
    }
    // Dug in, it goes under again below 40.
    r.proc = &burrower_dig;
    r.rot.x = 0x4000;
    // Just above the limit, so one step of sinking takes it below 40.
    r.pos.y = 40.1f;
    r.timer = 5;
    burrower_move(&r, room.play());
    EXPECT_EQ(r.proc, &burrower_under);
    // The loop above left it 40 units off in x, so this shows that going under also moves it back
    // to the burrow.
    EXPECT_EQ(r.pos.x, burrow.x);
}

TEST(ExhibitGround, TheSkaterStaysOnThePond) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(34, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[34];
    int ripples = 0;
    for (int s = 0; s < 20000; s++) {
        // Emptied before each step, so a ripple is counted once and not again on later steps.
        room.effects.clear();
        skater_move(&r, room.play());
        // The pond's bounds are a box around (289, 218): x from 264 to 314 and z from 200 to 236.
        ASSERT_GE(r.pos.x, 289 - 25.0f);
        ASSERT_LE(r.pos.x, 289 + 25.0f);
        ASSERT_GE(r.pos.z, 218 - 18.0f);
        ASSERT_LE(r.pos.z, 218 + 18.0f);
        for (const MuseumEffect& e : room.effects) ripples += e.type == 69;
    }
    // The position checks would also pass for a skater that never moves; the ripples show that it
    // is active.
    EXPECT_GT(ripples, 10);
}

TEST(ExhibitGround, ThePathWalkerRollsUpWhenDisturbedAndWalksOnAfterwards) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(36, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[36];
    // Far from the path, so nothing disturbs the walk during the first 5000 steps.
    room.place_player(100, 100);
    for (int s = 0; s < 5000; s++) {
        pill_bug_move(&r, room.play());
        ASSERT_GT(r.pos.x, 355.0f);
        ASSERT_LT(r.pos.x, 415.0f);
        ASSERT_GT(r.pos.z, 460.0f);
        ASSERT_LT(r.pos.z, 510.0f);
    }
    EXPECT_EQ(r.work[6], 0);
    // The player now stands 40 units to the side at the same height and moves at speed 3, which is
    // the disturbance. Rolling up may take some steps, so the loop allows up to 300.
    room.place_player(r.pos.x + 40, r.pos.z);
    room.player()->actor.world.pos.y = r.pos.y;
    room.player()->actor.speed = 3.0f;
    int steps = 0;
    while (r.work[6] == 0 && steps < 300) {
        pill_bug_move(&r, room.play());
        steps++;
    }
    EXPECT_EQ(r.work[6], 1);
    // The player stops but stays where it is, so standing still is enough for the insect to
    // unroll.
    room.player()->actor.speed = 0.0f;
    for (int s = 0; s < 2000 && r.work[6]; s++) pill_bug_move(&r, room.play());
    EXPECT_EQ(r.work[6], 0);
}

TEST(ExhibitGround, FifteenAntsFillTheTrailAndNoneGoesBeyond) {
    FakeNeighbours fakes;
    MuseumRoom room;
    MuseumRoom::donate_insect(38, 1);
    InsectExhibit* ex = room.build_insects(12 * kHour);
    ExhibitInsect& r = ex->current[38];
    auto ants_in_use = [&] {
        int n = 0;
        for (int i = 0; i < kInsectAnts; i++) n += (ex->current[kInsectFirstAnt + i].flags & kInsectInUse) != 0;
        return n;
    };
    EXPECT_EQ(ants_in_use(), 0);
    for (int s = 0; s < 20; s++) {
        // Forcing the timer leaves the number of free records as the sole limit.
        r.timer = 0; // an ant is due every step
        ant_trail_move(&r, room.play());
        // One more per step until the records run out: 1 after the first step, 15 after the
        // fifteenth, and still 15 after the twentieth.
        EXPECT_EQ(ants_in_use(), std::min(s + 1, kInsectAnts));
    }
    // The timer now runs by itself, so ants come and go at the trail's own pace.
    for (int s = 0; s < 20000; s++) {
        ant_trail_move(&r, room.play());
        for (int i = 0; i < kInsectAnts; i++) {
            const ExhibitInsect& a = ex->current[kInsectFirstAnt + i];
            // An ant that has left the trail frees its record, and what is left in it need not be
            // within the bounds.
            if (!(a.flags & kInsectInUse)) continue;
            ASSERT_GE(a.pos.x, 177.0f);
            ASSERT_LE(a.pos.x, 307.0f);
            // Ants carry the kind of the donated record, 38, and not their own record number.
            ASSERT_EQ(a.kind, 38);
        }
    }
    EXPECT_GT(ants_in_use(), 0);
}

} // namespace
