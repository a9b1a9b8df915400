// The sitting insects through the manager on the creature rig: the grasshoppers' place checks,
// look-aheads, flight in hops and drowning, the cicadas' songs, the beetles' wiggles, the net's
// side, the crawlers' square and the snail's plant, the perching insect's perches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actor/creature/ac_insect.h"
#include "game/common_block.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/creature_rig.h"
#include "support/game/game_harness.h"

namespace {
using namespace orv::game_test;

// Counts every matching log entry since the rig was made, so a test wanting only new sounds takes
// a count before and compares after. The comma at the end of a prefix such as
// "Vx_SourceSeStart(1080," keeps longer numbers that begin with 1080 from matching.
size_t sounds(CreatureRig& rig, const std::string& prefix) { return rig.fakes.log.starting(prefix).size(); }

// ---- Grasshoppers and crickets -------------------------------------------------------------------

TEST(InsectGrasshopper, PlacedOnForbiddenItemsOrInRainItEndsOnItsFirstFrame) {
    // The pairs 16/17 and 41/42 test either side of a limit: 16 and 42 let the insect stay, 17 and
    // 41 end it. The weather rows use the empty item 0, so only the weather can decide them: 1
    // ends the insect, 2 does not.
    struct Case {
        uint16_t item;
        int16_t weather;
        bool stays;
    } cases[] = {{0, 0, true},       {16, 0, true},      {17, 0, false},     {41, 0, false},    {42, 0, true},
                 {0x1000, 0, false}, {0x2001, 0, false}, {0x3001, 0, false}, {0x4001, 0, true}, {0x5001, 0, false},
                 {0xFFFF, 0, false}, {0, 1, false},      {0, 2, true}};
    for (const Case& c : cases) {
        // Item times ten plus weather gives each row its own trace number, for example 170 for
        // item 17 in weather 0 and 1 for item 0 in weather 1.
        SCOPED_TRACE(c.item * 10 + c.weather);
        InsectScene s;
        s.rig.insect_player({220.0f, 0.0f, 500.0f});
        // Units are 40 wide, so the insect at (220, 300) stands in the middle of unit (5, 7): 220
        // / 40 = 5.5 and 300 / 40 = 7.5. An item in another unit would not test its own place.
        s.rig.field.item(5, 7, c.item);
        common_data.rt.weather_kind = c.weather;
        InsectRecord* r = s.rig.place_insect(13, {220.0f, 0.0f, 300.0f});
        s.rig.insect_frame();
        EXPECT_EQ(r->in_use != 0, c.stays);
        if (c.stays) {
            s.rig.insect_frames(3);
            EXPECT_EQ(r->in_use, 1); // the two settling checks pass
        }
    }
}

TEST(InsectGrasshopper, FleesAwayInHopsUntilItDrownsInWater) {
    InsectScene s;
    s.rig.insect_player({220.0f, 0.0f, 400.0f}); // to the +z side
    s.rig.water_rect(0, 0, 15, 5);               // rows 0-5: z below 240
    InsectRecord* r = s.rig.place_insect(13, {220.0f, 0.0f, 300.0f});
    // The insect has to reach action 3 before the work is reported, so that the change to action 0
    // can only come from the fright.
    ASSERT_TRUE(s.rig.run_until_action(r, 3, 40));
    s.rig.answers.work = true;
    s.rig.answers.work_at = r->actor.world.pos;
    s.rig.insect_frame();
    ASSERT_EQ(r->action, 0);
    // The work answer would otherwise still be there in every later frame; from here on the fright
    // comes from the fear value alone.
    s.rig.answers.work = false;
    int hops = 0;
    float last_z = r->actor.world.pos.z;
    for (int i = 0; i < 300 && r->in_use != 0; ++i) {
        r->fear = 100.5f; // the player keeps it frightened
        // Speed is read before the frame so that a hop shows as a change from standing to moving.
        // An insect still in the air already has speed, so one jump is counted once.
        const float speed = r->actor.speed;
        s.rig.insect_frame();
        // The record may end inside the frame just run; the hop and position checks below apply
        // only to a living insect.
        if (r->in_use == 0) break;
        if (r->action == 0 && speed == 0.0f && r->actor.speed > 0.0f) {
            ++hops; // a jump away from the player: speed 5 and a rise of 3
            EXPECT_EQ(r->actor.speed, 5.0f);
            EXPECT_EQ(r->actor.velocity.y, 3.0f);
            EXPECT_EQ(r->actor.world.angle.y, static_cast<int16_t>(0x8000));
        }
        // With the player on the +z side, z may only fall or stay the same between frames. The
        // small allowance absorbs float rounding.
        EXPECT_LE(r->actor.world.pos.z, last_z + 0.001f);
        last_z = r->actor.world.pos.z;
    }
    EXPECT_GE(hops, 1);
    EXPECT_EQ(r->in_use, 0);
    // One effect and one sound for the whole flight mean that the hops make neither of them and
    // that the drowning happens once.
    ASSERT_EQ(s.rig.effects.size(), 1u);
    EXPECT_EQ(s.rig.effects[0], "effect(70,4)");
    EXPECT_EQ(sounds(s.rig, "Vx_SourceSeStart(1080,"), 1u);
}

TEST(InsectGrasshopper, OutsideItsHomeAreaItHopsBackTowardTheCentre) {
    struct Case {
        int32_t kind;
        float speed, rise;
    } cases[] = {{13, 5.0f, 3.0f}, {14, 7.5f, 9.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        InsectScene s;
        // The player stands on the insect's -z side, so fleeing from the player would mean facing
        // +z. The expected 0xA000, an eighth of a turn past -z toward -x, shows that the way home
        // wins over the flight.
        s.rig.insect_player({620.0f, 0.0f, 300.0f});
        InsectRecord* r = s.rig.place_insect(c.kind, {620.0f, 0.0f, 620.0f}); // 424 from (320, 320)
        ASSERT_TRUE(s.rig.run_until_action(r, 3, 40));
        s.rig.answers.work = true;
        s.rig.answers.work_at = r->actor.world.pos;
        s.rig.insect_frame();
        ASSERT_EQ(r->action, 0);
        // The frame that startles the insect only changes its action; speed and rise are set one
        // frame later.
        s.rig.insect_frame(); // on the ground with the pause over: the hop
        EXPECT_EQ(r->actor.speed, c.speed);
        EXPECT_EQ(r->actor.velocity.y, c.rise);
        EXPECT_EQ(r->actor.world.angle.y, static_cast<int16_t>(0xA000)); // toward (320, 320)
    }
}

TEST(InsectGrasshopper, SixteenFailedLookAheadsKeepTheOldFacing) {
    // Dry 3 x 3 units around it in water: 53 ahead is dry, 218 ahead (kind 14) is water.
    struct Case {
        int32_t kind;
        int16_t facing;
        int frames;
    } cases[] = {{13, static_cast<int16_t>(0x8000), 1}, {14, 0, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        InsectScene s;
        s.rig.insect_player({220.0f, 0.0f, 500.0f});
        s.rig.water_rect(0, 0, 15, 15);
        // This must follow the water, since it replaces units 4 to 6 by 6 to 8 of it with dry
        // ground, x 160 to 280 and z 240 to 360.
        s.rig.field.flat_rect(4, 6, 6, 8, 0, 0);
        InsectRecord* r = s.rig.place_insect(c.kind, {220.0f, 0.0f, 300.0f});
        s.rig.insect_frame();
        ASSERT_EQ(r->action, 2);
        int frames = 0;
        // The limit of 40 stops the loop if the insect never leaves action 2; the check of the
        // action after it then fails.
        while (r->action == 2 && frames < 40) {
            s.rig.insect_frame();
            ++frames;
        }
        EXPECT_EQ(r->action, 3);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(r->actor.world.angle.y, c.facing);
    }
}

TEST(InsectGrasshopper, ACricketChirpsWhileCalmAndNeverOnceNetted) {
    InsectScene s;
    s.rig.insect_player({220.0f, 0.0f, 500.0f});
    InsectRecord* r = s.rig.place_insect(15, {220.0f, 0.0f, 300.0f});
    ASSERT_TRUE(s.rig.run_until_action(r, 3, 40));
    s.rig.insect_frames(5);
    // The chirp is a level sound that is started again in each calm frame, so five frames must log
    // at least five starts.
    EXPECT_GE(sounds(s.rig, "Vx_SourceLevelStart(159,"), 5u);
    // Naming this insect as the net's catch makes the swing take it, which gives action 1 and not
    // the fright's action 0.
    s.rig.answers.net_catch = &r->actor;
    s.rig.answers.swing = true;
    s.rig.answers.swing_at = r->actor.world.pos;
    s.rig.insect_frame();
    EXPECT_EQ(r->action, 1);
    s.rig.answers.net_catch = nullptr;
    s.rig.answers.swing = false;
    // The count is taken after the frame of the catch, so the 50 frames that follow must add
    // nothing to it.
    const size_t chirps = sounds(s.rig, "Vx_SourceLevelStart(159,");
    s.rig.insect_frames(50);
    EXPECT_EQ(sounds(s.rig, "Vx_SourceLevelStart(159,"), chirps);
}

// ---- Cicadas, the bee and the beetles ------------------------------------------------------------

TEST(InsectCicada, SilentForSixtyFramesAfterAFrightAndNeverInRain) {
    // The row for kind 8 leaves the sound number out of its prefix, so a level sound of any number
    // would fail it. The silent rows stop after the song check, as the fright part needs a song to
    // interrupt.
    struct Case {
        int32_t kind;
        int16_t weather;
        const char* song;
        bool sings;
    } cases[] = {{4, 0, "Vx_SourceLevelStart(155,", true},
                 {7, 0, "Vx_SourceLevelStart(151,", true},
                 {4, 1, "Vx_SourceLevelStart(155,", false},
                 {8, 0, "Vx_SourceLevelStart(", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.weather);
        InsectScene s;
        s.rig.insect_player({220.0f, 0.0f, 500.0f});
        common_data.rt.weather_kind = c.weather;
        InsectRecord* r = s.rig.place_insect(c.kind, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frames(3);
        ASSERT_EQ(r->action, 2);
        EXPECT_EQ(sounds(s.rig, c.song) > 0, c.sings);
        if (!c.sings) continue;
        EXPECT_EQ(r->actor.world.pos.y, 35.0f); // no tree item: 35 above the flat ground, 2 toward -z
        EXPECT_EQ(r->actor.world.pos.z, 218.0f);
        r->fear = 50.5f; // 50 once the frame's calm has run
        s.rig.insect_frame();
        const size_t before = sounds(s.rig, c.song);
        // The count from after the frightened frame must hold for 60 more frames, and the 61st
        // adds exactly one start. A pause one frame shorter or longer fails one of the two checks.
        s.rig.insect_frames(60);
        EXPECT_EQ(sounds(s.rig, c.song), before);
        s.rig.insect_frame();
        EXPECT_EQ(sounds(s.rig, c.song), before + 1);
    }
}

TEST(InsectCicada, StartledCicadasCryAndTheBeeBuzzesInFlight) {
    struct Case {
        int32_t kind;
        size_t cries;
        size_t buzz;
    } cases[] = {{5, 1, 0}, {8, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        InsectScene s;
        s.rig.insect_player({220.0f, 0.0f, 500.0f});
        InsectRecord* r = s.rig.place_insect(c.kind, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frame();
        s.rig.answers.work = true;
        // The position is read after the first frame because a tree insect does not sit at the
        // point it was created at; it is moved up and toward -z.
        s.rig.answers.work_at = r->actor.world.pos;
        s.rig.insect_frame();
        EXPECT_EQ(r->action, 0);
        EXPECT_EQ(sounds(s.rig, "Vx_SourceSeStart(277,"), c.cries);
        s.rig.insect_frames(2); // its life is over: it leaves (action 1) and flies on
        EXPECT_EQ(r->action, 1);
        // The buzz is started again while the bee flies, so only its presence is compared, while
        // the cry above must come exactly once.
        EXPECT_EQ(sounds(s.rig, "Vx_SourceLevelStart(38,") > 0, c.buzz > 0);
    }
}

TEST(InsectCicada, TheNetReachesATreeInsectOnlyFromItsPlusZSide) {
    struct Case {
        int32_t kind;
        float player_z;
        bool offered;
    } cases[] = {{4, 400.0f, true}, {4, 100.0f, false}, {20, 400.0f, true}, {20, 100.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 1000 + c.player_z);
        InsectScene s;
        s.rig.insect_player({220.0f, 0.0f, c.player_z});
        InsectRecord* r = s.rig.place_insect(c.kind, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frames(3);
        ASSERT_EQ(r->action, 2);
        if (c.kind == 4) { // it looks at the viewer
            // Only the drawn shape has the half turn. The net's side is judged by the world
            // facing, so the two angles must not be mixed up.
            EXPECT_EQ(r->actor.shape_angle.y, static_cast<int16_t>(0x8000));
        }
        // Drops what was offered during the three settling frames, so that an offer seen below
        // belongs to the one frame that follows.
        s.rig.answers.offers.clear();
        s.rig.insect_frame();
        EXPECT_EQ(!s.rig.answers.offers.empty(), c.offered);
        if (c.offered) {
            EXPECT_EQ(s.rig.answers.offers[0], 24.0f);
        }
    }
}

// A swing is an arrival at either end of the wiggle, and a pause is at least 20 frames without a
// change of angle. Both have only lower limits, so the exact length of the bursts is left open.
TEST(InsectBeetle, WigglesInBurstsAroundItsHalfTurnWithPauses) {
    InsectScene s;
    s.rig.insect_player({220.0f, 0.0f, 500.0f});
    InsectRecord* r = s.rig.place_insect(30, {220.0f, 0.0f, 220.0f});
    int still = 0, pauses = 0, swings = 0;
    int16_t last = r->actor.shape_angle.y;
    for (int i = 0; i < 1000; ++i) {
        s.rig.insect_frame();
        const int16_t y = r->actor.shape_angle.y;
        // The half turn is where a 16-bit angle changes sign, so the allowed band has two parts:
        // 32000 up to 32767, and -32768 up to -32000.
        ASSERT_TRUE(y >= 32000 || y <= -32000) << y; // within 768 of the half turn
        if (y == last) {
            ++still;
        } else {
            // A pause is counted when movement resumes, so one still running at the last frame is
            // left out.
            if (still >= 20) ++pauses;
            still = 0;
        }
        // Comparing with the last angle counts an end once even if the beetle stays there for
        // several frames.
        if ((y == 32000 || y == -32000) && y != last) ++swings;
        last = y;
    }
    EXPECT_GE(swings, 8);
    EXPECT_GE(pauses, 3);
}

TEST(InsectBeetle, ItsOwnNetTakesItWhereAnotherSwingStartlesIt) {
    struct Case {
        bool own;
        int32_t action;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        InsectScene s;
        s.rig.insect_player({220.0f, 0.0f, 500.0f});
        InsectRecord* r = s.rig.place_insect(22, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frame();
        // An empty actor is enough, since the net's catch only has to be something other than the
        // beetle.
        Actor other{};
        s.rig.answers.net_catch = c.own ? &r->actor : &other;
        s.rig.answers.swing = true;
        s.rig.answers.swing_at = r->actor.world.pos;
        s.rig.insect_frame();
        EXPECT_EQ(r->action, c.action);
        // The other actor is destroyed before the scene, so the rig must not keep a pointer to it.
        s.rig.answers.net_catch = nullptr;
    }
}

// ---- Crawlers, the snail and the perching insect ---------------------------------------------------

TEST(InsectCrawler, TheSnailLeavesOnlyWhenItsPlantIsGone) {
    InsectScene s;
    s.rig.insect_player({220.0f, 0.0f, 500.0f});
    s.rig.field.item(5, 5, 2110);
    InsectRecord* r = s.rig.place_insect(32, {220.0f, 0.0f, 220.0f});
    for (int i = 0; i < 300; ++i) {
        // Ball, work and net swing are all put on the snail in every frame. Any one of them acting
        // on it would take it out of actions 4 and 5.
        common_data.rt.ball_position = r->actor.world.pos;
        s.rig.answers.work = s.rig.answers.swing = true;
        s.rig.answers.work_at = s.rig.answers.swing_at = r->actor.world.pos;
        s.rig.insect_frame();
        ASSERT_TRUE(r->action == 4 || r->action == 5) << r->action;
    }
    s.rig.field.item(5, 5, 0);
    s.rig.insect_frame();
    EXPECT_EQ(r->action, 1);
    EXPECT_EQ(r->target_speed, 0.1f);
    EXPECT_EQ(r->speed_step, 0.025f);
}

TEST(InsectCrawler, CrawlersAndTheGroundPercherStayInTheirSquare) {
    for (int32_t kind : {24, 26, 32, 28}) {
        SCOPED_TRACE(kind);
        InsectScene s; // r = 0.5: it crawls straight on until the square turns it back
        s.rig.insect_player({220.0f, 0.0f, 600.0f});
        // The plant is there for kind 32, which would leave at once without it; the other kinds
        // get the same ground.
        s.rig.field.item(5, 5, 2110);
        InsectRecord* r = s.rig.place_insect(kind, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frame();
        // Home is read after the first frame, once the insect has taken its place, because the
        // square is measured from there.
        const Vec3f home = r->actor.home.pos;
        float widest = 0.0f;
        bool moved = false;
        for (int i = 0; i < 3000; ++i) {
            s.rig.insect_frame();
            ASSERT_EQ(r->in_use, 1);
            // The larger of the two axis distances is kept, which measures a square and not a
            // circle: at (14, 14) from home it gives 14, though the straight distance is about
            // 19.8.
            widest = std::fmax(widest, std::fabs(r->actor.world.pos.x - home.x));
            widest = std::fmax(widest, std::fabs(r->actor.world.pos.z - home.z));
            moved |= r->actor.world.pos.x != home.x;
        }
        EXPECT_TRUE(moved);
        EXPECT_LT(widest, 15.0f);
        EXPECT_GT(widest, 13.0f); // it reached the edge and was turned back
    }
}

TEST(InsectPercher, TakingItsItemAwayFrightensItAtOnce) {
    InsectScene s;
    // The player is 400 away on both axes, about 566 in all, so the fright can only come from the
    // item.
    s.rig.insect_player({620.0f, 0.0f, 620.0f});
    s.rig.field.item(5, 5, 12035);
    // The last argument picks the perch: 6 leads to action 6 or 7 here, and 4 in the tree tests
    // leads to action 4.
    InsectRecord* r = s.rig.place_insect(28, {220.0f, 0.0f, 220.0f}, 6);
    s.rig.insect_frames(30);
    ASSERT_TRUE(r->action == 6 || r->action == 7);
    s.rig.field.item(5, 5, 0);
    s.rig.insect_frame();
    EXPECT_EQ(r->action, 0);
}

TEST(InsectPercher, OnATreeTheGroundTargetCountsOnlyNearerThan150) {
    // The insect is at x 220, so the player is about 100 away in the first row and 200 in the
    // second. The ground target is on the insect itself in both, which leaves the player's
    // distance to decide.
    struct Case {
        float player_x;
        bool scared;
    } cases[] = {{320.0f, true}, {420.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_x);
        InsectScene s;
        s.rig.insect_player({c.player_x, 0.0f, 220.0f});
        s.rig.field.item(5, 5, 2145);
        InsectRecord* r = s.rig.place_insect(28, {220.0f, 0.0f, 220.0f}, 4);
        s.rig.insect_frame();
        ASSERT_EQ(r->action, 4);
        EXPECT_EQ(r->actor.world.pos.y, 30.0f);
        // On the tree it sits 30 up and 8 toward +z from the point it was created at.
        EXPECT_EQ(r->actor.world.pos.z, 228.0f);
        s.rig.answers.ground = true;
        s.rig.answers.ground_at = r->actor.world.pos;
        s.rig.insect_frame();
        EXPECT_EQ(r->action == 0, c.scared);
    }
}

TEST(InsectPercher, AFleeingTreeInsectCollidesOnlyOnceOffItsUnit) {
    InsectScene s;
    s.rig.insect_player({220.0f, 0.0f, 500.0f});
    s.rig.field.item(5, 5, 2145);
    InsectRecord* r = s.rig.place_insect(28, {220.0f, 0.0f, 220.0f}, 4);
    s.rig.insect_frame();
    s.rig.answers.hit = true;
    s.rig.answers.hit_at = r->actor.world.pos;
    s.rig.insect_frame();
    ASSERT_EQ(r->action, 0);
    s.rig.answers.hit = false;
    // The unit is worked out from home, which the flight does not change, so it stays the tree's
    // unit throughout: 228 / 40 = 5.7 gives row 5.
    const int32_t ux = static_cast<int32_t>(std::floor(r->actor.home.pos.x / 40.0f));
    const int32_t uz = static_cast<int32_t>(std::floor(r->actor.home.pos.z / 40.0f));
    bool left = false;
    for (int i = 0; i < 120 && !left; ++i) {
        s.rig.insect_frame();
        left = static_cast<int32_t>(std::floor(r->actor.world.pos.x / 40.0f)) != ux ||
               static_cast<int32_t>(std::floor(r->actor.world.pos.z / 40.0f)) != uz;
        // The mode is compared in the same frame as the position, so it must change in the very
        // frame the insect crosses into another unit, not one later.
        EXPECT_EQ(r->collision_mode, left ? 1 : 0);
    }
    // Without this check the test would pass for an insect that stayed on its unit for all 120
    // frames.
    EXPECT_TRUE(left);
}

} // namespace
