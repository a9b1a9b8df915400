// Hearts, the joy glow with its sparks, and the heartbreak.
#include "support/game/effect_harness.h"

#include "effect/ef_mark_assets.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Frames of the controller until each heart request, at a frame factor.
std::vector<int> heart_frames(double factor, int frames) {
    // Records what the emitter asks for; the type in braces is the one under test.
    EffectRequests requests{HEART_EMITTER};
    EffectShell fx(factor);
    fx.make(HEART_EMITTER, {0.0f, 40.0f, 0.0f}, 1, 0, 0x2002);
    std::vector<int> out;
    for (int frame = 1; frame <= frames; frame++) {
        // The number of hearts before and after a move tells which frame each belongs to. Two
        // hearts in one move would list that frame twice.
        const size_t before = requests.of(FLOATING_HEART).size();
        fx.move();
        for (size_t i = before; i < requests.of(FLOATING_HEART).size(); i++) out.push_back(frame);
    }
    // The emitter hands its own owner id and priority on to each heart, and this is checked for
    // every one of them.
    for (const EffectRequest& r : requests.of(FLOATING_HEART)) {
        EXPECT_EQ(r.argument, 0x2002);
        EXPECT_EQ(r.priority, 1);
        EXPECT_FLOAT_EQ(r.position.y, 30.0f) << "10 below the head";
    }
    return out;
}

TEST(EffectLoveMarks, HeartEmitterSendsAHeartEveryEightSubSteps) {
    // At frame factor 1 a move is one sub-step that adds 100, and a heart goes out at 800. The
    // next would come at frame 32, past the 30 played.
    EXPECT_EQ(heart_frames(1.0, 30), (std::vector<int>{8, 16, 24}));
    // At frame factor 2 each of the two sub-steps adds 200: a heart every 4 sub-steps.
    EXPECT_EQ(heart_frames(2.0, 10), (std::vector<int>{2, 4, 6, 8, 10}));
}

TEST(EffectLoveMarks, HeartEmitterLivesUntilKilledAndItsHeartsOutliveIt) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(HEART_EMITTER, {}, 1, 0, 5);
    fx.move(300);
    EXPECT_NE(fx.first(HEART_EMITTER), nullptr);
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(14,").size(), 300u);
    // Counted before the kill, so that the same number afterwards shows no heart was lost with the
    // emitter.
    const size_t hearts = fx.live(FLOATING_HEART).size();
    EXPECT_GT(hearts, 0u);
    // The hearts carry the emitter's owner id too, but kill() ends only the type it is given.
    fx.service()->kill(HEART_EMITTER, 5);
    EXPECT_EQ(fx.first(HEART_EMITTER), nullptr) << "freed at once";
    EXPECT_EQ(fx.live(FLOATING_HEART).size(), hearts);
}

TEST(EffectLoveMarks, FloatingHeartGrowsFromNothingAndFadesOut) {
    ScriptedRandom random;
    random.queue({0.5f}); // straight up
    EffectShell fx;
    fx.make(FLOATING_HEART, {}, 1);
    effect_instance* e = fx.first(FLOATING_HEART);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->velocity.y, 0.55f, 1e-6f);
    EXPECT_EQ(e->timer, 120);
    // The size is set while drawing, so this draw at frame 0 must come before the scale checks.
    EffectDrawWords d = fx.drawn();
    EXPECT_FLOAT_EQ(e->scale.x, 0.0f) << "no size at frame 0";
    EXPECT_FLOAT_EQ(e->scale.z, 0.0f);
    EXPECT_EQ(d.prims.back().w1, 0xFFFFFFFFu);
    EXPECT_EQ(d.matrices.size(), 2u) << "billboard: position and scale, then the facing";
    // The first matrix is loaded and this one is multiplied onto it. Were it loaded as well, the
    // position and scale would be lost.
    EXPECT_EQ(d.matrices[1].w0, 0xDA380001u);
    e->time_left = 30.0f; // frame 90
    d = fx.drawn();
    // The low byte of the colour word is the alpha; 127 is half of 255 with the fraction cut.
    EXPECT_EQ(d.prims.back().w1 & 0xFF, 127u);
    EXPECT_NEAR(e->scale.z, 0.0075f, 1e-7f);
    e->time_left = 0.0f;
    EXPECT_EQ(fx.drawn().prims.back().w1 & 0xFF, 0u) << "transparent at frame 120";
    EXPECT_EQ(fx.drawn().last_list(), effect_mark_models.floating_heart.list);
}

TEST(EffectLoveMarks, LoveHeartRisesSlowingAndPulses) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(LOVE_HEART, {0.0f, 40.0f, 0.0f}, 1, 0x1234);
    effect_instance* e = fx.first(LOVE_HEART);
    ASSERT_NE(e, nullptr);
    // 16 above the position given to make(), and the facing is kept in work[0].
    EXPECT_FLOAT_EQ(e->pos.y, 56.0f);
    EXPECT_EQ(e->work[0], 0x1234);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(280,").size(), 1u);
    fx.move();
    // The rise per frame starts from 1 and loses 0.9 / 28 for each frame of age, so the first move
    // lifts the heart by about 0.968.
    EXPECT_NEAR(e->pos.y, 56.0f + (1.0f - 0.9f / 28.0f), 1e-5f) << "frame 1 of the slowing rise";
    EXPECT_EQ(e->work[1], 1920);
    e->time_left = 82.0f; // frame 30: base 0.014, factors 0.6375 and 0.4125
    // work[1] is the angle of the pulse, which gains 1920 a move, about 34 moves to a full turn.
    // At angle 0 x lies midway between the two factors, (0.6375 + 0.4125) / 2 = 0.525, while y
    // stands at the larger one.
    e->work[1] = 0;
    const EffectDrawWords d = fx.drawn();
    EXPECT_NEAR(e->scale.x, (0.5f * 0.225f + 0.4125f) * 0.014f, 1e-7f);
    EXPECT_NEAR(e->scale.y, 0.6375f * 0.014f, 1e-7f);
    EXPECT_EQ(d.last_list(), effect_mark_models.love_heart.list);
}

TEST(EffectLoveMarks, JoyGlowGrowsLivesUntilKilledAndFadesWhileItsSparksStop) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(JOY_GLOW, {0.0f, 40.0f, 0.0f}, 1, 0, 9);
    effect_instance* glow = fx.first(JOY_GLOW);
    // Only the glow was asked for: making it also makes the emitter of its sparks, 10 below the
    // given position.
    effect_instance* sparks = fx.first(JOY_SPARKS);
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(sparks, nullptr);
    EXPECT_FLOAT_EQ(glow->offset.z, -22.0f);
    EXPECT_FLOAT_EQ(sparks->pos.y, 30.0f);
    EXPECT_EQ(fx.make(JOY_GLOW, {}, 1, 0, 9), 0) << "one per owner";
    fx.move(11);
    // The glow grows evenly over 21 frames to 0.015, so 11 moves give 11 / 21 of that.
    EXPECT_NEAR(glow->scale.x, 0.015f * 11.0f / 21.0f, 1e-7f);
    fx.move(200);
    EXPECT_FLOAT_EQ(glow->scale.x, 0.015f);
    // work[0] is the alpha: 150 is 0x96, the last byte of the primitive colour checked below.
    EXPECT_EQ(glow->work[0], 150);
    EffectDrawWords d = fx.drawn();
    // The glow's slot comes before its sparks'.
    EXPECT_EQ(d.prims[0].w0, 0xFA000032u);
    EXPECT_EQ(d.prims[0].w1, 0xFFFFC896u);
    EXPECT_NE(d.segment8, nullptr) << "the scroll's tile list";
    fx.service()->kill(JOY_GLOW, 9);
    EXPECT_EQ(fx.first(JOY_SPARKS), nullptr) << "the chained emitter is freed at once";
    // The kill sets a new 72-frame timer for the fade, and the alpha follows it: 150 x 36 / 72 =
    // 75.
    EXPECT_EQ(glow->timer, 72);
    fx.move(36);
    EXPECT_EQ(glow->work[0], 75) << "half way through the 72-frame fade";
    fx.move(36);
    EXPECT_EQ(fx.first(JOY_GLOW), nullptr);
}

TEST(EffectLoveMarks, JoySparksEmitEveryFourSubSteps) {
    EffectRequests requests{JOY_SPARKS};
    EffectShell fx;
    fx.make(JOY_SPARKS, {0.0f, 40.0f, 0.0f}, 2, 0, 3);
    // At frame factor 1 each move is one sub-step, so 12 moves give 12 / 4 = 3 sparks.
    fx.move(12);
    const std::vector<EffectRequest> sparks = requests.of(JOY_SPARK);
    ASSERT_EQ(sparks.size(), 3u);
    EXPECT_FLOAT_EQ(sparks[0].position.y, 25.0f) << "10 below, then 5 lower";
    EXPECT_EQ(sparks[0].argument, 3);
    EXPECT_EQ(sparks[0].priority, 2);
}

TEST(EffectLoveMarks, JoySparkMadePartWayIsShorterAndAlongItsPath) {
    ScriptedRandom random;
    // Each spark takes two draws, the colouring first and then the direction, so the two pairs
    // make sparks that differ only in their sixth argument.
    random.queue({0.15f, 0.5f, 0.15f, 0.5f}); // colouring 1, straight up
    EffectShell fx;
    fx.make(JOY_SPARK, {0.0f, 40.0f, 0.0f}, 1, 0, 0xFFFF, 0, 0);
    fx.make(JOY_SPARK, {0.0f, 40.0f, 0.0f}, 1, 0, 0xFFFF, 3, 0);
    const std::vector<effect_instance*> s = fx.live(JOY_SPARK);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]->timer, 92);
    // Each of the three steps already travelled costs two frames of life: 92 - 3 x 2 = 86.
    EXPECT_EQ(s[1]->timer, 86);
    EXPECT_FLOAT_EQ(s[1]->time_left, 86.0f);
    EXPECT_FLOAT_EQ(s[0]->pos.y, 40.0f);
    // Three steps: 3 x 0.4 up, plus 0.01 + 0.02 + 0.03 of the lift.
    EXPECT_NEAR(s[1]->pos.y, 41.26f, 1e-4f);
    EXPECT_NEAR(s[1]->velocity.y, 0.43f, 1e-6f);
    EXPECT_EQ(s[0]->work[0], 1);
    EXPECT_EQ(s[0]->work[2], -1267) << "no x speed: turns the other way";
    // Unseen for 40 frames.
    fx.move(39);
    EXPECT_FLOAT_EQ(s[0]->scale.x, 0.0f);
    // 39 + 10 = 49 moves, 9 past the 40 unseen frames, which is half of the 18 frames of growth:
    // 0.0025.
    fx.move(10);
    EXPECT_NEAR(s[0]->scale.x, 0.005f * 9.0f / 18.0f, 1e-7f);
    // The first spark holds the earlier slot, so index 0 of the primitive and environment colours
    // is its own.
    s[0]->time_left = 13.0f; // frame 79: half faded
    const EffectDrawWords d = fx.drawn();
    EXPECT_EQ(d.prims[0].w1, 0xFFFF007Fu) << "colouring 1";
    EXPECT_EQ(d.envs[0].w1, 0xFF0000FFu);
}

TEST(EffectLoveMarks, HeartbreakRisesThenBreaksAndFades) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(HEARTBREAK, {0.0f, 40.0f, 0.0f}, 1, 0x4000);
    effect_instance* e = fx.first(HEARTBREAK);
    ASSERT_NE(e, nullptr);
    // Facing 0x4000 turns the 7 units ahead onto +x; the height is 10 over the given 40.
    EXPECT_NEAR(e->pos.x, 7.0f, 1e-3f);
    EXPECT_FLOAT_EQ(e->pos.y, 50.0f);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(317,").size(), 1u);
    // Its moves come at frames 1, 2, ...: it rises while under 8 frames old.
    fx.move(7);
    EXPECT_NEAR(e->pos.y, 50.0f + 7 * 1.6f, 1e-4f);
    // Reaches frame 12. The height must still be the one after seven rises, 50 + 11.2 = 61.2.
    fx.move(5);
    EXPECT_NEAR(e->pos.y, 50.0f + 7 * 1.6f, 1e-4f) << "no rise from frame 8";
    struct Case {
        float t;
        const EffectModel* model;
    };
    // The middle model lasts a single frame, 68, between the whole run before it and the last
    // model from 69 on. Time 67.9 checks that the frame is cut and not rounded up.
    const Case cases[] = {{67.0f, &effect_mark_models.heartbreak[0]},
                          {67.9f, &effect_mark_models.heartbreak[0]},
                          {68.0f, &effect_mark_models.heartbreak[1]},
                          {69.0f, &effect_mark_models.heartbreak[2]},
                          {120.0f, &effect_mark_models.heartbreak[2]}};
    for (const Case& c : cases) {
        e->time_left = 128.0f - c.t;
        EXPECT_EQ(fx.drawn().last_list(), c.model->list) << c.t;
    }
    // Ten frames from the end the alpha is down to 0x7F, while the colour bytes stay as they are.
    e->time_left = 10.0f; // frame 118
    const EffectDrawWords d = fx.drawn();
    EXPECT_EQ(d.prims.back().w1, 0xFFC8FF7Fu);
    EXPECT_FLOAT_EQ(e->scale.z, 0.0075f);
}

} // namespace
