// The water crown's place and size, and the coin toss's flight, splash and sinking.
#include "support/game/effect_harness.h"

#include "effect/ef_coin.h"
#include "effect/ef_coin_assets.h"
#include "effect/ef_types.h"
#include "game/m_field_info.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

TEST(EffectCrown, PlacedAheadOrBehindWithItsSize) {
    struct Case {
        int16_t param_a, param_b;
        float z, size;
    };
    // Angle 0 faces +z; the point is (100, 50, 100).
    const Case cases[] = {
        {1, 0, 110.0f, 0.0126f},
        {0, 0, 87.0f, 0.0126f},
        {2, 50, 87.0f, 0.02f},
        {2, 0, 87.0f, 0.01f},
    };
    EffectShell fx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param_a * 100 + c.param_b);
        fx.make(WATER_CROWN, {100.0f, 50.0f, 100.0f}, 2, 0, 0xFFFF, c.param_a, c.param_b);
        effect_instance* crown = fx.first(WATER_CROWN);
        ASSERT_NE(crown, nullptr);
        EXPECT_FLOAT_EQ(crown->pos.x, 100.0f);
        EXPECT_FLOAT_EQ(crown->pos.y, 52.0f);
        EXPECT_FLOAT_EQ(crown->pos.z, c.z);
        EXPECT_FLOAT_EQ(crown->offset.x, c.size);
        // Frame 2: 8 frames left, the start of the keys: 1.1 a wide, 1.2 a high.
        fx.move(2);
        EXPECT_FLOAT_EQ(crown->scale.x, 1.1f * c.size);
        EXPECT_FLOAT_EQ(crown->scale.y, 1.2f * c.size);
        // Frame 6: 4 left: halfway to 1.3 a wide and 0.5 a high.
        fx.move(4);
        EXPECT_NEAR(crown->scale.z, 1.2f * c.size, 1e-6f);
        EXPECT_NEAR(crown->scale.y, 0.85f * c.size, 1e-6f);
        const EffectDrawWords words = fx.drawn();
        ASSERT_EQ(words.prims.size(), 1u);
        EXPECT_EQ(words.prims[0].w1, effect_rgba(0, 255, 255, 120)) << "alpha 50 + 105 x 4 / 6";
        fx.move(4);
        EXPECT_EQ(fx.first(WATER_CROWN), nullptr);
    }
}

class CoinToss : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    CollisionField field{3, 3};
    EffectShell fx;
};

TEST_F(CoinToss, LandsAt161WithoutALandmarkAndSinks) {
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    EffectRequests made{COIN_TOSS};
    ScriptedRandom random;
    random.queue({0.1f, 0.5f, 0.0f, 0.0f, 0.0f, 0.7f}); // odd digit: yaw 0x8900 + 384; silver
    fx.make(COIN_TOSS, {100.0f, 200.0f, 100.0f}, 2, 0, 0x55);
    effect_instance* coin = fx.first(COIN_TOSS);
    ASSERT_NE(coin, nullptr);
    EXPECT_FLOAT_EQ(coin->pos.y, 211.0f);
    EXPECT_FLOAT_EQ(coin->offset.x, 161.0f);
    EXPECT_FLOAT_EQ(coin->offset.y, 156.5f);
    EXPECT_EQ(coin->work[5], 1);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1126,").size(), 1u);
    // Up at 5.5 less 0.2 a frame, stepped until it splashes.
    int frames = 0;
    while (coin->work[0] == 0 && frames < 200) {
        fx.move(1);
        frames++;
    }
    // y after k frames = 211 + 5.5 k - 0.1 k (k + 1): at or below 161 first at k = 63.
    EXPECT_EQ(frames, 63);
    EXPECT_FLOAT_EQ(coin->pos.y, 161.0f);
    EXPECT_FLOAT_EQ(coin->time_left, 300.0f);
    ASSERT_EQ(made.of(SPLASH_SET).size(), 1u);
    EXPECT_FLOAT_EQ(made.of(SPLASH_SET)[0].position.y, 161.0f);
    EXPECT_EQ(made.of(SPLASH_SET)[0].argument, 0x55);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1127,").size(), 1u);
    // Sinking 0.14 a frame to 4.5 under the surface, then resting.
    fx.move(40);
    EXPECT_FLOAT_EQ(coin->pos.y, 156.5f);
    EXPECT_EQ(coin->work[1], 0);
    const EffectDrawWords words = fx.drawn();
    ASSERT_EQ(words.prims.size(), 1u);
    EXPECT_EQ(words.prims[0].w1 & 0xFF, 156u) << "alpha 180 down to 0 over 300 frames, 40 in";
    EXPECT_EQ(words.segment8, &coin_effect_palettes[1]);
    fx.move(260);
    EXPECT_EQ(fx.first(COIN_TOSS), nullptr);
}

TEST_F(CoinToss, ALandmarkSetsTheSurfaceAndACoinBelowItLandsAtOnce) {
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
    field_town_kind_flags[1 + 7 * 1] = 4;
    field.level(1, 1, 1);
    EffectRequests made{COIN_TOSS};
    fx.make(COIN_TOSS, {700.0f, 0.0f, 700.0f}, 2);
    effect_instance* coin = fx.first(COIN_TOSS);
    EXPECT_FLOAT_EQ(coin->offset.x, 171.0f);
    fx.move(1);
    EXPECT_EQ(coin->work[0], 1);
    EXPECT_FLOAT_EQ(coin->pos.y, 171.0f);
    EXPECT_EQ(made.of(SPLASH_SET).size(), 1u);
    std::fill(std::begin(field_town_kind_flags), std::end(field_town_kind_flags), 0u);
}

} // namespace
