// The action effect sets as tables of the requests they make.
#include "support/game/effect_harness.h"

#include "game/common_block.h"
#include "game/m_clock.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;
using Made = std::vector<std::pair<int, int16_t>>; // type, param_b

// Makes one set effect at a time and compares the requests it passes on, in order. The helpers
// build the expected lists as pairs of type and param_b.
class EffectSets : public ::testing::Test {
protected:
    // Weather and season are globals that make() changes, so they are put back for the tests that
    // follow.
    void TearDown() override {
        common_data.rt.weather_kind = 0;
        game_clock().season = 0;
    }
    // One request of a set on a day of this weather and season; the requests it made.
    std::vector<EffectRequest> make(int type, int16_t kind, int16_t param_b, int16_t weather = 0, int32_t season = 1,
                                    Vec3f at = {100.0f, 0.0f, 100.0f}) {
        common_data.rt.weather_kind = weather;
        game_clock().season = season;
        // Must exist before the set is made. The type named here goes into the pool and runs; what
        // it asks for is recorded, and the set itself is not in the record.
        EffectRequests requests{type};
        fx.make(type, at, 2, 0, 0xFFFF, kind, param_b);
        return requests.all;
    }
    // Keeps the order of the requests and drops positions, angles and param_a, which the tests
    // check separately where they matter.
    static Made made(const std::vector<EffectRequest>& all) {
        Made out;
        for (const EffectRequest& r : all) out.emplace_back(r.type, r.param_b);
        return out;
    }
    // Round brackets choose the constructor that fills the vector with n equal pairs.
    static Made times(int n, int type, int16_t b) { return Made(static_cast<size_t>(n), {type, b}); }
    static Made join(std::initializer_list<Made> parts) {
        Made out;
        for (const Made& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Ten entries, with param_b from 9 down to 0.
    static Made descending(int type) {
        Made out;
        for (int16_t b = 9; b >= 0; b--) out.emplace_back(type, b);
        return out;
    }
    // Declared ahead of the shell, so the ground exists before the shell is built and is destroyed
    // after it.
    CollisionField field{1, 1};
    EffectShell fx;
};

TEST_F(EffectSets, GroundImpact) {
    struct Case {
        int16_t kind, b, weather;
        int32_t season;
        Made expected;
    };
    Made dust;
    // The five dust requests are told apart by param_b, 0 to 4.
    for (int16_t i = 0; i < 5; i++) dust.emplace_back(GROUND_DUST, i);
    // Rows are kind, param_b, weather, season and the expected requests; an empty list means the
    // set makes none. Kind 0 with param_b 1 shows the choice by day: drops in weather 1, snowballs
    // in season 3, otherwise dust.
    const Case cases[] = {
        {8, 1, 0, 1, {}},
        {0, 0, 0, 1, {}},
        {0, 1, 1, 1, descending(MIZUTAMA)},
        {0, 1, 0, 1, dust},
        {14, 1, 0, 1, dust},
        {0, 1, 0, 3, descending(YUKIDAMA)},
        {2, 0, 0, 3, {{SNOW_SPLASH, 0}}},
        {9, 0, 0, 1, times(3, TREE_LEAF, 1)},
        {9, 1, 0, 3, join({times(7, TREE_LEAF, 2), times(7, WINTER_TWIG, 0)})},
        {11, 0, 0, 1, descending(MIZUTAMA)},
        {22, 0, 0, 1, {}},
        {22, 1, 0, 1, times(5, SAND_SPLASH, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(made(make(GROUND_IMPACT_SET, c.kind, c.b, c.weather, c.season)), c.expected)
            << c.kind << "/" << c.b << "/" << c.weather << "/" << c.season;
}

TEST_F(EffectSets, GroundImpactPlacesItsFans) {
    const std::vector<EffectRequest> dust = make(GROUND_IMPACT_SET, 0, 1);
    ASSERT_EQ(dust.size(), 5u);
    for (int i = 0; i < 5; i++) {
        // A fan of five in steps of 6735, about 37 degrees, centred on the set's own angle of 0:
        // -13470, -6735, 0, 6735, 13470.
        EXPECT_EQ(dust[i].angle, static_cast<int16_t>(-13470 + i * 6735));
        EXPECT_FLOAT_EQ(dust[i].position.y, 10.0f);
        // All five dust puffs start at the same place, 15 ahead, whatever their angle.
        EXPECT_NEAR(dust[i].position.z, 115.0f, 1e-4f);
    }
    const std::vector<EffectRequest> sand = make(GROUND_IMPACT_SET, 22, 1);
    EXPECT_EQ(sand[0].angle, -13470);
    // The sand drops are each placed along their own angle instead. The middle one has angle 0, so
    // its offset is all in z: 100 + 20.
    EXPECT_NEAR(sand[2].position.z, 120.0f, 1e-4f) << "20 away along its own direction";
    EXPECT_EQ(sand[2].param_a, 1);
}

TEST_F(EffectSets, FlowerCheck) {
    // Puts the flower in the unit that holds (100, 100), the default position of make(), so the
    // sets below find it under them.
    field.item(2, 2, 0x846);
    // The same request without a flower makes nothing, as a case of GroundImpact shows, so the
    // petals come from the item alone.
    EXPECT_EQ(made(make(GROUND_IMPACT_SET, 0, 0)), times(3, FLOWER_PETAL, 1)) << "only the petals";
    EXPECT_EQ(made(make(AXE_HIT_SET, 3, 1)), times(2, FLOWER_PETAL, 3)) << "a kind other than 9: only petals";
    EXPECT_EQ(made(make(AXE_HIT_SET, 3, 3)), times(3, AXE_PIECES, 0)) << "a breaking axe: no petals";
    const std::vector<EffectRequest> burst = make(GROUND_BURST_SET, 8, 0);
    ASSERT_EQ(burst.size(), 3u);
    EXPECT_EQ(burst[0].param_a, 1);
    EXPECT_EQ(burst[0].param_b, 4);
    EXPECT_NEAR(burst[0].position.z, 130.0f, 1e-4f) << "placed 30 ahead";
}

TEST_F(EffectSets, AxeHit) {
    struct Case {
        int16_t kind, b;
        int32_t season;
        Made expected;
    };
    // On these rows param_b chooses the hit: 0 makes chips, 1 shakes leaves from kind 9, with
    // twigs added in season 3, and 2 makes a pair of stars. The value 3, a breaking axe, follows
    // below.
    const Case cases[] = {
        {5, 0, 1, times(4, WOOD_CHIPS, 0)},
        {9, 1, 1, times(5, TREE_LEAF, 1)},
        {9, 1, 3, join({times(5, TREE_LEAF, 1), times(5, WINTER_TWIG, 0)})},
        {5, 2, 1, {{STAR, 0}, {STAR, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(made(make(AXE_HIT_SET, c.kind, c.b, 0, c.season)), c.expected) << c.kind << "/" << c.b;
    const std::vector<EffectRequest> pieces = make(AXE_HIT_SET, 0, 3);
    ASSERT_EQ(pieces.size(), 3u) << "the handle halves and a blade fragment";
    // The three pieces share param_b 0 and are told apart by param_a.
    for (int i = 0; i < 3; i++) EXPECT_EQ(pieces[static_cast<size_t>(i)].param_a, i);
    // The first star leans by 0x1000, a sixteenth of a full turn or 22.5 degrees.
    EXPECT_EQ(make(AXE_HIT_SET, 5, 2)[0].angle, 0x1000);
}

TEST_F(EffectSets, NetSwingOverWater) {
    // Needed for its call log, from which the splash sound is read further down.
    FakeNeighbours fakes;
    const std::vector<EffectRequest> all = make(NET_SWING_SET, 14, 1);
    // Eight drops come first, then the crown, then four rings. The loop below relies on this order
    // when it takes the rings from index 9 on.
    Made expected = times(8, MIZUTAMA, 0x5000);
    expected.insert(expected.end(),
                    {{WATER_CROWN, 0}, {WATER_RING, 0}, {WATER_RING, 0}, {WATER_RING, 0}, {WATER_RING, 0}});
    EXPECT_EQ(made(all), expected);
    // Rings step from the splash, 13 behind the net and 5 up, towards the player at the origin.
    const Vec3f q{100.0f, 5.0f, 87.0f};
    // Each ring goes a sixth of the way further to the origin, so the last, i = 3, is halfway: x
    // 50 and z 43.5. The height does not change.
    for (int i = 0; i < 4; i++) {
        const EffectRequest& ring = all[9 + i];
        EXPECT_EQ(ring.param_a, i);
        EXPECT_NEAR(ring.position.x, q.x - i * q.x / 6.0f, 1e-3f) << i;
        EXPECT_NEAR(ring.position.z, q.z - i * q.z / 6.0f, 1e-3f) << i;
        EXPECT_FLOAT_EQ(ring.position.y, 5.0f);
    }
    // Checked before the later make() calls, which would add to the same log.
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(348,").size(), 1u);
    EXPECT_TRUE(make(NET_SWING_SET, 14, 0).empty()) << "param_b 0 over water";
    EXPECT_EQ(made(make(NET_SWING_SET, 9, 0)), times(5, TREE_LEAF, 3)) << "a bush within 10 of the ground";
    EXPECT_TRUE(make(NET_SWING_SET, 9, 0, 0, 1, {100.0f, 30.0f, 100.0f}).empty()) << "high above it";
}

TEST_F(EffectSets, GroundBurst) {
    Made drops, snow;
    // The two bursts use different bases in param_b, 0x2000 for drops and 0x1000 for snowballs,
    // with the index 0 to 4 added.
    for (int16_t i = 0; i < 5; i++) drops.emplace_back(MIZUTAMA, 0x2000 + i), snow.emplace_back(YUKIDAMA, 0x1000 + i);
    struct Case {
        int16_t kind, b, weather;
        int32_t season;
        Made expected;
    };
    // On dry ground of kind 5, param_b is passed on with an offset: the dust gets 5 + b and the
    // billow 1 + b. In weather 1 the same kind with b 1 gives drops instead, and kind 8 makes
    // nothing.
    const Case cases[] = {
        {9, 0, 0, 3, join({times(4, TREE_LEAF, 1), times(4, WINTER_TWIG, 0)})},
        {22, 0, 0, 1, {{SAND_SPLASH, 0}}},
        {11, 1, 0, 1, drops},
        {2, 0, 0, 3, snow},
        {8, 0, 1, 1, {}},
        {5, 1, 1, 1, drops},
        {5, 0, 0, 1, {{GROUND_DUST, 5}, {DUST_BILLOW, 1}}},
        {5, 1, 0, 1, {{GROUND_DUST, 6}, {DUST_BILLOW, 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(made(make(GROUND_BURST_SET, c.kind, c.b, c.weather, c.season)), c.expected) << c.kind << "/" << c.b;
}

TEST_F(EffectSets, StepRingLeafShakeAndBushStep) {
    EXPECT_EQ(made(make(STEP_RING, 11, 0)), (Made{{WATER_RING, 0}}));
    EXPECT_EQ(made(make(STEP_RING, 24, 0)), (Made{{WATER_RING, 0}}));
    EXPECT_TRUE(make(STEP_RING, 12, 0).empty()) << "water, but not 11 or 24";
    EXPECT_EQ(make(STEP_RING, 24, 0)[0].param_a, 3);
    EXPECT_EQ(made(make(LEAF_SHAKE_SET, 9, 0, 0, 3)), join({times(3, TREE_LEAF, 1), times(3, WINTER_TWIG, 0)}));
    EXPECT_TRUE(make(LEAF_SHAKE_SET, 0, 0).empty());
    // Season 3 alone is not enough for twigs: in weather 1 just the leaves are left. Their param_b
    // is the 5 given to the set, unlike the fixed value of the leaf shake.
    EXPECT_EQ(made(make(BUSH_STEP_SET, 9, 5, 1, 3)), times(2, TREE_LEAF, 5)) << "winter rain: no snow";
    const std::vector<EffectRequest> dry = make(BUSH_STEP_SET, 9, 5, 0, 3);
    EXPECT_EQ(made(dry), join({times(2, TREE_LEAF, 5), times(2, WINTER_TWIG, 0)}));
    EXPECT_NEAR(dry[0].position.z, 110.0f, 1e-4f) << "10 ahead";
    EXPECT_TRUE(make(BUSH_STEP_SET, 0, 5).empty());
}

TEST_F(EffectSets, EverySetEndsAtItsFirstStep) {
    // The same nine types as in the loop below. A set missing here would not be let through to the
    // pool and the live count would fall short.
    EffectRequests requests{AXE_HIT_SET,       NET_SWING_SET,    LEAF_SHAKE_SET,
                            GROUND_IMPACT_SET, GROUND_BURST_SET, STEP_RING,
                            BUSH_STEP_SET,     WALK_EFFECT_SET,  DIG_SET};
    for (int type : {AXE_HIT_SET, NET_SWING_SET, LEAF_SHAKE_SET, GROUND_IMPACT_SET, GROUND_BURST_SET, STEP_RING,
                     BUSH_STEP_SET, WALK_EFFECT_SET, DIG_SET})
        for (int16_t b : {0, 1, 2, 3}) fx.make(type, {100.0f, 0.0f, 100.0f}, 2, 0, 0xFFFF, 9, b);
    // Nine types times four values of param_b. The count also shows that making a set does not end
    // it at once and that the effects it asks for take no slots here.
    EXPECT_EQ(fx.live().size(), 36u);
    // At a factor of 0.5 each move is half a step, so it takes two moves to pass the first whole
    // step, after which no set may be left.
    fx.set_frame_factor(0.5);
    fx.move();
    fx.move();
    EXPECT_TRUE(fx.live().empty());
}

} // namespace
