// The dust puff and the walking dispatcher; the furniture smoke, train steam and ground dust puffs.
#include "support/game/effect_harness.h"

#include "effect/ef_assets.h"
#include "effect/ef_puff.h"
#include "game/common_block.h"
#include "game/m_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

// The primitive colour commands and texture segments a draw appended.
struct DrawnPuff {
    // Kept in draw order, so with several puffs alive an index here matches the index in the live
    // list. The segment pointers hold just the last binding and stay null if the draw made none.
    std::vector<GfxCommand> prims;
    const void* segment8 = nullptr;
    const void* segment9 = nullptr;
};
DrawnPuff drawn(EffectShell& fx) {
    fx.draw();
    DrawnPuff d;
    for (const GfxCommand& c : fx.commands()) {
        if ((c.w0 >> 24) == 0xFA) d.prims.push_back(c);
        if (c.w0 == 0xDB060020u) d.segment8 = reinterpret_cast<const void*>(c.ptr);
        if (c.w0 == 0xDB060024u) d.segment9 = reinterpret_cast<const void*>(c.ptr);
    }
    return d;
}

TEST(EffectDustBillow, MotionKindsAndTints) {
    EffectShell fx;
    // The order of these four calls gives the indexes used below: kinds 12, 6, 0 and 4. They share
    // place and angle, so any difference comes from the kind.
    fx.make(DUST_BILLOW, {0.0f, 50.0f, 0.0f}, 2, 0x4000, 0, 0, 12);
    fx.make(DUST_BILLOW, {0.0f, 50.0f, 0.0f}, 2, 0x4000, 0, 0, 6);
    fx.make(DUST_BILLOW, {0.0f, 50.0f, 0.0f}, 2, 0x4000, 0, 0, 0);
    fx.make(DUST_BILLOW, {0.0f, 50.0f, 0.0f}, 2, 0x4000, 0, 0, 4);
    const std::vector<effect_instance*> puffs = fx.live(DUST_BILLOW);
    ASSERT_EQ(puffs.size(), 4u);
    // Kind 12 moves as kind 6: (0, 1, 0.25) turned to +x, settling by (0, -0.05, 0.075).
    for (int i : {0, 1}) {
        EXPECT_NEAR(puffs[i]->velocity.x, 0.25f, 1e-4f);
        EXPECT_FLOAT_EQ(puffs[i]->velocity.y, 1.0f);
        EXPECT_NEAR(puffs[i]->velocity.z, 0.0f, 1e-4f);
        EXPECT_NEAR(puffs[i]->accel.x, 0.075f, 1e-4f);
        EXPECT_FLOAT_EQ(puffs[i]->scale.x, 0.01f);
        EXPECT_EQ(puffs[i]->timer, 18);
    }
    EXPECT_NEAR(puffs[2]->pos.x, 15.0f, 1e-3f) << "kind 0: 15 ahead and 15 lower";
    EXPECT_FLOAT_EQ(puffs[2]->pos.y, 35.0f);
    EXPECT_FLOAT_EQ(puffs[2]->scale.x, 0.007f);
    EXPECT_FLOAT_EQ(puffs[3]->pos.y, 55.0f) << "kind 4: 5 higher";
    EXPECT_FLOAT_EQ(puffs[3]->scale.x, 0.015f);
    const DrawnPuff d = drawn(fx);
    EXPECT_EQ(d.prims[0].w1, 0xFFFFFFFFu) << "kind 12 in white";
    EXPECT_EQ(d.prims[1].w1, 0x6464FFFFu) << "kind 6 in (100, 100, 255)";
}

TEST(EffectDustBillow, DrawBlendsTheTexturesAsItAges) {
    EffectShell fx;
    fx.make(DUST_BILLOW, {}, 2, 0, 0, 0, 6);
    effect_instance* puff = fx.first(DUST_BILLOW);
    DrawnPuff d = drawn(fx);
    ASSERT_EQ(d.prims.size(), 1u);
    EXPECT_EQ(d.prims[0].w0, 0xFA000000u) << "blend 0 at its start";
    EXPECT_EQ(d.prims[0].w1, 0x6464FFFFu) << "kind 6: (100, 100, 255), alpha 255";
    EXPECT_EQ(d.segment8, &ef_dust01_0);
    EXPECT_EQ(d.segment9, &ef_dust01_0);
    // Setting the time left ages the puff without moving it. Three of its 18 frames have passed,
    // at two frames a row, so the blend is 128 + 127 / 2 = 191.5, cut to 191 or 0xBF.
    puff->time_left = 15.0f; // 1.5 steps: halfway from row 1 to row 2
    d = drawn(fx);
    EXPECT_EQ(d.prims[0].w0, 0xFA0000BFu) << "128 to 255 halfway: 191";
    EXPECT_EQ(d.prims[0].w1 & 0xFF, 200u);
    EXPECT_EQ(d.segment8, &ef_dust01_0);
    EXPECT_EQ(d.segment9, &ef_dust01_1);
}

class EffectWalkSet : public ::testing::Test {
protected:
    void SetUp() override {
        // The dispatcher reads weather and season from globals, so a test starts from known values
        // and the teardown puts both back to 0 for the tests that follow.
        common_data.rt.weather_kind = 0;
        game_clock().season = 1;
    }
    void TearDown() override {
        common_data.rt.weather_kind = 0;
        game_clock().season = 0;
    }
    // The requests of one step: weather, season, ground kind.
    std::vector<EffectRequest> step(int16_t weather, int32_t season, int16_t kind, int16_t param_b = 0) {
        common_data.rt.weather_kind = weather;
        game_clock().season = season;
        // Clearing first limits the returned list to what this one step asked for. The ground kind
        // is passed in as param_a and not looked up from the field.
        requests_.clear();
        fx_.make(WALK_EFFECT_SET, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, kind, param_b);
        return requests_.all;
    }
    CollisionField field_{1, 1};
    EffectShell fx_;
    EffectRequests requests_{WALK_EFFECT_SET};
};

// Keeps the order of the requests, so comparing the pairs also checks which effect is asked for
// first.
std::vector<std::pair<int, int16_t>> types_and_b(const std::vector<EffectRequest>& all) {
    std::vector<std::pair<int, int16_t>> out;
    for (const EffectRequest& r : all) out.emplace_back(r.type, r.param_b);
    return out;
}

TEST_F(EffectWalkSet, ByWeatherSeasonAndGround) {
    using V = std::vector<std::pair<int, int16_t>>;
    const V leaves{{TREE_LEAF, 1}, {TREE_LEAF, 1}, {TREE_LEAF, 1}};
    struct Case {
        int16_t weather;
        int32_t season;
        int16_t kind;
        V expected;
    };
    const Case cases[] = {
        {1, 1, 8, {}},
        {0, 3, 8, {}},
        {0, 1, 8, {}},
        {1, 1, 22, {{WATER_SPRAY, 0}}},
        {1, 1, 11, {{WATER_SPRAY, 1}}},
        {1, 3, 9, leaves},
        {1, 3, 0, {{WATER_SPRAY, 0}}},
        {0, 3, 0, {{SNOW_SPLASH, 7}}},
        {0,
         3,
         9,
         {{TREE_LEAF, 1}, {TREE_LEAF, 1}, {TREE_LEAF, 1}, {WINTER_TWIG, 0}, {WINTER_TWIG, 0}, {WINTER_TWIG, 0}}},
        {0, 3, 11, {{WATER_SPRAY, 1}}},
        {0, 3, 22, {{SAND_SPLASH, 0}}},
        {0, 3, 12, {{DUST_BILLOW, 8}}},
        {0, 1, 0, {{DUST_BILLOW, 8}}},
        {0, 1, 9, leaves},
        {0, 1, 22, {{SAND_SPLASH, 0}}},
    };
    for (const Case& c : cases) {
        // The 7 makes it visible where param_b is handed on: the snow request carries it, while
        // dust has its own 8 and the others 0 or 1.
        const std::vector<EffectRequest> all = step(c.weather, c.season, c.kind, 7);
        EXPECT_EQ(types_and_b(all), c.expected) << c.weather << "/" << c.season << "/" << c.kind;
        // With no request expected this loop does nothing, so the comparison above is what covers
        // the silent rows. Among the rest, season 3 on kind 0 gives snow under weather 0 but water
        // spray under weather 1.
        for (const EffectRequest& r : all) {
            EXPECT_EQ(r.param_a, c.kind);
            EXPECT_EQ(r.priority, 2);
            EXPECT_EQ(r.argument, 0xFFFF);
            // Leaves and twigs are made 10 ahead along the angle (+z); the rest at the feet.
            EXPECT_FLOAT_EQ(r.position.z, c.kind == 9 ? 110.0f : 100.0f);
        }
    }
}

TEST_F(EffectWalkSet, AFlowerGivesTwoPetalsFirst) {
    // Unit (2, 2) spans 80 to 120 on both axes, so the flower lies under the step at (100, 100).
    field_.item(2, 2, 0x849);
    // Weather 0, season 1 and kind 0 give a single dust puff without a flower, so the two further
    // requests come from the item.
    const std::vector<EffectRequest> all = step(0, 1, 0);
    ASSERT_EQ(all.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(all[i].type, FLOWER_PETAL);
        EXPECT_EQ(all[i].param_a, 4);
        EXPECT_EQ(all[i].param_b, 0);
        EXPECT_EQ(all[i].angle, 0);
    }
    EXPECT_EQ(all[2].type, DUST_BILLOW);
}

TEST(EffectFurnitureSmoke, RisesFromAboveItsSpotAndFadesOver44Frames) {
    EffectShell fx;
    fx.make(FURNITURE_SMOKE, {10.0f, 20.0f, 30.0f}, 1, 0, 0xFFFF, 0, 0);
    // Differs from the first in param_b alone, which selects the tinted colour and its larger
    // final size.
    fx.make(FURNITURE_SMOKE, {10.0f, 20.0f, 30.0f}, 1, 0, 0xFFFF, 0, 1);
    std::vector<effect_instance*> smoke = fx.live(FURNITURE_SMOKE);
    ASSERT_EQ(smoke.size(), 2u);
    EXPECT_FLOAT_EQ(smoke[0]->pos.x, 10.0f) << "radius 0: straight above";
    EXPECT_FLOAT_EQ(smoke[0]->pos.y, 21.0f);
    EXPECT_FLOAT_EQ(smoke[0]->pos.z, 30.0f);
    EXPECT_EQ(smoke[0]->timer, 44);
    struct Case {
        float time_left;
        float plain_size, tinted_size;
        uint32_t plain_alpha, tinted_alpha;
    };
    for (const Case& c : {Case{44.0f, 0.001f, 0.001f, 130, 190}, Case{22.0f, 0.003f, 0.0055f, 70, 100},
                          Case{0.0f, 0.005f, 0.01f, 10, 10}}) {
        // No step is taken, so size and alpha must come out of the draw itself. At 22 of 44 frames
        // they are halfway: (0.001 + 0.005) / 2 = 0.003 and (130 + 10) / 2 = 70 for the plain
        // smoke.
        smoke[0]->time_left = smoke[1]->time_left = c.time_left;
        const DrawnPuff d = drawn(fx);
        ASSERT_EQ(d.prims.size(), 2u);
        EXPECT_NEAR(smoke[0]->scale.x, c.plain_size, 1e-6f) << c.time_left;
        EXPECT_NEAR(smoke[1]->scale.x, c.tinted_size, 1e-6f) << c.time_left;
        EXPECT_EQ(d.prims[0].w1, 0xFFFFFF00u | c.plain_alpha) << c.time_left;
        EXPECT_EQ(d.prims[1].w1, 0xFFC88200u | c.tinted_alpha) << c.time_left;
    }
}

TEST(EffectPuffs, FurnitureSmokeIsNeverCulledWhileSteamAndDustAre) {
    EffectShell fx;
    // The three differ in type alone and stand 900 out on x, far enough for the first step to cull
    // the two that can be culled.
    for (int type : {FURNITURE_SMOKE, TRAIN_STEAM, GROUND_DUST}) fx.make(type, {900.0f, 0.0f, 0.0f}, 1);
    fx.move();
    EXPECT_EQ(fx.live(FURNITURE_SMOKE).size(), 1u);
    EXPECT_TRUE(fx.live(TRAIN_STEAM).empty());
    EXPECT_TRUE(fx.live(GROUND_DUST).empty());
}

TEST(EffectGroundDust, KindSevenWaitsThenFliesAndFades) {
    EffectShell fx;
    fx.make(GROUND_DUST, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF, 0, 7);
    effect_instance* dust = fx.first(GROUND_DUST);
    ASSERT_EQ(dust->timer, 36);
    EXPECT_FLOAT_EQ(dust->offset.x, 0.015f);
    // Five steps leave 31 of the 36 frames, still above 30; the sixth reaches 30 and is the first
    // to move the dust.
    fx.move(5);
    EXPECT_FLOAT_EQ(dust->pos.z, 0.0f) << "standing while more than 30 frames are left";
    fx.move();
    EXPECT_NEAR(dust->pos.z, 5.45f, 1e-4f) << "5.5 forward, less the pull back of 0.05";
    const float first = dust->pos.z;
    fx.move();
    // The slowing is applied before the pull back, so the second step covers about 4.87 - 0.05 =
    // 4.82.
    EXPECT_NEAR(dust->pos.z - first, 5.45f * std::sqrt(0.8f) - 0.05f, 1e-3f) << "slowed by sqrt(0.8)";
    EXPECT_EQ(drawn(fx).prims[0].w1 & 0xFF, 255u) << "full before its 8th frame of motion";
    // The fade is linear: 255 - 135 x (19 - 8) / 22 = 187.5, cut to 187.
    dust->time_left = 30.0f - 19.0f; // 19 frames of motion
    EXPECT_EQ(drawn(fx).prims[0].w1 & 0xFF, 187u) << "255 to 120 between frames 8 and 30";
}

TEST(EffectTrainSteam, StepEightShowsTextureTwoAlone) {
    EffectShell fx;
    fx.make(TRAIN_STEAM, {}, 1, 0x4000);
    effect_instance* steam = fx.first(TRAIN_STEAM);
    EXPECT_GT(steam->velocity.x, 0.0f) << "blown along its angle";
    EXPECT_LT(steam->velocity.y, -1.5f) << "and downward";
    // Sixteen frames of age at two frames a step make step 8.
    steam->time_left = 30.0f - 16.0f;
    const DrawnPuff d = drawn(fx);
    // A blend of 0 takes nothing from the second texture, so the one in segment 8 shows alone
    // although segment 9 is bound too.
    EXPECT_EQ(d.prims[0].w0, 0xFA000000u);
    EXPECT_EQ(d.segment8, &ef_dust01_2);
    EXPECT_EQ(d.segment9, &ef_dust01_3);
}

} // namespace
