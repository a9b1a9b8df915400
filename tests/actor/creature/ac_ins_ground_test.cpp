// The hidden insects through the manager on the creature rig: woken by their own disturbance on
// their own unit, walking into water, the mole cricket's digging, the hanging insects' drop, swing
// and climb, a felled tree; the timers at two frame factors; and every module netted and released.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "actor/creature/ac_insect.h"
#include "actor/creature/ac_set_ovl.h"
#include "game/m_clock.h"
#include "game/m_time.h"
#include "game/common_block.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/creature_rig.h"
#include "support/game/game_harness.h"

namespace {
using namespace orv::game_test;

// Reports a disturbance through the insect service, so a scene must be alive. The place is given
// in units of 40, not in world coordinates: an insect at 220 stands in the middle of unit 5, as 5
// x 40 + 20 = 220.
void disturb(int32_t kind, int32_t ux, int32_t uz) { service_table_pointers().insect->set_disturbance(kind, ux, uz); }

// ---- Woken by a disturbance ----------------------------------------------------------------------

TEST(InsectHidden, WokenOnlyByTheirKindOfDisturbanceOnTheirOwnUnit) {
    // The pill bug (kind 36) by kinds 1 and 2, the mole cricket (33) by 3, the hanging insects
    // (35, 37) by 4 on their tree; all at unit (5, 5).
    struct Case {
        // The field du shifts the disturbance along x, so 1 puts it on the neighbouring unit,
        // where it must wake nothing. The action numbers are listed per row because the modules
        // number them differently: the pill bug goes from 3 to 4, the others from 2 to 3.
        int32_t kind, disturbance, du;
        int32_t hidden_action, woken_action;
        bool wakes;
    } cases[] = {
        {36, 1, 0, 3, 4, true},  {36, 2, 0, 3, 4, true},  {36, 3, 0, 3, 4, false}, {36, 4, 0, 3, 4, false},
        {36, 1, 1, 3, 4, false}, {33, 3, 0, 2, 3, true},  {33, 1, 0, 2, 3, false}, {33, 2, 0, 2, 3, false},
        {33, 4, 0, 2, 3, false}, {33, 3, 1, 2, 3, false}, {35, 4, 0, 2, 3, true},  {37, 4, 0, 2, 3, true},
        {35, 1, 0, 2, 3, false}, {37, 4, 1, 2, 3, false},
    };
    for (const Case& c : cases) {
        // Packs the row into one number for the failure message: kind 36, disturbance 1 and du 1
        // give 3611.
        SCOPED_TRACE(c.kind * 100 + c.disturbance * 10 + c.du);
        InsectScene s;
        s.rig.insect_player({220.0f, 0.0f, 400.0f});
        // Item 120 is the tree the hanging insects need at their unit. It is set for the ground
        // insects too, which hide there all the same.
        s.rig.field.item(5, 5, 120);
        InsectRecord* r = s.rig.place_insect(c.kind, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frames(3);
        ASSERT_EQ(r->action, c.hidden_action);
        EXPECT_EQ(r->actor.drawn, 0);
        r->life_timer = 1.0f; // its life runs out: a hidden insect does not care
        disturb(c.disturbance, 5 + c.du, 5);
        s.rig.insect_frame();
        EXPECT_EQ(r->action == c.woken_action, c.wakes);
        EXPECT_EQ(r->actor.drawn, c.wakes ? 1 : 0);
    }
}

TEST(InsectHidden, APillBugOnItsHidingUnitCannotBeScaredUntilItWalksOff) {
    InsectScene s;
    s.rig.insect_player({220.0f, 0.0f, 400.0f});
    InsectRecord* r = s.rig.place_insect(36, {220.0f, 0.0f, 220.0f});
    s.rig.insect_frame();
    disturb(1, 5, 5);
    s.rig.insect_frame();
    ASSERT_TRUE(s.rig.run_until_action(r, 2, 60));  // lands curled
    ASSERT_TRUE(s.rig.run_until_action(r, 0, 200)); // calm: walks
    bool off = false;
    // Fear is raised again before each frame, because calming lowers it as the frame runs, and the
    // tool is kept right at the insect. Despite both, it must keep walking in collision mode 4
    // until unit_x turns to -1, the sign that it has left its hiding unit.
    for (int i = 0; i < 200 && !off; ++i) {
        r->fear = 100.5f;
        s.rig.answers.work = true;
        s.rig.answers.work_at = r->actor.world.pos;
        s.rig.insect_frame();
        off = r->unit_x == -1;
        if (!off) {
            EXPECT_EQ(r->action, 0);
            EXPECT_EQ(r->collision_mode, 4);
        }
    }
    ASSERT_TRUE(off);
    // The collision mode changes in the same frame that clears the unit, but the scare takes
    // effect one frame later, hence the extra frame before action 2 is checked.
    EXPECT_EQ(r->collision_mode, 2);
    s.rig.insect_frame();
    EXPECT_EQ(r->action, 2); // now it curls up
}

TEST(InsectHidden, WalkersDrownInWaterAheadEvenFarFromThePlayer) {
    for (int32_t kind : {36, 33}) {
        SCOPED_TRACE(kind);
        InsectScene s;
        s.rig.insect_player({620.0f, 0.0f, 620.0f});
        s.rig.water_rect(0, 0, 15, 4); // z below 200
        InsectRecord* r = s.rig.place_insect(kind, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frame();
        // Each walker needs its own kind of disturbance to come out: 2 for the pill bug, 3 for the
        // mole cricket.
        disturb(kind == 36 ? 2 : 3, 5, 5);
        s.rig.insect_frame();
        for (int i = 0; i < 600 && r->in_use != 0; ++i) {
            // While it walks, the heading is forced toward -z before each frame, so that its own
            // turns cannot lead it away from the water, whose edge at z 200 is 20 from its start.
            if (r->action == 0) r->actor.world.angle.y = r->actor.shape_angle.y = static_cast<int16_t>(0x8000);
            s.rig.insect_frame();
        }
        EXPECT_EQ(r->in_use, 0);
        ASSERT_FALSE(s.rig.effects.empty());
        // Looks at the last effect and not at the count, because the mole cricket has already
        // thrown up dirt on its way out.
        EXPECT_EQ(s.rig.effects.back(), "effect(70,4)");
    }
}

TEST(InsectMoleCricket, BurstsOutInDirtAndDigsBackInOrWalksOffWhenItStrays) {
    struct Case {
        const char* name;
        uint32_t ground;
        int32_t strayed_action;
    } cases[] = {{"grass: digs in", 0, 6}, {"no items there: walks off", 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsectScene s;
        s.rig.insect_player({220.0f, 0.0f, 600.0f});
        InsectRecord* r = s.rig.place_insect(33, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frame();
        disturb(3, 5, 5);
        s.rig.insect_frame();
        ASSERT_EQ(r->action, 3);
        ASSERT_EQ(s.rig.effects.size(), 3u); // three sprays of dirt (type 84)
        EXPECT_EQ(s.rig.effects[0], "effect(84,0)");
        ASSERT_TRUE(s.rig.run_until_action(r, 0, 60));
        // Past 400 from the block's centre (320, 320), on ground that takes items or not.
        s.rig.field.flat(15, 15, c.ground, 0);
        // The centre of unit (15, 15), whose ground was just set. It is 300 off on both axes,
        // about 424 from the block's centre and so past the limit of 400.
        r->actor.world.pos = {620.0f, 0.0f, 620.0f};
        s.rig.insect_frame();
        EXPECT_EQ(r->action, c.strayed_action);
        EXPECT_NE(r->insect_flags & kInsectNotNetted, 0);
    }
}

// ---- Hanging insects ----------------------------------------------------------------------------

struct HangingScene : InsectScene {
    // Leaves the insect hidden in its tree, ready to be shaken. The player and the tree must be in
    // place before the insect, since the first frame settles it using both.
    explicit HangingScene(int32_t kind = 35) {
        rig.insect_player({100.0f, 0.0f, 220.0f}); // home x 220 > 100: the right side
        rig.field.item(5, 5, 120);
        r = rig.place_insect(kind, {220.0f, 0.0f, 220.0f});
        rig.insect_frame();
    }
    InsectRecord* r = nullptr;
};

TEST(InsectHanging, DropsOnAShakeSettlesAndHangs) {
    HangingScene s;
    ASSERT_EQ(s.r->action, 2);
    EXPECT_EQ(s.r->actor.world.pos.y, 65.0f);
    disturb(4, 5, 5);
    s.rig.insect_frame();
    ASSERT_EQ(s.r->action, 3);
    // The side is taken from the player when the tree is shaken: home x 220 + 30 = 250. The next
    // test removes the player and expects 220 unchanged.
    EXPECT_EQ(s.r->actor.world.pos.x, 250.0f); // home x + 30 on the right side
    ASSERT_TRUE(s.rig.run_until_action(s.r, 5, 200));
    EXPECT_LT(s.r->actor.world.pos.y, 45.0f); // below the tree on its thread (41 at the pitch 0x2200)
    EXPECT_EQ(s.r->actor.drawn, 1);
}

TEST(InsectHanging, WithoutAPlayerItDropsWhereItHid) {
    HangingScene s;
    // Removed only after the insect has hidden, so that the missing player affects the drop and
    // not the placement.
    s.rig.shell.remove_player();
    disturb(4, 5, 5);
    s.rig.insect_frame();
    ASSERT_EQ(s.r->action, 3);
    EXPECT_EQ(s.r->actor.world.pos.x, 220.0f);
}

TEST(InsectHanging, TheSwingHalvesOnEachReversalAndStopsBelow16) {
    HangingScene s;
    disturb(4, 5, 5);
    s.rig.insect_frame();
    ASSERT_TRUE(s.rig.run_until_action(s.r, 5, 200));
    s.rig.insect_frame();
    disturb(4, 5, 5); // shaken again while it hangs
    int reversals = 0;
    int side = 0;
    int frames = 0, still = 0;
    float widest[8] = {};
    const float anchor_x = s.r->actor.world.pos.x;
    for (; frames < 2000; ++frames) {
        s.rig.insect_frame();
        // Subtracting 0x8000 and wrapping to 16 bits gives the signed swing from the rest facing:
        // 0x8100 becomes 256 and 0x7F00 becomes -256.
        const int16_t from_half = static_cast<int16_t>(s.r->actor.shape_angle.y - 0x8000);
        const int now = from_half > 0 ? 1 : (from_half < 0 ? -1 : 0);
        // A reversal is a change of side. A frame exactly at the centre reads 0 and leaves the
        // last side standing, so crossing the middle is counted once.
        if (now != 0 && side != 0 && now != side) ++reversals;
        if (now != 0) side = now;
        // Keeps the widest angle of each swing, indexed by the reversals so far; the test on 8
        // keeps the writes inside the array.
        if (reversals < 8) widest[reversals] = std::fmax(widest[reversals], std::fabs(from_half));
        // A moving insect can also pass through the rest position for a frame, so five such frames
        // in a row are needed before it counts as stopped.
        still = s.r->actor.shape_angle.y == static_cast<int16_t>(0x8000) &&
                        std::fabs(s.r->actor.world.pos.x - anchor_x) < 0.01f
                    ? still + 1
                    : 0;
        if (still == 5) break; // stopped at rest under its anchor
    }
    EXPECT_LT(frames, 2000);
    EXPECT_GE(reversals, 2);
    EXPECT_LE(reversals, 5);
    // The halved swing speed narrows the swings toward the stop.
    float largest = 0.0f;
    for (int i = 0; i < reversals; ++i) largest = std::fmax(largest, widest[i]);
    // The entry at reversals is the final swing, which the loop above leaves out of the maximum.
    // It must be less than half as wide as the widest earlier one.
    EXPECT_LT(widest[reversals], largest / 2.0f);
}

TEST(InsectHanging, TheClimbWaitsForTheSwingToStop) {
    HangingScene s;
    disturb(4, 5, 5);
    s.rig.insect_frame();
    ASSERT_TRUE(s.rig.run_until_action(s.r, 5, 200));
    // The hang lasts 1200 frames at factor 1, so 1195 leave about five. The shake then sets it
    // swinging, and the ten frames that follow carry it past the end.
    s.rig.insect_frames(1195);
    ASSERT_EQ(s.r->action, 5);
    disturb(4, 5, 5);
    s.rig.insect_frames(10); // the hang timer reaches 0 while it swings
    EXPECT_EQ(s.r->action, 5);
    ASSERT_TRUE(s.rig.run_until_action(s.r, 6, 1000));
    // The climb may begin only from the rest facing, so on its first frame the angle must be
    // exactly 0x8000.
    EXPECT_EQ(s.r->actor.shape_angle.y, static_cast<int16_t>(0x8000));
    ASSERT_TRUE(s.rig.run_until_action(s.r, 2, 600)); // back up and hidden
    EXPECT_EQ(s.r->actor.drawn, 0);
}

TEST(InsectHanging, AFelledTreeDropsThemAndTheyWalkAway) {
    for (int32_t kind : {35, 37}) {
        // The tree is felled both while the insect is still hidden and while it hangs on its
        // thread; both must lead to the same fall.
        for (bool hanging : {false, true}) {
            SCOPED_TRACE(kind * 10 + hanging);
            HangingScene s(kind);
            if (hanging) {
                disturb(4, 5, 5);
                s.rig.insect_frame();
                ASSERT_TRUE(s.rig.run_until_action(s.r, 5, 200));
            }
            // No disturbance is sent this time. The change of item under the insect is enough to
            // start action 9 on the next frame, instead of the drop of action 3.
            s.rig.field.item(5, 5, 112); // a stump
            s.rig.insect_frame();
            EXPECT_EQ(s.r->action, 9);
            EXPECT_EQ(s.r->actor.drawn, 1);
            ASSERT_TRUE(s.rig.run_until_action(s.r, 1, 120));
            EXPECT_NEAR(s.r->actor.world.pos.y, 0.0f, 0.01f);
            EXPECT_EQ(s.r->target_speed, kind == 35 ? 0.75f : 1.5f);
        }
    }
}

// ---- Timers and limits at other frame factors -----------------------------------------------------

TEST(InsectTimers, TheHangTimerRunsOutAtTheSameTimeAtFactorsOneAndFour) {
    struct Case {
        double factor;
        int frames;
    } cases[] = {{1.0, 1200}, {4.0, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        HangingScene s;
        disturb(4, 5, 5);
        s.rig.insect_frame();
        ASSERT_TRUE(s.rig.run_until_action(s.r, 5, 200));
        // The factor changes only once the insect hangs, so the drop is the same in both cases.
        // The timer then runs 1200 x 1 or 300 x 4, the same 1200, and the climb must start on the
        // last of those frames and not before.
        s.rig.shell.set_frame_factor(c.factor);
        s.rig.insect_frames(c.frames - 1);
        EXPECT_EQ(s.r->action, 5);
        s.rig.insect_frame();
        EXPECT_EQ(s.r->action, 6);
    }
}

TEST(InsectTimers, TurnLimitsHoldAtFactor40) {
    // Digging in, the nose turns toward 0x7000 by max(1, 768 F): at factor 40 it gets there in one
    // frame without wrapping past it.
    InsectScene s;
    s.rig.insect_player({220.0f, 0.0f, 600.0f});
    InsectRecord* r = s.rig.place_insect(33, {220.0f, 0.0f, 220.0f});
    s.rig.insect_frame();
    disturb(3, 5, 5);
    s.rig.insect_frame();
    ASSERT_TRUE(s.rig.run_until_action(r, 0, 60));
    // The same stray position as in the digging test, but with the rig's default ground, so it
    // digs in. The factor is still 1 here, and the nose has not begun to turn.
    r->actor.world.pos = {620.0f, 0.0f, 620.0f};
    s.rig.insect_frame();
    ASSERT_EQ(r->action, 6);
    EXPECT_EQ(r->actor.shape_angle.x, 0);
    s.rig.shell.set_frame_factor(40.0);
    // An unlimited step would be 768 x 40 = 30720, past the target 0x7000, which is 28672. The
    // turn must stop on the target, and the second frame must leave it there.
    s.rig.insect_frame();
    EXPECT_EQ(r->actor.shape_angle.x, 0x7000);
    s.rig.insect_frame();
    EXPECT_EQ(r->actor.shape_angle.x, 0x7000);
}

// ---- Every module netted --------------------------------------------------------------------------

TEST(InsectModules, EachModuleTakesItsCaughtActionAndTheReleaseEndsIt) {
    // The item is laid on unit (5, 5) before placing, to suit where the kind lives, and extra goes
    // straight to the placement. Most kinds answer the net with action 1, but kind 24 takes 2 and
    // kind 32 takes 3.
    struct Case {
        int32_t kind;
        int16_t extra;
        int32_t caught;
        uint16_t item;
    } cases[] = {
        {0, 0, 1, 0},  {13, 0, 1, 0},  {9, 0, 1, 0},    {24, 0, 2, 2110}, {32, 0, 3, 2110},
        {27, 0, 1, 0}, {4, 0, 1, 120}, {20, 0, 1, 120}, {28, 4, 1, 2145}, {40, 0, 1, 0},
        {34, 0, 1, 0}, {39, 0, 1, 0},  {36, 0, 1, 0},   {33, 0, 1, 0},    {35, 0, 1, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        InsectScene s;
        s.rig.insect_player({220.0f, 0.0f, 400.0f});
        // The spirit, kind 40, is tied to event 114, so the event is marked as running for all
        // rows and cleared again at the end of each.
        s.rig.fakes.event_flags[114] = 16;
        s.rig.field.item(5, 5, c.item);
        s.rig.water(7, 5); // the firefly's water; the pond skater sits on it
        // The pond skater is put at the centre of the water unit (7, 5), as 7 x 40 + 20 = 300; the
        // others start on unit (5, 5).
        const Vec3f at = c.kind == 34 ? Vec3f{300.0f, 0.0f, 220.0f} : Vec3f{220.0f, 0.0f, 220.0f};
        InsectRecord* r = s.rig.place_insect(c.kind, at, c.extra);
        s.rig.insect_frames(3);
        ASSERT_EQ(r->in_use, 1);
        EXPECT_EQ(r->item, 0x2D00 + c.kind);
        s.rig.answers.net_catch = &r->actor;
        s.rig.insect_frame();
        EXPECT_EQ(r->action, c.caught);
        if (c.kind != 27) { // the firefly's alpha is its blink
            EXPECT_EQ(r->alpha, 255);
        }
        // The release frees the record at once, with no further frame. The net's answer is cleared
        // afterwards so that it no longer points at a freed record.
        service_table_pointers().insect->release_insect(r, s.rig.play());
        EXPECT_EQ(r->in_use, 0);
        s.rig.answers.net_catch = nullptr;
        s.rig.fakes.event_flags.clear();
    }
}

TEST(InsectModules, TheSpawnSetsInsectsTakeUpTheirModules) {
    struct Case {
        const char* name;
        int month, hour;
        std::initializer_list<float> draws; // the month marker's lead, the pick, the unit, the count
        int32_t kind;
        int made;
    } cases[] = {{"April noon: a butterfly on the flower", 4, 12, {0.0f, 0.01f, 0.0f}, 0, 1},
                 {"September afternoon: a swarm of dragonflies", 9, 16, {0.0f, 0.01f, 0.5f, 0.99f}, 10, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshTown town; // before the rig: the town's reset clears the service tables
        // The draws replace the random numbers in the order they are asked for, so a change in how
        // many the spawn set uses would shift the pick and the count.
        InsectScene s(c.draws);
        game_clock().now = rtc_at(2003, c.month, 10, c.hour, 0, 0);
        s.rig.field.item(8, 8, 2117);
        s.rig.insect_player({320.0f, 0.0f, 600.0f});
        SpawnSetControl control{};
        ASSERT_NE(insect_spawn_set_run(&control, s.rig.play()), 0);
        s.rig.insect_frames(3);
        int made = 0;
        // Walks the whole pool and counts the records in use, so a swarm must give exactly 8 of
        // the right kind and the butterfly exactly 1.
        for (int i = 0; i < kInsectPool; ++i) {
            const InsectRecord& r = s.rig.insects->records[i];
            if (r.in_use == 0) continue;
            ++made;
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.action, 2); // wandering or cruising
        }
        EXPECT_EQ(made, c.made);
        // Takes the first record for the net, so the spawn set is expected to have filled the pool
        // from its start.
        InsectRecord* first = &s.rig.insects->records[0];
        s.rig.answers.net_catch = &first->actor;
        s.rig.insect_frame();
        EXPECT_EQ(first->action, 1);
        service_table_pointers().insect->release_insect(first, s.rig.play());
        EXPECT_EQ(first->in_use, 0);
        s.rig.answers.net_catch = nullptr;
    }
}

} // namespace
