// The flying insects through the manager on the creature rig: the butterflies' flight, loops,
// landing and leaving, the dragonflies' bounces and perching, the firefly's water and light,
// the spirit's places and light, the mosquito's approach and bite, the pond skater's glides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "actor/creature/ac_insect.h"
#include "game/common_block.h"
#include "game/m_event.h"
#include "game/m_light.h"
#include "game/m_player.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "support/game/creature_rig.h"
#include "support/game/game_harness.h"

namespace {
using namespace orv::game_test;

using Scene = InsectScene;

// ---- Butterflies -------------------------------------------------------------------------------

TEST(InsectButterfly, LeavingClimbsInASteepeningWaveAtAnyFrameRate) {
    // vy = 10 sin(p + 2048) - 10 sin(p) + g, p += 2048 F, g += 0.1 F; the position steps by
    // v x F / 2; facing 0x2000 + (0.75 - 0.5) x 21845 = 13653, speed 1.5.
    struct Case {
        double factor;
        int frames;
        float y;
    } cases[] = {
        {1.0, 2, 100.9755f}, {1.0, 5, 103.8355f}, {1.0, 10, 106.7039f}, {2.0, 2, 101.9509f}, {2.0, 5, 106.6925f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor * 100 + c.frames);
        Scene s({0.75f});
        s.rig.shell.set_frame_factor(c.factor);
        s.rig.insect_player({100.0f, 0.0f, 300.0f}, 0x2000);
        InsectRecord* r = s.rig.place_insect(0, {100.0f, 100.0f, 100.0f}, 1);
        ASSERT_EQ(r, &s.rig.insects->records[8]);
        s.rig.insect_frames(c.frames + 1); // the first frame places it
        EXPECT_EQ(r->action, 1);
        EXPECT_EQ(r->actor.world.angle.y, 13653);
        EXPECT_NEAR(r->actor.world.pos.y, c.y, 0.03f);
        const float step = 0.7244382f * static_cast<float>(c.factor); // 1.5 sin(13653) / 2 per frame
        EXPECT_NEAR(r->actor.world.pos.x, 100.0f + step * c.frames, 0.01f);
        EXPECT_NE(r->insect_flags & kInsectNotNetted, 0);
    }
}

TEST(InsectButterfly, PlacementIsRefusedOnRaisedGroundAndOddItemsExceptForKind3) {
    struct Case {
        int32_t kind;
        uint16_t item;
        bool raised;
        bool placed;
    } cases[] = {
        {0, 0, false, true}, {2, 2117, false, true},   {0, 0xFFFF, false, false}, {1, 0x5001, false, false},
        {2, 0, true, false}, {3, 0xFFFF, false, true}, {3, 0x5001, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 100000 + c.item);
        Scene s;
        s.rig.insect_player({220.0f, 0.0f, 400.0f});
        s.rig.field.item(5, 5, c.item);
        if (c.raised) s.rig.field.at(5, 5) = CollisionField::word(0, 4, 4, 4, 4, 4); // flat height stays 0
        InsectRecord* r = s.rig.place_insect(c.kind, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frames(2);
        EXPECT_EQ(r->in_use != 0, c.placed);
        if (c.placed) {
            EXPECT_EQ(r->action, 2);
        }
    }
}

TEST(InsectButterfly, TheOuterRingOfTheBlockSendsItAway) {
    struct Case {
        int ux, uz;
        bool leaves;
    } cases[] = {{1, 5, false}, {14, 14, false}, {0, 5, true}, {15, 5, true}, {5, 0, true}, {5, 15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ux * 100 + c.uz);
        Scene s;
        s.rig.insect_player({220.0f, 0.0f, 220.0f});
        InsectRecord* r = s.rig.place_insect(3, {c.ux * 40.0f + 20.0f, 0.0f, c.uz * 40.0f + 20.0f});
        s.rig.insect_frames(2);
        EXPECT_EQ(r->action == 1, c.leaves);
    }
}

TEST(InsectButterfly, SmallButterfliesResumeWanderingWhereLargeOnesPanic) {
    struct Case {
        int32_t kind;
        int32_t after;
    } cases[] = {{0, 2}, {1, 2}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Scene s;
        s.rig.insect_player({400.0f, 0.0f, 500.0f});
        s.rig.field.item(5, 5, 2117);
        InsectRecord* r = s.rig.place_insect(c.kind, {220.0f, 0.0f, 220.0f});
        ASSERT_TRUE(s.rig.run_until_action(r, 3, 600)); // the landing timer of 120 runs out at 0.5 a frame
        s.rig.answers.work = true;
        s.rig.answers.work_at = r->actor.world.pos;
        s.rig.insect_frame();
        EXPECT_EQ(r->action, c.after);
        EXPECT_EQ(r->fear, 100.0f);
    }
}

TEST(InsectButterfly, KindThreeNeverLands) {
    Scene s;
    s.rig.insect_player({400.0f, 0.0f, 500.0f});
    s.rig.field.item(5, 5, 2117);
    InsectRecord* r = s.rig.place_insect(3, {220.0f, 0.0f, 220.0f});
    EXPECT_FALSE(s.rig.run_until_action(r, 3, 800));
    EXPECT_EQ(r->action, 2);
}

// ---- Dragonflies -------------------------------------------------------------------------------

TEST(InsectDragonfly, FourBouncesInARowMakeItLeave) {
    struct Case {
        const char* name;
        bool pocket;
    } cases[] = {{"walled in", true}, {"open field", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.rig.insect_player({220.0f, 0.0f, 500.0f});
        if (c.pocket)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz)
                    if (dx != 0 || dz != 0) s.rig.field.flat(5 + dx, 5 + dz, 0, 25);
        InsectRecord* r = s.rig.place_insect(12, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frame();
        ASSERT_EQ(r->action, 3);
        const float speed = r->target_speed;
        EXPECT_GE(speed, 4.0f);
        EXPECT_LT(speed, 6.0f);
        const bool left = s.rig.run_until_action(r, 1, 120);
        EXPECT_EQ(left, c.pocket);
        if (!left) { // one dash speed for its whole life
            EXPECT_EQ(r->target_speed, speed);
        }
    }
}

TEST(InsectDragonfly, PerchesOnlyBelowFear40) {
    struct Case {
        float fear;
        bool perches;
    } cases[] = {{0.0f, true}, {39.0f, true}, {60.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fear);
        Scene s;
        s.rig.insect_player({220.0f, 0.0f, 500.0f});
        InsectRecord* r = s.rig.place_insect(9, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frame();
        ASSERT_EQ(r->action, 2);
        s.rig.field.item(5, 5, 61698); // the perch (an obstacle: no dragonfly is placed on it)
        r->fear = c.fear + 0.5f;       // the frame's calm lowers it by half a frame first
        s.rig.insect_frame();
        EXPECT_EQ(r->action == 8, c.perches);
    }
}

TEST(InsectDragonfly, DipsTwiceIntoAWaterBodyOnlyInBlockRowsUpTo5) {
    // Stopping after each dash, it dips only when the stop falls in the first 20 frames of its
    // 100-frame cycle: over water in row 0 a stop comes round to the window; over grass, or over
    // water in block row 6, none dips.
    struct Case {
        const char* name;
        bool water;
        int row;
        bool dips;
    } cases[] = {
        {"pond in row 0", true, 0, true}, {"grass in row 0", false, 0, false}, {"pond in row 6", true, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        CollisionField town(1, 7); // seven block rows: the current field while it lives
        const float z0 = 640.0f * static_cast<float>(c.row);
        s.rig.play()->player_block_z = static_cast<int8_t>(c.row);
        s.rig.insect_player({620.0f, 0.0f, z0 + 620.0f});
        InsectRecord* r = s.rig.place_insect(10, {320.0f, 0.0f, z0 + 320.0f});
        s.rig.insect_frame();
        ASSERT_EQ(r->action, 2);
        if (c.water) town.flat_rect(0, 16 * c.row, 15, 16 * c.row + 15, 12, 0);
        int dips = 0;
        for (int i = 0; i < 3000 && dips == 0; ++i) {
            s.rig.insect_frame();
            ASSERT_EQ(r->in_use, 1);
            for (const std::string& e : s.rig.effects) dips += e == "effect(69,4)" ? 1 : 0;
            s.rig.effects.clear();
        }
        EXPECT_EQ(dips > 0, c.dips);
        if (c.dips) {
            // The second dip follows the rise, then it turns.
            ASSERT_TRUE(s.rig.run_until_action(r, 7, 100));
            ASSERT_TRUE(s.rig.run_until_action(r, 5, 100));
            ASSERT_TRUE(s.rig.run_until_action(r, 6, 300));
            ASSERT_TRUE(s.rig.run_until_action(r, 7, 100));
            EXPECT_TRUE(s.rig.run_until_action(r, 4, 100));
        }
        s.rig.play()->player_block_z = 0;
    }
}

TEST(InsectDragonfly, PlacementIsRefusedInTheRain) {
    Scene s;
    s.rig.insect_player({220.0f, 0.0f, 500.0f});
    common_data.rt.weather_kind = 1;
    InsectRecord* r = s.rig.place_insect(10, {220.0f, 0.0f, 220.0f});
    s.rig.insect_frame();
    EXPECT_EQ(r->in_use, 0);
}

// ---- Firefly -----------------------------------------------------------------------------------

TEST(InsectFirefly, ShownOnlyNearAWaterBodyAndNotInTheRain) {
    struct Case {
        const char* name;
        bool water, rain, shown;
    } cases[] = {{"by the water", true, false, true}, {"dry", false, false, false}, {"rain", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.rig.insect_player({220.0f, 0.0f, 500.0f});
        if (c.water) s.rig.water(7, 5); // 80 to the +x side: the sixth placement offset
        common_data.rt.weather_kind = c.rain ? 1 : 0;
        InsectRecord* r = s.rig.place_insect(27, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frame();
        EXPECT_EQ(r->in_use != 0, c.shown);
        if (c.shown) {
            EXPECT_EQ(r->action, 2);
            EXPECT_NEAR(r->actor.world.pos.y, 70.0f, 0.01f); // 70 above the ground
        }
    }
}

TEST(InsectFirefly, ItsLightComesWithTheNetAndGoesWithTheRecord) {
    Scene s;
    s.rig.insect_player({220.0f, 0.0f, 500.0f});
    s.rig.water(6, 5);
    InsectRecord* r = s.rig.place_insect(27, {220.0f, 0.0f, 220.0f});
    s.rig.insect_frames(30);
    ASSERT_EQ(r->action, 2);
    EXPECT_EQ(r->light_state, 0);
    EXPECT_EQ(s.rig.play()->lights.list, nullptr);
    s.rig.answers.net_catch = &r->actor;
    s.rig.insect_frame();
    EXPECT_EQ(r->light_state, 1);
    EXPECT_EQ(r->action, 1);
    EXPECT_NE(s.rig.play()->lights.list, nullptr);
    s.rig.insect_frame();
    EXPECT_EQ(r->light_state, 2);
    service_table_pointers().insect->release_insect(r, s.rig.play());
    EXPECT_EQ(s.rig.play()->lights.list, nullptr);
    s.rig.answers.net_catch = nullptr;
}

// ---- Spirit ------------------------------------------------------------------------------------

// The hunt's runtime slot (event 114, kind 55, second set) as the event manager opens it: block
// x of five places in bytes 0-4, block z in bytes 5-9, the flag word at byte 10; the list starts
// empty here (255, 255 in every place).
struct SpiritScene : Scene {
    SpiritScene() {
        event_slot_b_release(114, 55);
        places = event_slot_b_open(114, 55);
        std::memset(places, 255, 10);
        const uint16_t flags = 0xC000;
        std::memcpy(places + 10, &flags, 2);
        rig.fakes.event_flags[114] = 16;
        rig.insect_player({220.0f, 0.0f, 500.0f});
    }
    ~SpiritScene() {
        event_slot_b_release(114, 55);
        rig.fakes.event_flags.clear();
    }
    uint16_t flags() const {
        uint16_t f;
        std::memcpy(&f, places + 10, 2);
        return f;
    }
    uint8_t* places = nullptr;
};

TEST(InsectSpirit, AnEscapeAddsAPlaceUnlessFiveAreListed) {
    struct Case {
        const char* name;
        uint8_t listed;
        bool slot;
        int expect_place;
    } cases[] = {
        {"room", 2, true, 2}, {"five listed", 5, true, -1}, {"no list (let go outside the event)", 0, false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpiritScene s;
        for (int i = 0; i < c.listed; ++i) {
            s.places[i] = static_cast<uint8_t>(2 + i % 3);
            s.places[5 + i] = static_cast<uint8_t>(2 + i / 3);
        }
        if (!c.slot) event_slot_b_release(114, 55); // the event has ended: its slot is gone
        uint8_t before[10];
        std::memcpy(before, s.places, sizeof before);
        InsectRecord* r = s.rig.place_insect(40, {220.0f, 0.0f, 220.0f}, c.slot ? 0 : 1);
        s.rig.insect_frame();
        s.rig.fakes.event_flags[114] = 0; // the event is over: the spirit leaves and fades
        for (int i = 0; i < 200 && r->in_use != 0; ++i) s.rig.insect_frame();
        EXPECT_EQ(r->in_use, 0);
        for (int i = 0; i < 5; ++i) {
            if (i == c.expect_place) {
                // x = 1 + floor(5 x 0.5) = 3, z = 1 + floor(6 x 0.5) = 4
                EXPECT_EQ(s.places[i], 3);
                EXPECT_EQ(s.places[5 + i], 4);
            } else {
                EXPECT_EQ(s.places[i], before[i]);
                EXPECT_EQ(s.places[5 + i], before[5 + i]);
            }
        }
    }
}

TEST(InsectSpirit, PlacingStrikesItsBlockFromTheList) {
    SpiritScene s;
    const uint8_t list[10] = {1, 0, 0, 1, 2, 1, 0, 1, 0, 3}; // block (0, 0), the player's, at place 1
    std::memcpy(s.places, list, sizeof list);
    s.rig.place_insect(40, {220.0f, 0.0f, 220.0f});
    s.rig.insect_frame();
    const uint8_t struck[10] = {1, 255, 0, 1, 2, 1, 255, 1, 0, 3};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.places[i], struck[i]) << i;
    EXPECT_EQ(s.flags(), 0xC000) << "the flag word is the event's";
}

TEST(InsectSpirit, LightWithTheNetShrinkingInAction48) {
    SpiritScene s;
    InsectRecord* r = s.rig.place_insect(40, {220.0f, 0.0f, 220.0f});
    s.rig.insect_frames(20);
    ASSERT_EQ(r->action, 2);
    EXPECT_EQ(r->light_state, 0);
    s.rig.answers.net_catch = &r->actor;
    s.rig.insect_player({220.0f, 0.0f, 500.0f}, 0, 48);
    r->anime_frame = 1.5f;
    s.rig.insect_frame();
    EXPECT_EQ(r->action, 1);
    EXPECT_EQ(r->light_state, 1);
    EXPECT_FLOAT_EQ(r->anime_frame, 1.0f); // falls by half a frame while the player is in action 48
    s.rig.insect_frames(60);
    EXPECT_EQ(r->anime_frame, 0.0f);
    EXPECT_EQ(r->light_angle, 0);
    EXPECT_EQ(r->light.point.radius, 25);
    // Netted, its end moves no place.
    service_table_pointers().insect->release_insect(r, s.rig.play());
    EXPECT_EQ(s.rig.play()->lights.list, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.places[i], 255);
    s.rig.answers.net_catch = nullptr;
}

// ---- Mosquito ----------------------------------------------------------------------------------

TEST(InsectMosquito, ApproachesOnlyAPlayerInItsBlockAtItsHeight) {
    struct Case {
        const char* name;
        int player_block_x;
        float above;
        bool approaches;
    } cases[] = {{"same block", 0, 10.0f, true},
                 {"59 below", 0, -59.0f, true},
                 {"other block", 1, 10.0f, false},
                 {"70 above", 0, 70.0f, false},
                 {"70 below", 0, -70.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.rig.insect_player({300.0f, 500.0f, 220.0f});
        InsectRecord* r = s.rig.place_insect(39, {220.0f, 0.0f, 220.0f});
        s.rig.insect_frames(2); // placed 30 below the ground, then lifted onto it by its background check
        ASSERT_EQ(r->action, 2);
        s.rig.insect_player({300.0f, r->actor.world.pos.y + c.above, 220.0f});
        s.rig.play()->player_block_x = c.player_block_x;
        const bool approached = s.rig.run_until_action(r, 3, 3);
        EXPECT_EQ(approached, c.approaches);
        s.rig.play()->player_block_x = 0;
    }
}

TEST(InsectMosquito, BitesAfterThreeSecondsAskingEveryFrameThenLeaves) {
    Scene s;
    s.rig.insect_player({230.0f, -30.0f, 220.0f});
    InsectRecord* r = s.rig.place_insect(39, {220.0f, 0.0f, 220.0f});
    ASSERT_TRUE(s.rig.run_until_action(r, 4, 60));
    s.rig.insect_frames(170);
    EXPECT_EQ(s.rig.answers.bite_requests, 0);
    for (int i = 0; i < 40 && s.rig.answers.bite_requests == 0; ++i) s.rig.insect_frame();
    ASSERT_EQ(r->action, 4);
    s.rig.insect_frames(5);
    EXPECT_EQ(s.rig.answers.bite_requests, 6); // refused: asked again every frame
    s.rig.answers.accept_bite = true;
    s.rig.insect_frames(2);
    EXPECT_EQ(r->action, 5);
    s.rig.insect_frames(10);
    EXPECT_EQ(r->action, 5);
    s.rig.answers.bitten_by = nullptr; // the bitten action is over
    s.rig.insect_frame();
    EXPECT_EQ(r->action, 0);
}

TEST(InsectMosquito, ADirectorSendsItAway) {
    Scene s;
    s.rig.insect_player({400.0f, 0.0f, 500.0f});
    InsectRecord* r = s.rig.place_insect(39, {220.0f, 0.0f, 220.0f});
    s.rig.insect_frames(3);
    ASSERT_TRUE(r->action == 2 || r->action == 3);
    DirectorRecord director{};
    service_table_pointers().director_12 = &director;
    s.rig.insect_frame();
    service_table_pointers().director_12 = nullptr;
    EXPECT_EQ(r->action, 0);
    EXPECT_NE(r->insect_flags & kInsectFreeOfBlock, 0);
}

// ---- Pond skater -------------------------------------------------------------------------------

TEST(InsectPondSkater, OneRippleAGlideAndNoFlight) {
    Scene s;
    s.rig.insect_player({220.0f, 0.0f, 500.0f});
    s.rig.water_rect(0, 0, 15, 15);
    InsectRecord* r = s.rig.place_insect(34, {300.0f, 0.0f, 300.0f});
    int glides = 0;
    int32_t last = -1;
    for (int i = 0; i < 400; ++i) {
        // The player's tool and the ball right at it: a skater does not flee.
        s.rig.answers.work = true;
        s.rig.answers.work_at = r->actor.world.pos;
        common_data.rt.ball_position = r->actor.world.pos;
        s.rig.insect_frame();
        ASSERT_TRUE(r->action == 2 || r->action == 3) << r->action;
        if (r->action == 2 && last != 2) ++glides;
        last = r->action;
    }
    EXPECT_GE(glides, 3);
    int ripples = 0;
    for (const std::string& e : s.rig.effects) ripples += e == "effect(69,1)" ? 1 : 0;
    EXPECT_EQ(ripples, glides);
}

TEST(InsectPondSkater, TurnsBackAtABankWithoutResting) {
    Scene s;
    s.rig.insect_player({220.0f, 0.0f, 500.0f});
    s.rig.water_rect(0, 0, 15, 15);
    for (int uz = 0; uz < 16; ++uz) s.rig.field.flat(9, uz, 0, 10); // a high bank along x = 360
    InsectRecord* r = s.rig.place_insect(34, {330.0f, 0.0f, 300.0f});
    s.rig.insect_frame();
    r->actor.world.angle.y = r->actor.shape_angle.y = 0x4000; // toward the bank
    ASSERT_TRUE(s.rig.run_until_action(r, 3, 200));
    const int16_t facing = r->actor.world.angle.y;
    // Rest timer 0 after a wall hit: it glides on at the next frame, turned half round (r = 0.5).
    s.rig.insect_frame();
    EXPECT_EQ(r->action, 2);
    EXPECT_EQ(static_cast<int16_t>(r->actor.world.angle.y - facing), static_cast<int16_t>(0x8000));
    const bool turned = r->action == 2;
    EXPECT_TRUE(turned);
}

} // namespace
