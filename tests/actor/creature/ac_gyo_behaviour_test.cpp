// The fish behaviour: a fish biting from notice to release, the bite window and the rubbish, the
// escape, fleeing and darting, the rod's notice angles, a float put away mid-bite, the fade of a
// fish whose water drops away, and the sea fish's probes.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/creature/ac_gyo_behaviour.h"
#include "actor/creature/ac_gyo_kage.h"
#include "actor/creature/ac_uki.h"
#include "game/common_block.h"
#include "game/m_collision_bg.h"
#include "game/m_player_item.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "support/game/creature_rig.h"

namespace {
using namespace orv::game_test;

// A town player (a free pocket), a pond of water over the block and a fish with a float in front of it.
struct FreshPlayerTown {
    FreshPlayerTown() { PlayerShell::fresh_player_town(); }
};

struct BiteRig {
    FreshPlayerTown town; // before the rig: the town's reset clears the service tables
    CreatureRig rig;
    ScriptedRandom random;
    FishingFloat* f = nullptr;
    FishRecord* fish = nullptr;
    float water = 0.0f;

    void pond() {
        rig.water_rect(0, 0, 15, 15);
        const Vec3f p = {100, 0, 100};
        water = m_collision_bg_water_height(&p);
    }
    // Fish of a kind at (100, z), the float at (100, 100) waiting (phase 1) just under the surface.
    void start(int32_t kind, float z, float float_z = 100.0f) {
        f = rig.spawn_float({100, water - 4.0f, float_z}, 3);
        f->phase = 1;
        const FishSpawnRequest request = {kind, 100, water, z, 0, rig.play()};
        service_table_pointers().fish->make_fish(&request);
        fish = &rig.fish->records[0];
    }
    void steps(int n) {
        for (int i = 0; i < n && fish->live == 1; ++i) rig.fish_frame();
    }
    int steps_until(int32_t state, int limit = 400) {
        for (int i = 1; i <= limit; ++i) {
            rig.fish_frame();
            if (fish->state == state || fish->live == 0) return i;
        }
        return -1;
    }
};

TEST(FishBehaviour, AFishBitingFromNoticeToRelease) {
    BiteRig b;
    b.pond();
    b.random.queue({0.5f}); // the idle's time (its drift is a centred draw)
    b.start(0, 140.0f);     // size class 1, approach column 3: notices within 50, 50 degrees
    b.steps(1);
    EXPECT_EQ(b.fish->state, 1);
    EXPECT_EQ(b.fish->actor.shape_angle.y, static_cast<int16_t>(0x8000)); // still water: upstream is -z
    b.steps(1);
    EXPECT_EQ(b.fish->state, 3); // the float lies straight ahead
    EXPECT_NE(b.fish->fish_flags & kFishApproaching, 0);
    EXPECT_FLOAT_EQ(b.fish->actor.speed, 1.25f);
    ASSERT_GT(b.steps_until(4), 0);
    EXPECT_EQ(b.f->fish_state, 1);
    EXPECT_EQ(b.f->hooked_kind, 0);
    EXPECT_EQ(b.f->hooked_fish, &b.fish->actor);
    // Four nibbles, each followed by a pause of (19 + 30 c) x 2 frames and a back-off of 0.2 c - 0.4
    // (c centred in [-0.5, 0.5)).
    int nibbles = 0;
    for (int i = 0; i < 4; ++i) {
        b.random.queue({0.9f}); // no 1-in-4 bite
        b.f->nibble = 0;
        for (int s = 0; s < 200 && b.f->nibble == 0; ++s) b.steps(1);
        if (b.f->nibble != 0) ++nibbles;
        EXPECT_GE(b.fish->counter, 8);
        EXPECT_LE(b.fish->counter, 68);
        EXPECT_GE(b.fish->actor.speed, -0.5f);
        EXPECT_LT(b.fish->actor.speed, -0.3f);
    }
    EXPECT_EQ(nibbles, 4);
    EXPECT_EQ(b.fish->nibbles_left, 1);
    // The last nibble bites, but only once the float allows it (phase 2).
    b.random.queue({0.9f});
    b.steps(60);
    EXPECT_EQ(b.fish->state, 4);
    EXPECT_EQ(b.fish->nibbles_left, 0);
    EXPECT_EQ(b.f->fish_state, 1);
    b.f->phase = 2;
    b.random.queue({0.9f, 0.5f}); // no 1-in-4, then the rubbish draw misses
    b.steps(1);
    EXPECT_EQ(b.fish->state, 5);
    EXPECT_EQ(b.f->fish_state, 2);
    EXPECT_EQ(b.fish->kind, 0);
    EXPECT_EQ(b.fish->counter, 45 * 2);
    // Pulled: held beside the float, then landed.
    b.f->phase = 4;
    b.steps(3);
    EXPECT_EQ(b.f->fish_position.x, b.fish->actor.world.pos.x);
    b.f->phase = 5;
    b.steps(1);
    EXPECT_EQ(b.fish->state, 6);
    b.steps(1);
    EXPECT_NE(b.fish->fish_flags & kFishCaught, 0);
    b.steps(1);
    EXPECT_EQ(b.fish->draw_mode, 1);
    EXPECT_FLOAT_EQ(b.fish->actor.scale.x, 0.01f);
    b.f->phase = 7;
    b.f->hooked_scale = 50.0f;
    b.steps(1);
    EXPECT_FLOAT_EQ(b.fish->actor.scale.x, 0.5f);
    // Let go: a released fish takes the float's hold and the record ends.
    b.f->phase = 8;
    b.steps(1);
    EXPECT_EQ(b.fish->live, 0);
    EXPECT_EQ(b.f->phase, 0);
    ASSERT_NE(b.f->hooked_fish, nullptr);
    EXPECT_EQ(b.f->hooked_fish->profile_id, kReleasedFishProfile);
    EXPECT_EQ(b.f->hooked_fish->argument, 0x2300);
}

TEST(FishBehaviour, RubbishOnlyWithAFreePocket) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        BiteRig b;
        b.pond();
        b.start(4, 110.0f); // size class 4
        if (full)
            for (int s = 0; s < kPockets; ++s) player_pocket_set(common_data.rt.player_record, s, 0x2100, 0);
        b.steps(2);
        ASSERT_GT(b.steps_until(4), 0);
        b.f->phase = 2;
        b.random.queue({0.1f, 0.04f}); // a 1-in-4 bite and, with a free pocket, the 1-in-20 rubbish
        b.steps(1);
        ASSERT_EQ(b.fish->state, 5);
        EXPECT_EQ(b.fish->kind, full ? 4 : 42);
        EXPECT_EQ(b.f->hooked_kind, full ? 4 : 42);
    }
}

TEST(FishBehaviour, AHookedFishEscapesOnItsCounter) {
    BiteRig b;
    b.pond();
    b.start(0, 110.0f);
    b.steps(2);
    ASSERT_GT(b.steps_until(4), 0);
    b.f->phase = 2;
    b.random.queue({0.1f});
    b.steps(1);
    ASSERT_EQ(b.fish->state, 5);
    b.f->phase = 3; // bitten, never pulled
    b.steps(89);
    EXPECT_EQ(b.fish->live, 1);
    b.steps(1);
    EXPECT_EQ(b.fish->live, 0);
    EXPECT_EQ(b.f->fish_state, 0);
    EXPECT_EQ(b.rig.count_profile(kFishShadowProfile), 1);
}

TEST(FishBehaviour, AFloatPutAwayMidBiteIsNeverUsedAgain) {
    struct Case {
        int32_t state;
        bool ends, idles;
    } cases[] = {{4, false, true}, {5, true, false}, {6, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        BiteRig b;
        b.pond();
        b.start(0, 110.0f);
        b.steps(2);
        ASSERT_GT(b.steps_until(4), 0);
        if (c.state >= 5) {
            b.f->phase = 2;
            b.random.queue({0.1f});
            b.steps(1);
            ASSERT_EQ(b.fish->state, 5);
        }
        if (c.state == 6) {
            b.f->phase = 5;
            b.steps(1);
            ASSERT_EQ(b.fish->state, 6);
        }
        b.f->command = 0; // the rod is put away
        b.f->phase = 1;
        b.steps(1);
        EXPECT_EQ(b.fish->live == 0, c.ends);
        if (c.idles) {
            EXPECT_EQ(b.fish->state, 1);
        }
        EXPECT_EQ(b.rig.count_profile(kFishShadowProfile), c.state == 5 ? 1 : 0);
    }
}

TEST(FishBehaviour, AFloatLandingBesideAFishSendsItDarting) {
    struct Case {
        int32_t kind;
        float distance;
        bool darts;
    } cases[] = {{6, 20.0f, true}, {6, 23.0f, false}, {0, 16.5f, true}, {0, 18.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        BiteRig b;
        b.pond();
        b.start(c.kind, 100.0f + c.distance);
        b.f->splash = 1;
        b.f->settle_timer = 40;
        b.steps(2);
        EXPECT_EQ(b.fish->state == 2, c.darts);
        if (c.darts) {
            EXPECT_EQ(b.fish->actor.shape_angle.y, 0); // away from the float, toward +z
            EXPECT_FLOAT_EQ(b.fish->actor.speed, 2.0f);
        }
    }
}

TEST(FishBehaviour, TheRodOfItem223CWidensTheNoticeAngle) {
    for (uint16_t rod : {uint16_t{0x2200}, uint16_t{0x223C}}) {
        SCOPED_TRACE(rod);
        BiteRig b;
        b.pond();
        m_player_set_equipped_item(rod);
        // Kind 7 has approach column 1: within 40, 7 degrees, or 15 with the rod; the float lies 10 degrees off.
        const float dz = 30.0f;
        const float dx = dz * std::tan(10.0f * 3.14159265f / 180.0f);
        b.start(7, 100.0f + dz);
        b.f->actor.world.pos.x = 100.0f + dx;
        b.steps(2);
        EXPECT_EQ(b.fish->state == 3, rod == 0x223C);
    }
}

TEST(FishBehaviour, ADisturbedFishFleesAsAShadowWithARipple) {
    BiteRig b;
    b.pond();
    b.start(0, 300.0f);
    b.steps(1);
    b.fish->disturbed = 1;
    b.steps(1);
    EXPECT_EQ(b.fish->live, 0);
    ASSERT_EQ(b.rig.count_profile(kFishShadowProfile), 1);
    EXPECT_EQ(b.rig.find_profile(kFishShadowProfile)->argument, 1);
    EXPECT_EQ(b.rig.effects.back(), "effect(69,3)");
}

TEST(FishBehaviour, AFishWhoseWaterDropsAwayFadesFor60Frames) {
    BiteRig b;
    b.rig.water_rect(0, 0, 15, 15, 13);
    b.start(0, 300.0f);
    b.steps(1);
    b.fish->actor.world.pos.y += 50.0f; // the water falls away under it
    b.steps(1);
    EXPECT_NE(b.fish->fish_flags & kFishOutOfWater, 0);
    EXPECT_EQ(b.fish->counter, 60);
    b.steps(59);
    EXPECT_EQ(b.fish->live, 1);
    b.steps(1);
    EXPECT_EQ(b.fish->live, 0);
}

TEST(FishBehaviour, SeaFishTurnBackFromShallowsAndOpenWater) {
    BiteRig b;
    b.rig.field.kind_flags(0, 0, 0x800);
    b.rig.water_rect(0, 0, 15, 15, 24);
    b.start(37, 300.0f);
    b.steps(1);
    EXPECT_EQ(b.fish->state, 4);
    // Far from any shore in a sea block: back to the last position facing 0x8000.
    b.fish->counter = 0;
    b.random.queue({0.0f}); // the idle's follow-up: cruise
    b.steps(1);
    EXPECT_EQ(b.fish->state, 0);
    b.steps(1);
    EXPECT_EQ(b.fish->state, 6);
    EXPECT_EQ(b.fish->actor.world.angle.y, static_cast<int16_t>(0x8000));
}

// A sea fish makes its own check while it idles too: open water far from the shore sends it back
// facing 0x8000 and darting, and a wall faces it along the first wall record whose second value is 0.
TEST(FishBehaviour, AnIdlingSeaFishKeepsToTheShoreAndFacesItsWall) {
    {
        BiteRig b;
        b.rig.field.kind_flags(0, 0, 0x800);
        b.rig.water_rect(0, 0, 15, 15, 24);
        b.start(37, 300.0f);
        b.steps(1);
        ASSERT_EQ(b.fish->state, 4);
        ASSERT_GT(b.fish->counter, 1);
        b.steps(1);
        EXPECT_EQ(b.fish->state, 6);
        EXPECT_EQ(b.fish->actor.world.angle.y, static_cast<int16_t>(0x8000));
    }
    struct Case {
        const char* state;
        bool cruise;
    } cases[] = {{"idle", false}, {"cruise", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        BiteRig b;
        b.rig.field.kind_flags(0, 0, 0x800);
        b.rig.water_rect(0, 0, 15, 15, 24);
        b.start(37, 300.0f);
        b.steps(1);
        ASSERT_EQ(b.fish->state, 4);
        if (c.cruise) {
            b.fish->counter = 0;
            b.random.queue({0.0f}); // the idle's follow-up: cruise
            b.steps(1);
            ASSERT_EQ(b.fish->state, 0);
        }
        b.fish->bg_check = 0; // the wall contact below stands for this step's check
        Actor& a = b.fish->actor;
        a.bg.flags = (1u << 7) | (2u << 11);
        a.bg.walls[0] = {0x1000, 1};
        a.bg.walls[1] = {0x2345, 0};
        b.steps(1);
        EXPECT_EQ(b.fish->state, 6);
        EXPECT_EQ(a.world.angle.y, 0x2345);
        EXPECT_EQ(a.shape_angle.y, 0x2345);
    }
}

TEST(FishBehaviour, ADeepSeaBlockKeepsItsFishStill) {
    BiteRig d;
    d.rig.field.kind_flags(0, 0, 0x800 | 0x400000);
    d.rig.water_rect(0, 0, 15, 15, 24);
    d.start(37, 300.0f);
    d.steps(1);
    EXPECT_EQ(d.fish->state, 5);
}

} // namespace
