// Laugh, eating, scheme and its sparkle, fortune and spot marks.
#include "support/game/effect_harness.h"

#include "effect/ef_mark_assets.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

// Drives the marks through an EffectShell and reads back the live instances and the recorded draw
// words. A test either writes time_left by hand to land on one frame, the age being the full time
// less what is left, or steps with move() so that timers, sounds and follow-up effects run as they
// would in play. FakeNeighbours logs sound calls as text, so counting the entries with a given
// prefix counts the starts. The fifth argument of make() is the owner id, which later decides
// refusals and kills.
TEST(EffectLaughMarks, LaughShowsNoModelInTheFirstAndLastTwoStepsOfItsLoop) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(LAUGH, {}, 1, 0, 0xD001);
    effect_instance* e = fx.first(LAUGH);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->scale.x, 0.0045f);
    const EffectModel* f[4] = {&effect_mark_models.laugh[0], &effect_mark_models.laugh[1], &effect_mark_models.laugh[2],
                               &effect_mark_models.laugh[3]};
    // Frames by t: none 0-3, frame 0 for 4-7, 1 for 8-11, 2 for 12-15, 3 for 16-19, none 20-23.
    const EffectModel* expected[24] = {nullptr, nullptr, nullptr, nullptr, f[0],    f[0],    f[0],    f[0],
                                       f[1],    f[1],    f[1],    f[1],    f[2],    f[2],    f[2],    f[2],
                                       f[3],    f[3],    f[3],    f[3],    nullptr, nullptr, nullptr, nullptr};
    for (int t = 0; t < 24; t++) {
        // The loop is 24 frames long, so at t = 9 time_left is 15, and 9 / 4 = 2 is the group
        // after the empty one and frame 0: frame 1.
        e->time_left = 24.0f - t;
        const EffectDrawWords d = fx.drawn();
        if (expected[t] == nullptr) {
            EXPECT_TRUE(d.prims.empty()) << t;
            continue;
        }
        EXPECT_EQ(d.last_list(), expected[t]->list) << t;
        EXPECT_EQ(d.prims.back().w0, 0xFA000080u);
        EXPECT_EQ(d.prims.back().w1, 0xFFFFFFFFu);
        EXPECT_EQ(d.envs.back().w1, 0x0000FFFFu);
    }
    // The loop above left one frame on the clock. From a full 24, 500 moves cross the end of the
    // loop twenty times, so the same pointer afterwards shows the instance is renewed in place,
    // not remade.
    e->time_left = 24.0f;
    fx.move(500);
    EXPECT_EQ(fx.first(LAUGH), e) << "looping until killed";
    // A level sound has to be asked for again on each frame it should last, so 500 moves log 500
    // starts. Making and drawing add none.
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(15,").size(), 500u);
    EXPECT_EQ(fx.make(LAUGH, {}, 1, 0, 0xD001), 0) << "one per owner";
    EXPECT_NE(fx.make(LAUGH, {}, 1, 0, 0xD002), 0) << "another villager's is accepted";
    fx.service()->kill(LAUGH, 0xD001);
    EXPECT_EQ(fx.live(LAUGH).size(), 1u) << "freed at once";
}

TEST(EffectLaughMarks, EatingSitsAheadOfTheMouthAndCyclesItsCrumbs) {
    EffectShell fx;
    fx.make(EATING, {0.0f, 40.0f, 0.0f}, 1, 0x4000, 0xD000);
    // The two calls differ only in the owner id, so the id alone chooses the mouth: 15 ahead and
    // 15 lower for 0xD000, 13 ahead and 10 lower for 0xD010. Facing 0x4000 is a quarter turn,
    // which puts "ahead" on +x and leaves z at 0.
    fx.make(EATING, {0.0f, 40.0f, 0.0f}, 1, 0x4000, 0xD010);
    const std::vector<effect_instance*> e = fx.live(EATING);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NEAR(e[0]->pos.x, 15.0f, 1e-3f);
    EXPECT_FLOAT_EQ(e[0]->pos.y, 25.0f);
    EXPECT_NEAR(e[1]->pos.x, 13.0f, 1e-3f);
    EXPECT_FLOAT_EQ(e[1]->pos.y, 30.0f);
    EXPECT_NEAR(e[1]->pos.z, 0.0f, 1e-3f);
    EXPECT_EQ(e[0]->timer, 44);
    // Ends the second mark, because last_list() reads the last list drawn and must now be that of
    // the first.
    effect_end(e[1]);
    // Four crumb models of 4 frames each make a 16-frame cycle: 43 mod 16 is 11, and 11 / 4 gives
    // model 2. Time 3.9 checks that a part of a frame does not move on early.
    const int frames[] = {0, 0, 1, 3, 0, 2};
    const float times[] = {0.0f, 3.9f, 4.0f, 12.0f, 16.0f, 43.0f};
    for (int i = 0; i < 6; i++) {
        e[0]->time_left = 44.0f - times[i];
        EXPECT_EQ(fx.drawn().last_list(), effect_mark_models.eating[frames[i]].list) << times[i];
    }
}

TEST(EffectLaughMarks, SchemeSidesByTheAngleAgainstTheCamera) {
    FakeNeighbours fakes;
    EffectShell fx;
    const int16_t yaw = 0x1200;
    fx.shell().camera().angles.y = yaw;
    // Half a turn from the camera yaw parts the two sides: 0x9000 is past it and goes to -15 with
    // model 1, 0x7000 is short of it and goes to +15 with model 0. The sum 0xA200 does not fit a
    // signed 16-bit angle, so the cast wraps it.
    fx.make(SCHEME, {}, 1, static_cast<int16_t>(yaw + 0x9000), 0x31);
    fx.make(SCHEME, {}, 1, static_cast<int16_t>(yaw + 0x7000), 0x32);
    const std::vector<effect_instance*> s = fx.live(SCHEME);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_FLOAT_EQ(s[0]->offset.x, -15.0f);
    EXPECT_EQ(s[0]->work[0], 1);
    EXPECT_FLOAT_EQ(s[1]->offset.x, 15.0f);
    EXPECT_EQ(s[1]->work[0], 0);
    EXPECT_FLOAT_EQ(s[0]->offset.z, 15.0f);
    EXPECT_EQ(fx.make(SCHEME, {}, 1, 0, 0x31), 0) << "one per owner";
    const EffectDrawWords d = fx.drawn();
    // Two calls come before the first mark's model and one more stands between the marks, so index
    // 2 is the first model and index 4 the second. The assert keeps the indexing below in range.
    ASSERT_EQ(d.calls.size(), 5u);
    EXPECT_EQ(d.calls[2].ptr, reinterpret_cast<uintptr_t>(effect_mark_models.scheme[1].list));
    EXPECT_EQ(d.last_list(), effect_mark_models.scheme[0].list);
    EXPECT_EQ(d.prims[0].w0, 0xFA0000FFu);
    EXPECT_EQ(d.prims[0].w1, 200u) << "only the alpha";
    EXPECT_FLOAT_EQ(s[0]->scale.x, 0.0f) << "unfolds from nothing";
    // Frame 4 of 54. The scale is worked out from the age while drawing, so the draw has to come
    // before the check.
    s[0]->time_left = 50.0f;
    fx.draw();
    EXPECT_NEAR(s[0]->scale.x, 0.0085f, 1e-7f);
}

TEST(EffectLaughMarks, SchemeSparklesAtItsKeptPositionAfterTenFrames) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.shell().camera().angles.y = 0;
    fx.make(SCHEME, {0.0f, 40.0f, 0.0f}, 1, 0, 0x40);
    effect_instance* s = fx.first(SCHEME);
    ASSERT_NE(s, nullptr);
    // accel serves as storage here: it keeps the point where the sparkle will be made. The mark
    // itself stands 10 further ahead and 3 lower, 6.9 + 10 = 16.9 and 40 - 3 = 37.
    EXPECT_NEAR(s->accel.z, 6.9f, 1e-5f) << "the spawn position, 6.9 ahead";
    EXPECT_FLOAT_EQ(s->pos.y, 37.0f);
    EXPECT_NEAR(s->pos.z, 16.9f, 1e-5f);
    fx.move(9);
    EXPECT_EQ(fx.first(SCHEME_SPARKLE), nullptr);
    // One entry after nine moves: this sound is started once and not asked for on each frame.
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(279,").size(), 1u);
    fx.move(1);
    const effect_instance* k = fx.first(SCHEME_SPARKLE);
    ASSERT_NE(k, nullptr);
    // Height 40 comes from the kept position; taken from the mark's own pos it would be 37.
    EXPECT_FLOAT_EQ(k->pos.y, 40.0f);
    EXPECT_NEAR(k->pos.z, 6.9f, 1e-5f);
    EXPECT_EQ(k->argument, 0x40);
    // Angle 0 against yaw 0: sector up to 0x8000.
    EXPECT_FLOAT_EQ(k->offset.x, 13.0f);
    EXPECT_FLOAT_EQ(k->offset.y, -3.0f);
    EXPECT_FLOAT_EQ(k->offset.z, -14.0f);
    // 9 + 1 + 44 = 54 moves in all, the whole life of the mark.
    fx.move(44);
    EXPECT_EQ(fx.first(SCHEME), nullptr) << "54 frames";
    EXPECT_TRUE(fx.live(SCHEME_SPARKLE).empty()) << "made once: the one of frame 10 ran out";
}

TEST(EffectLaughMarks, SparkleOffsetBySectorOfTheRelativeAngle) {
    EffectShell fx;
    fx.shell().camera().angles.y = 0;
    struct Case {
        uint16_t r;
        Vec3f offset;
    };
    // Six sectors, each a sixth of a turn (0x10000 / 6 is about 0x2AAB), given by their first and
    // last angle, so an edge that shifts by one unit fails. The first and last sectors are not
    // mirror images: x is 6 in one and 7 in the other.
    const Case cases[] = {{0x0000, {6, -8, 14}},    {0x2AAA, {6, -8, 14}},    {0x2AAB, {13, -8, 14}},
                          {0x5556, {13, -8, 14}},   {0x5557, {13, -3, -14}},  {0x8000, {13, -3, -14}},
                          {0x8001, {-13, -3, -14}}, {0xAAAA, {-13, -3, -14}}, {0xAAAB, {-13, -8, 14}},
                          {0xD556, {-13, -8, 14}},  {0xD557, {7, -8, 14}},    {0xFFFF, {7, -8, 14}}};
    for (const Case& c : cases) {
        // r = angle - yaw + 0x8000 with yaw 0.
        fx.make(SCHEME_SPARKLE, {}, 1, static_cast<int16_t>(c.r - 0x8000));
        // Nothing has moved yet, so the earlier sparkles are all still live and the newest is the
        // last in the list.
        const effect_instance* e = fx.live(SCHEME_SPARKLE).back();
        EXPECT_FLOAT_EQ(e->offset.x, c.offset.x) << c.r;
        EXPECT_FLOAT_EQ(e->offset.y, c.offset.y) << c.r;
        EXPECT_FLOAT_EQ(e->offset.z, c.offset.z) << c.r;
    }
    effect_instance* e = fx.first(SCHEME_SPARKLE);
    fx.move(5);
    EXPECT_NEAR(e->scale.x, 0.0045f, 1e-7f);
    const EffectDrawWords d = fx.drawn();
    ASSERT_NE(d.segment8, nullptr);
    // Segment 8 holds a list of two commands, the mode and the end. Without the end word a call
    // into the segment would run on into whatever follows.
    const auto* mode = static_cast<const GfxCommand*>(d.segment8);
    EXPECT_EQ(mode[0].w0, 0xE200001Cu);
    EXPECT_EQ(mode[0].w1, 0xC8104B50u);
    EXPECT_EQ(mode[1].w0, kGfxEndList);
}

TEST(EffectLaughMarks, FortuneFadesInThenWidensAsItFades) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(FORTUNE, {}, 1, 0, 0xD003);
    effect_instance* e = fx.first(FORTUNE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(1098,").size(), 1u);
    EXPECT_EQ(fx.make(FORTUNE, {}, 1, 0, 0xD003), 0);
    struct Case {
        float time_left;
        uint32_t colour;
    };
    // Alpha climbs from 0 to 255 over the first 10 frames: 5 / 10 of 255 is 127, or 0x7F. With 35
    // frames left it is back at 127, and green has gone from 100 to 177 (0xB1), half way to 255.
    const Case cases[] = {{80.0f, 0xFF006400u}, {75.0f, 0xFF00647Fu}, {70.0f, 0xFF0064FFu}, {35.0f, 0xFF00B17Fu}};
    for (const Case& c : cases) {
        e->time_left = c.time_left;
        const EffectDrawWords d = fx.drawn();
        EXPECT_EQ(d.prims.back().w1, c.colour) << c.time_left;
        EXPECT_NE(d.segment8, nullptr) << "the scrolled tiles";
        EXPECT_EQ(d.last_list(), effect_mark_models.fortune.list);
    }
    // One move brings time_left to 35, the half-faded frame of the table above. There x is 0.002
    // and y 0.001 over the 0.01 that z keeps, so the mark spreads more sideways than upwards.
    e->time_left = 36.0f;
    fx.move();
    EXPECT_NEAR(e->scale.x, 0.012f, 1e-6f);
    EXPECT_NEAR(e->scale.y, 0.011f, 1e-6f);
    EXPECT_FLOAT_EQ(e->scale.z, 0.01f);
}

TEST(EffectLaughMarks, SpotMarkHoldsItsAlphaUntilKilledThenFadesInSixFrames) {
    EffectShell fx;
    fx.make(SPOT_MARK, {}, 2, 0, 0xFFFF);
    effect_instance* e = fx.first(SPOT_MARK);
    ASSERT_NE(e, nullptr);
    // Full alpha takes three moves, 255 / 3 = 85 each.
    const int16_t rising[] = {85, 170, 255};
    for (int16_t alpha : rising) {
        fx.move();
        EXPECT_EQ(e->work[0], alpha);
    }
    fx.move(3000);
    ASSERT_EQ(fx.first(SPOT_MARK), e);
    EXPECT_EQ(e->work[0], 255);
    EXPECT_EQ(fx.drawn().prims.back().w1, 0xFF501EFFu);
    fx.service()->kill(SPOT_MARK, 0xFFFF);
    // Sixths of 255 with the fraction cut: 5 / 6 is 212.5 and gives 212, 1 / 6 is 42.5 and gives
    // 42. The sixth move would reach 0 and frees the mark instead.
    const int16_t fading[] = {212, 170, 127, 85, 42};
    for (int16_t alpha : fading) {
        fx.move();
        EXPECT_EQ(e->work[0], alpha);
    }
    ASSERT_EQ(fx.first(SPOT_MARK), e);
    fx.move();
    EXPECT_EQ(fx.first(SPOT_MARK), nullptr) << "6 frames after the kill";
}

} // namespace
