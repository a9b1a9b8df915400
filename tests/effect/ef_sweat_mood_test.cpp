// Sweat drops and their emitter, cold sweat, shiver lines, the cross mark and the gloom cloud.
#include "support/game/effect_harness.h"

#include "effect/ef_mark_assets.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// The kill ends the emitter but not the drops already thrown, so the test goes on past it and
// follows those drops to their own end.
TEST(EffectSweatMarks, EmitterThrowsADropEveryOtherStepUntilKilled) {
    EffectShell fx;
    fx.make(SWEAT_EMITTER, {0.0f, 40.0f, 0.0f}, 2, 0, 0x77);
    const effect_instance* e = fx.first(SWEAT_EMITTER);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->offset.y, 15.0f);
    EXPECT_EQ(fx.make(SWEAT_EMITTER, {}, 2, 0, 0x77), 0) << "one per owner";
    fx.move(10);
    EXPECT_EQ(fx.live(SWEAT_DROP).size(), 5u) << "odd timers 25, 23, ... 17";
    // A drop carries on the emitter's argument and priority, here 0x77 and 2.
    EXPECT_EQ(fx.first(SWEAT_DROP)->argument, 0x77);
    EXPECT_EQ(fx.first(SWEAT_DROP)->priority, 2);
    // After ten frames the timer has already come down to about 17, so the emitter can only be
    // alive at frame 110 if it was renewed.
    fx.move(100);
    EXPECT_NE(fx.first(SWEAT_EMITTER), nullptr);
    fx.service()->kill(SWEAT_EMITTER, 0x77);
    EXPECT_EQ(fx.first(SWEAT_EMITTER), nullptr) << "stops at once";
    // Since the renewal at frame 76 the drops leave on odd frames; a drop is stepped in the
    // pass that makes it, so the one of frame 109 is the last of 9 alive and ends at frame 128.
    EXPECT_EQ(fx.live(SWEAT_DROP).size(), 9u);
    // This reaches frame 127. The drop of frame 107 ended at 126, which leaves the one of frame
    // 109 for a single frame more.
    fx.move(17);
    EXPECT_EQ(fx.live(SWEAT_DROP).size(), 1u) << "the drops finish their 20 frames";
    fx.move(1);
    EXPECT_TRUE(fx.live(SWEAT_DROP).empty());
}

TEST(EffectSweatMarks, DropGrowsForFourteenFramesThenShrinks) {
    ScriptedRandom random;
    random.queue({0.5f});
    EffectShell fx;
    fx.make(SWEAT_DROP, {0.0f, 40.0f, 0.0f}, 2);
    effect_instance* e = fx.first(SWEAT_DROP);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->velocity.y, 2.7f, 1e-5f);
    fx.move();
    // The step lowers the speed by 0.0575 first and moves by the new speed afterwards: 40 + 2.6425
    // = 42.6425. The other order would give 42.7.
    EXPECT_NEAR(e->velocity.y, 2.6425f, 1e-5f);
    EXPECT_NEAR(e->pos.y, 42.6425f, 1e-4f);
    struct Case {
        float time_left, scale;
    };
    // As parts of the full size 0.0027 these are 0.1, 0.2, 0.9, 1, 0.35 and 0.2. The values at 7
    // and 3 lie halfway between two keys, so they check the interpolation, and the peak at 6 left
    // is 14 frames into a life of 20.
    const Case cases[] = {{20.0f, 0.00027f},
                          {14.0f, 0.00054f},
                          {7.0f, (0.0027f + 0.00216f) / 2.0f},
                          {6.0f, 0.0027f},
                          {3.0f, (0.00135f + 0.00054f) / 2.0f},
                          {1.0f, 0.00054f}};
    for (const Case& c : cases) {
        e->time_left = c.time_left;
        // The scale is worked out while drawing, from time_left alone, so the draw has to come
        // before the scale is read and no move is needed.
        const EffectDrawWords d = fx.drawn();
        EXPECT_NEAR(e->scale.x, c.scale, 1e-8f) << c.time_left;
        EXPECT_EQ(d.prims.back().w1, 0x00FFFF9Bu);
        EXPECT_EQ(d.envs.back().w1, 0xFFFFFFFFu);
        EXPECT_EQ(d.last_list(), effect_mark_models.sweat_drop.list);
    }
}

TEST(EffectSweatMarks, ColdSweatCyclesItsFourFramesAndSounds) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(COLD_SWEAT, {}, 1, 0, 0x10);
    const effect_instance* e = fx.first(COLD_SWEAT);
    EXPECT_FLOAT_EQ(e->offset.z, 30.0f);
    EXPECT_FLOAT_EQ(e->scale.x, 0.006f);
    // The first picture stands again at the end of the list to show that the cycle wraps. Each one
    // is checked before four moves, so a picture lasts 4 frames and a round 16.
    const EffectModel* frames[] = {&effect_mark_models.cold_sweat[0], &effect_mark_models.cold_sweat[1],
                                   &effect_mark_models.cold_sweat[2], &effect_mark_models.cold_sweat[3],
                                   &effect_mark_models.cold_sweat[0]};
    for (const EffectModel* model : frames) {
        EXPECT_EQ(fx.drawn().last_list(), model->list) << e->work[0];
        fx.move(4);
    }
    fx.move(200);
    EXPECT_NE(fx.first(COLD_SWEAT), nullptr);
    // The loop made 5 x 4 = 20 moves and the line above 200 more. The sound is asked for once a
    // move, and neither the creation nor the draws add to the count.
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(41,").size(), 220u);
    fx.service()->kill(COLD_SWEAT, 0x10);
    EXPECT_EQ(fx.first(COLD_SWEAT), nullptr);
}

TEST(EffectSweatMarks, ShiverSwapsItsTwoFramesEveryTwoSteps) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(SHIVER, {}, 1);
    effect_instance* e = fx.first(SHIVER);
    EXPECT_FLOAT_EQ(e->offset.y, -10.0f);
    struct Case {
        int16_t timer;
        const EffectTexture* texture;
        float x, z;
    };
    // The picture follows bit 1 of the timer: it is clear in 8 (1000) and 5 (0101), set in 7
    // (0111) and 3 (0011). The second picture is also drawn 0.001 larger in x and z, while y stays
    // the same.
    const Case cases[] = {{8, &ef_buruburu01_0, 0.015f, 0.010f},
                          {7, &ef_buruburu01_1, 0.016f, 0.011f},
                          {5, &ef_buruburu01_0, 0.015f, 0.010f},
                          {3, &ef_buruburu01_1, 0.016f, 0.011f}};
    for (const Case& c : cases) {
        e->timer = c.timer;
        const EffectDrawWords d = fx.drawn();
        EXPECT_EQ(d.segment8, c.texture) << c.timer;
        EXPECT_FLOAT_EQ(e->scale.x, c.x);
        EXPECT_FLOAT_EQ(e->scale.y, 0.01f);
        EXPECT_FLOAT_EQ(e->scale.z, c.z);
        EXPECT_EQ(d.prims.back().w1, 0xFFFFFFC8u);
        EXPECT_EQ(d.envs.back().w1, 0x006464FFu);
    }
    // The loop leaves the timer at 3, so the lines need several renewals to last 50 moves. The
    // draws above made no sound, hence exactly 50 calls.
    fx.move(50);
    EXPECT_NE(fx.first(SHIVER), nullptr) << "renewed by 8 until killed";
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(45,").size(), 50u);
}

TEST(EffectSweatMarks, CrossMarkShowsTenFramesHighUpOncePerOwner) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(CROSS_MARK, {0.0f, 10.0f, 0.0f}, 1, 0, 0x20);
    EXPECT_EQ(fx.make(CROSS_MARK, {}, 1, 0, 0x20), 0) << "refused while one shows";
    EXPECT_NE(fx.make(CROSS_MARK, {}, 1, 0, 0x21), 0);
    const effect_instance* e = fx.first(CROSS_MARK);
    // The mark is lifted 70 above the point asked for: 10 + 70 = 80.
    EXPECT_FLOAT_EQ(e->pos.y, 80.0f);
    EXPECT_FLOAT_EQ(e->scale.x, 0.015f);
    // Three marks were asked for and two accepted; the refused one must stay silent.
    EXPECT_EQ(fakes.log.starting("Vx_SystemSeStart(4106").size(), 2u);
    const EffectDrawWords d = fx.drawn();
    EXPECT_EQ(d.prims[0].w1, 0xFF3232FFu);
    EXPECT_EQ(d.envs[0].w1, 0x1E1E1EFFu);
    fx.move(9);
    EXPECT_EQ(fx.live(CROSS_MARK).size(), 2u);
    fx.move(1);
    EXPECT_TRUE(fx.live(CROSS_MARK).empty());
}

TEST(EffectSweatMarks, GloomCloudSwellsOverTenFramesAndFades) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(GLOOM_CLOUD, {0.0f, 40.0f, 0.0f}, 1);
    effect_instance* e = fx.first(GLOOM_CLOUD);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->offset.z, 20.0f);
    EXPECT_EQ(e->timer, 60);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(319,").size(), 1u);
    struct Case {
        int16_t timer;
        float s;
    };
    // Phase 0 at the move: x grows by cos 0, y by sin 0.
    const Case cases[] = {{55, 0.00325f}, {51, 0.00585f}, {50, 0.0065f}, {20, 0.0065f}};
    for (const Case& c : cases) {
        e->timer = c.timer;
        // The step advances the phase by 1024 before using it, so -1024 makes it 0. There cos 0 =
        // 1 adds the whole 0.2 to x and sin 0 adds nothing to y.
        e->work[0] = -1024;
        fx.move();
        EXPECT_NEAR(e->scale.x, 1.2f * c.s, 1e-7f) << c.timer;
        EXPECT_NEAR(e->scale.y, c.s, 1e-7f) << c.timer;
    }
    e->timer = 4;
    const EffectDrawWords d = fx.drawn();
    // The alpha is the low byte: 220 / 2 = 110 = 0x6E. The colour in the upper three bytes does
    // not fade.
    EXPECT_EQ(d.prims.back().w1, 0x281E286Eu) << "half of 220 at timer 4";
    EXPECT_EQ(d.envs.back().w1, 0x6464FFFFu);
}

} // namespace
