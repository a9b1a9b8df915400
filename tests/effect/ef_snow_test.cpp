// Snow clumps, the snow spray and the snowball burst.
#include "support/game/effect_harness.h"

#include "effect/ef_ground_assets.h"
#include "game/m_collision_bg.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

class EffectSnowClump : public ::testing::Test {
protected:
    void SetUp() override { field.flat_rect(0, 0, 15, 15, kGroundGrass, 0); }
    effect_instance* clump(Vec3f at, int16_t angle, int k, int i) {
        // param_b packs the kind in its top four bits and the index below, so k = 4 and i = 2 give
        // 0x4002, the form the snowball burst requests. The 0x0042 is the argument, which the
        // water ring later carries on.
        fx.make(YUKIDAMA, at, 2, angle, 0x0042, 0, static_cast<int16_t>(k * 0x1000 + i));
        return fx.live(YUKIDAMA).back();
    }
    CollisionField field{1, 1};
    EffectShell fx;
    ScriptedRandom random;
};

// Each velocity is a sideways throw of the kind's strength, turned by the index, plus a forward
// push. For k = 0 at angle 0x4000 both point to +x and give 1 + 1.75 = 2.75. For k = 2 and i = 7
// they part: 1 along +x and 2 along +z.
TEST_F(EffectSnowClump, ThrowsByKindAndIndex) {
    struct Case {
        int k, i;
        int16_t angle;
        Vec3f velocity; // with the spread draw 0
    };
    const Case cases[] = {
        {4, 0, 0x4000, {1.0f, 2.5f, 0.0f}},   // from a snowball: no forward push
        {3, 0, 0, {0.0f, 1.85f, 1.5f}},       // no push either
        {0, 0, 0x4000, {2.75f, 1.25f, 0.0f}}, // sideways 1 along its direction plus the push 1.75
        {2, 7, 0, {1.0f, 1.35f, 2.0f}},       // index 7 turns a quarter to +x, pushed 2 along +z
    };
    for (const Case& c : cases) {
        random.queue({0.0f});
        const effect_instance* e = clump({100.0f, 20.0f, 100.0f}, c.angle, c.k, c.i);
        EXPECT_NEAR(e->velocity.x, c.velocity.x, 1e-4f) << c.k << "/" << c.i;
        EXPECT_FLOAT_EQ(e->velocity.y, c.velocity.y) << c.k << "/" << c.i;
        EXPECT_NEAR(e->velocity.z, c.velocity.z, 1e-4f) << c.k << "/" << c.i;
        EXPECT_EQ(e->timer, 50);
        EXPECT_FLOAT_EQ(e->accel.y, -0.3f);
    }
}

// A kind of 5 and an index of 10 are both refused, while kind 4 and index 7 work in the test
// above. The list is checked after one step.
TEST_F(EffectSnowClump, PastItsTablesNoClump) {
    clump({100.0f, 20.0f, 100.0f}, 0, 5, 0);
    clump({100.0f, 20.0f, 100.0f}, 0, 0, 10);
    fx.move();
    EXPECT_TRUE(fx.live(YUKIDAMA).empty());
}

TEST_F(EffectSnowClump, NeverLandingEndsAfterFiftySteps) {
    // Even 50 steps of gravity from rest cover just 0.3 * (1 + 2 + ... + 50) = 382.5 units, so a
    // start at 500 cannot reach the ground.
    clump({100.0f, 500.0f, 100.0f}, 0, 3, 0);
    fx.move(49);
    ASSERT_EQ(fx.live(YUKIDAMA).size(), 1u);
    EXPECT_EQ(fx.live(YUKIDAMA)[0]->work[0], 0) << "still flying";
    fx.move();
    EXPECT_TRUE(fx.live(YUKIDAMA).empty());
}

TEST_F(EffectSnowClump, WaterRingOnlyAtFirstTouchDownThenBreaks) {
    field.flat_rect(0, 8, 15, 15, kGroundWater, 0);
    EffectRequests requests{YUKIDAMA};
    effect_instance* e = clump({200.0f, 10.0f, 400.0f}, 0, 3, 0);
    // work[0] is 0 in flight and turns 1 at touch-down. The limit of 50 keeps the loop from
    // running on if the clump never lands.
    for (int i = 0; i < 50 && e->work[0] == 0; i++) fx.move();
    ASSERT_EQ(e->work[0], 1);
    ASSERT_EQ(requests.of(WATER_RING).size(), 1u);
    const EffectRequest ring = requests.of(WATER_RING)[0];
    EXPECT_FLOAT_EQ(ring.position.z, e->pos.z + 14.0f);
    EXPECT_FLOAT_EQ(ring.position.y, m_collision_bg_water_height(&e->pos));
    EXPECT_EQ(ring.param_a, 2);
    EXPECT_EQ(ring.argument, 0x0042);
    int steps = 0;
    while (!fx.live(YUKIDAMA).empty() && steps < 40) {
        fx.move();
        steps++;
    }
    // The step that landed the clump counts as the first of the 13, and this loop counts the other
    // 12.
    EXPECT_EQ(steps, 12) << "gone 13 steps after touch-down";
    EXPECT_EQ(requests.of(WATER_RING).size(), 1u);
}

TEST_F(EffectSnowClump, RisingGroundStartsTheBreakWithoutRingOrLift) {
    field.flat_rect(0, 2, 15, 15, kGroundWater, 3);
    EffectRequests requests{YUKIDAMA};
    effect_instance* e = clump({100.0f, 5.0f, 78.0f}, 0, 3, 0);
    e->pos = {100.0f, 5.0f, 78.0f};
    // At 2.5 a step along z the clump goes from 78 to 80.5 and 83, onto the raised water. Two
    // steps of gravity take 0.3 and 0.6 off the height, leaving 4.1: the break begins where the
    // clump is, without setting it on top of the ground.
    e->velocity = {0.0f, 0.0f, 2.5f};
    e->offset.y = 3.0f;
    fx.move(2);
    EXPECT_EQ(e->work[0], 1);
    EXPECT_FLOAT_EQ(e->pos.y, 5.0f - 0.3f - 0.6f);
    EXPECT_TRUE(requests.of(WATER_RING).empty());
}

TEST_F(EffectSnowClump, DrawsItsBreakingFrameAndShrinks) {
    effect_instance* e = clump({200.0f, 3.5f, 200.0f}, 0, 3, 0);
    e->velocity = {0.0f, -1.0f, 0.0f};
    fx.draw();
    EXPECT_EQ(segment_pointer(fx.commands(), 8), effect_snow_clump_frames[0]);
    EXPECT_EQ(calls_of(fx.commands(), effect_ground_models.snow_clump.list), 1);
    fx.move(6); // stage 3 after landing
    fx.draw();
    EXPECT_EQ(segment_pointer(fx.commands(), 8), effect_snow_clump_frames[1]);
    // The colour belongs to the model's own display list, so it is read from that list and not
    // from the commands of the frame.
    EXPECT_EQ(effect_ground_models.snow_clump.list[0].w1, 0x64A0F0FFu) << "the list's colour (100, 160, 240)";
}

TEST(EffectSnowSpray, RisesALittleAndFalls) {
    EffectShell fx;
    fx.make(SNOW_SPLASH, {0.0f, 10.0f, 0.0f}, 2, 0, 9, 3, 5);
    effect_instance* s = fx.first(SNOW_SPLASH);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->param_a, 0);
    EXPECT_EQ(s->param_b, 0);
    EXPECT_EQ(s->argument, 9);
    EXPECT_FLOAT_EQ(s->pos.y, 10.5f);
    fx.move();
    EXPECT_FLOAT_EQ(s->pos.y, 10.98f);
    fx.move(3); // frame index 2
    fx.draw();
    const std::vector<GfxCommand> c = fx.commands();
    EXPECT_EQ(segment_pointer(c, 8), &ef_yukihane01_1_inta_ia8);
    EXPECT_EQ(last_prim_colour(c).w0, 0xFA000082u);
    EXPECT_EQ(last_prim_colour(c).w1, 0x325078E6u) << "(50, 80, 120, 230)";
    fx.move(12);
    EXPECT_TRUE(fx.live(SNOW_SPLASH).empty()) << "16 frames";
}

// The size is a percentage: the scale is 0.01 + 0.02 * size / 100, and the count jumps from three
// clumps at 66 to eight at 67. They are requested while the burst is being made, from the highest
// index down to 0, with angle 0 whatever the burst's own angle.
TEST(EffectSnowballBurst, ThrowsThreeOrEightClumpsBySize) {
    EffectShell fx;
    EffectRequests requests{SNOWBALL_BURST};
    struct Case {
        int16_t size;
        std::vector<int16_t> clumps;
        float scale;
    };
    const Case cases[] = {
        {66, {0x4002, 0x4001, 0x4000}, 0.01f + 0.02f * 0.66f},
        {67, {0x4007, 0x4006, 0x4005, 0x4004, 0x4003, 0x4002, 0x4001, 0x4000}, 0.01f + 0.02f * 0.67f},
        {100, {0x4007, 0x4006, 0x4005, 0x4004, 0x4003, 0x4002, 0x4001, 0x4000}, 0.03f},
        {0, {0x4002, 0x4001, 0x4000}, 0.01f},
    };
    for (const Case& c : cases) {
        requests.clear();
        fx.make(SNOWBALL_BURST, {100.0f, 50.0f, 100.0f}, 3, 0x1000, 4, c.size, 0);
        std::vector<int16_t> clumps;
        for (const EffectRequest& r : requests.of(YUKIDAMA)) {
            clumps.push_back(r.param_b);
            EXPECT_EQ(r.angle, 0);
            EXPECT_EQ(r.param_a, 0);
            EXPECT_EQ(r.priority, 3);
            EXPECT_EQ(r.argument, 4);
            EXPECT_NEAR(r.position.y, 50.0f, 10.0f);
        }
        EXPECT_EQ(clumps, c.clumps) << c.size;
        const effect_instance* burst = fx.live(SNOWBALL_BURST).back();
        EXPECT_NEAR(burst->offset.x, c.scale, 1e-6f) << c.size;
        EXPECT_EQ(burst->timer, 20);
    }
}

// The stage counter b goes up every second frame, so the running totals 6, 8, 12 and 18 are b = 3,
// 4, 6 and 9. Where two stages show, the newer is drawn first at full alpha and the older after it
// at 0x78.
TEST(EffectSnowballBurst, StagesFadeIntoEachOther) {
    EffectShell fx;
    fx.make(SNOWBALL_BURST, {0.0f, 0.0f, 0.0f}, 3, 0, 4, 100, 0);
    const auto& stage = effect_ground_models.snowball;
    struct Step {
        int frames;
        std::vector<std::pair<const void*, uint32_t>> drawn; // model, colour
    };
    const Step steps[] = {
        {0, {{stage[0].list, 0xFFFFFFFFu}}},
        {6, {{stage[1].list, 0xFFFFFFFFu}, {stage[0].list, 0xFFFFFF78u}}}, // b = 3
        {2, {{stage[1].list, 0xFFFFFFFFu}}},                               // b = 4
        {4, {{stage[2].list, 0xFFFFFFFFu}, {stage[1].list, 0xFFFFFF78u}}}, // b = 6
        {6, {{stage[2].list, 0xFFFFFF78u}}},                               // b = 9: the last stage alone
    };
    for (const Step& s : steps) {
        fx.move(s.frames);
        fx.draw();
        std::vector<std::pair<const void*, uint32_t>> drawn;
        uint32_t colour = 0;
        for (const GfxCommand& c : fx.commands()) {
            // A prim colour holds until the next one is set, so the loop remembers the latest and
            // pairs it with each stage list called after it.
            if (c.w0 == 0xFA000080u) colour = c.w1;
            for (const EffectModel& m : stage)
                if (c.w0 == kGfxCallList && c.ptr == reinterpret_cast<uintptr_t>(m.list))
                    drawn.emplace_back(m.list, colour);
        }
        EXPECT_EQ(drawn, s.drawn) << "after " << s.frames;
        EXPECT_NEAR(mtxstk_current()->m[0][0], 0.03f, 1e-6f) << "size 100 draws at 0.03";
    }
    fx.move(2);
    EXPECT_TRUE(fx.live(SNOWBALL_BURST).empty());
}

} // namespace
