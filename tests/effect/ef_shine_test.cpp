// The celebration sparkles: twinkles by kind, the car's gleam and its stars, the cracker burst's
// pieces and sparkles.
#include "support/game/effect_harness.h"

#include "effect/ef_shine.h"
#include "effect/ef_shine_assets.h"
#include "effect/ef_types.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

int calls_of(const EffectDrawWords& words, const EffectModel& model) {
    return static_cast<int>(std::count_if(words.calls.begin(), words.calls.end(), [&](const GfxCommand& c) {
        return c.ptr == reinterpret_cast<uint64_t>(model.list);
    }));
}

TEST(EffectShine, TwinkleSizeAndColourByKind) {
    struct Case {
        int type;
        int16_t kind;
        float peak;
        uint32_t env;
    };
    const Case cases[] = {
        {TWINKLE, 0, 0.012f, 0xFFFF00FFu},     {TWINKLE, 1, 0.011f, 0xC8FFFFFFu},
        {TWINKLE, 2, 0.010f, 0xFF6464FFu},     {TWINKLE, 3, 0.009f, 0x64FF64FFu},
        {TWINKLE, 7, 0.009f, 0x64FF64FFu},     {TWINKLE, -1, 0.009f, 0x64FF64FFu},
        {CAR_TWINKLE, 0, 0.015f, 0xFFFF00FFu}, {CAR_TWINKLE, 2, 0.015f, 0xFFFF00FFu},
    };
    EffectShell fx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.kind);
        fx.make(c.type, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF, c.kind);
        effect_instance* star = fx.first(c.type);
        fx.move(6);
        EXPECT_NEAR(star->scale.x, c.peak / 2.0f, 1e-6f) << "growing";
        fx.move(6);
        EXPECT_FLOAT_EQ(star->scale.x, c.peak) << "the peak at frame 12";
        const EffectDrawWords words = fx.drawn();
        ASSERT_EQ(words.envs.size(), 1u);
        EXPECT_EQ(words.envs[0].w1, c.env);
        EXPECT_EQ(calls_of(words, effect_shine_models.twinkle), 1);
        fx.move(6);
        EXPECT_NEAR(star->scale.x, c.peak / 2.0f, 1e-6f) << "shrinking";
        fx.move(6);
        EXPECT_EQ(fx.first(c.type), nullptr) << "24 frames";
    }
}

TEST(EffectShine, CarShineThrowsAStarEveryFourthStep) {
    for (int16_t gleam : {0, 1}) {
        SCOPED_TRACE(gleam);
        EffectShell fx;
        EffectRequests stars{CAR_SHINE};
        ScriptedRandom random;
        random.queue_repeat(0.0f, 20); // point 0: 30 up from 50 left and 50 ahead
        fx.make(CAR_SHINE, {200.0f, 10.0f, 300.0f}, 2, 0, 0x1234, gleam);
        std::vector<int> frames;
        for (int frame = 1; frame <= 42; frame++) {
            const size_t before = stars.all.size();
            fx.move(1);
            if (stars.all.size() > before) frames.push_back(frame);
            if (frame == 10) EXPECT_EQ(calls_of(fx.drawn(), effect_shine_models.car_gleam), gleam == 0 ? 1 : 0);
        }
        // The timer reads 40, 36, ... 4 at frames 3, 7, ... 39.
        EXPECT_EQ(frames, (std::vector<int>{3, 7, 11, 15, 19, 23, 27, 31, 35, 39}));
        EXPECT_EQ(fx.first(CAR_SHINE), nullptr);
        for (const EffectRequest& r : stars.all) {
            EXPECT_EQ(r.type, CAR_TWINKLE);
            EXPECT_FLOAT_EQ(r.position.x, 150.0f);
            EXPECT_FLOAT_EQ(r.position.y, 40.0f);
            EXPECT_FLOAT_EQ(r.position.z, 350.0f);
            EXPECT_EQ(r.argument, 0x1234);
        }
    }
}

TEST(EffectShine, CarShineScrollsBothGleamLayers) {
    EffectShell fx;
    fx.make(CAR_SHINE, {0.0f, 0.0f, 0.0f}, 2);
    fx.move(1);
    const EffectDrawWords words = fx.drawn();
    EXPECT_NE(words.segment8, nullptr);
    EXPECT_NE(words.segment9, nullptr);
    EXPECT_NE(words.segment8, words.segment9);
}

// The frames in which the burst's requests of a type came, at the frame factor.
std::vector<int> request_frames(double factor, int type, int frames, std::vector<EffectRequest>* out = nullptr) {
    EffectShell fx(factor);
    EffectRequests made{CRACKER_BURST};
    fx.make(CRACKER_BURST, {0.0f, 0.0f, 0.0f}, 2, 0x2000, 0x77, 5);
    std::vector<int> at;
    for (int frame = 1; frame <= frames; frame++) {
        const size_t before = made.of(type).size();
        fx.move(1);
        for (size_t i = before; i < made.of(type).size(); i++) at.push_back(frame);
    }
    if (out != nullptr) *out = made.of(type);
    return at;
}

TEST(EffectShine, CrackerThrowsItsPiecesInItsFourthFrame) {
    EffectShell fx;
    EffectRequests made{CRACKER_BURST};
    fx.make(CRACKER_BURST, {0.0f, 0.0f, 0.0f}, 2, 0x2000, 0x77, 5);
    ASSERT_EQ(made.all.size(), 1u);
    EXPECT_EQ(made.all[0].type, DUST_BILLOW);
    EXPECT_EQ(made.all[0].param_a, 5);
    EXPECT_EQ(made.all[0].param_b, 3);
    EXPECT_EQ(made.all[0].angle, 0);
    fx.move(3);
    EXPECT_TRUE(made.of(TAPE_PIECE).empty());
    fx.move(1);
    const std::vector<EffectRequest> tapes = made.of(TAPE_PIECE);
    ASSERT_EQ(tapes.size(), 3u);
    EXPECT_EQ(tapes[0].angle, 0x2000 + 1820);
    EXPECT_EQ(tapes[1].angle, static_cast<int16_t>(0x2000 + 22755));
    EXPECT_EQ(tapes[2].angle, 0x2000 - 21845);
    for (const EffectRequest& t : tapes) {
        EXPECT_EQ(t.param_a, 0x2000);
        EXPECT_EQ(t.param_b, 4096);
        EXPECT_EQ(t.argument, 0x77);
    }
    const std::vector<EffectRequest> confetti = made.of(CONFETTI);
    ASSERT_EQ(confetti.size(), 20u);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(confetti[i].param_a, i / 5);
        EXPECT_EQ(confetti[i].angle, 0x2000);
    }
    fx.move(100);
    EXPECT_EQ(made.of(TAPE_PIECE).size(), 3u) << "once";
}

TEST(EffectShine, CrackerSparklesFromFrame19) {
    EXPECT_EQ(request_frames(1.0, SPARKLE, 80), (std::vector<int>{19, 27, 35, 43, 51, 59, 67, 75}));
    // At factor 2 each of the two steps adds twice as much: the rate kept from the console.
    EXPECT_EQ(request_frames(2.0, SPARKLE, 40),
              (std::vector<int>{7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39}));
    EXPECT_EQ(request_frames(2.0, TAPE_PIECE, 40), (std::vector<int>{2, 2, 2}));
}

TEST(EffectShine, CrackerCentreRisesTowardItsAngleAndSlows) {
    EffectShell fx;
    fx.make(CRACKER_BURST, {0.0f, 0.0f, 0.0f}, 2, 0, 0xFFFF);
    effect_instance* centre = fx.first(CRACKER_BURST);
    // 22.5 degrees off vertical towards +z (the angle table's sines are close to the exact ones).
    EXPECT_NEAR(centre->velocity.y, 4.6f * 0.9238795f, 3e-3f);
    EXPECT_NEAR(centre->velocity.z, 4.6f * 0.3826834f, 3e-3f);
    EXPECT_NEAR(centre->velocity.x, 0.0f, 1e-5f);
    fx.move(3);
    EXPECT_FLOAT_EQ(centre->pos.y, 0.0f) << "still until frame 4";
    fx.move(1);
    const float vy = 4.6f * 0.9238795f - 0.125f;
    EXPECT_NEAR(centre->pos.y, vy, 3e-3f);
    EXPECT_NEAR(centre->velocity.y, vy * std::sqrt(0.9f), 3e-3f);
}

} // namespace
