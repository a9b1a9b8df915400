// Tears and the sleep marks: the emitters, the tear drop, the sleep bubble and the letter Z.
#include "support/game/effect_harness.h"

#include "effect/ef_mark_assets.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

TEST(EffectTearsMarks, TearsAlternateSidesFromTheSecondSubStep) {
    FakeNeighbours fakes;
    EffectRequests requests{TEARS_EMITTER};
    EffectShell fx;
    fx.make(TEARS_EMITTER, {0.0f, 40.0f, 0.0f}, 1, 0x4000, 0x55);
    const effect_instance* e = fx.first(TEARS_EMITTER);
    ASSERT_NE(e, nullptr);
    // Angles count 65536 to the full turn, so 0x4000 is a quarter turn and the facing is +x. Six
    // behind is therefore x = -6.
    EXPECT_NEAR(e->pos.x, -6.0f, 1e-3f) << "6 behind along the facing";
    EXPECT_EQ(fx.make(TEARS_EMITTER, {}, 1, 0, 0x55), 0) << "one per owner";
    std::vector<int> frames;
    for (int frame = 1; frame <= 8; frame++) {
        // The count is taken before the move, so a rise in it dates the new tear to this very
        // frame.
        const size_t before = requests.of(TEAR_DROP).size();
        fx.move();
        if (requests.of(TEAR_DROP).size() != before) frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 4, 6, 8}));
    const std::vector<EffectRequest> tears = requests.of(TEAR_DROP);
    for (size_t i = 0; i < tears.size(); i++) {
        // The side goes to the tear as param_a and runs 0, 1, 0, 1 with the order of the tears.
        EXPECT_EQ(tears[i].param_a, static_cast<int16_t>(i & 1)) << i;
        EXPECT_EQ(tears[i].angle, 0x4000);
        EXPECT_EQ(tears[i].argument, 0x55);
    }
    // One call for each of the 8 moves, although a tear leaves only on every second. It has to be
    // counted before the 100 moves below add theirs.
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(46,").size(), 8u);
    fx.move(100);
    EXPECT_NE(fx.first(TEARS_EMITTER), nullptr) << "until killed";
    fx.service()->kill(TEARS_EMITTER, 0x55);
    EXPECT_EQ(fx.first(TEARS_EMITTER), nullptr);
}

TEST(EffectTearsMarks, TearIsThrownToItsSideAndTurnsWithItsOwner) {
    EffectShell fx;
    mtxf_identity(&fx.play()->billboard);
    // The two tears stay alive together until the end of the loop, so the newest is taken from the
    // back of the live list.
    for (int16_t side : {0, 1}) {
        ScriptedRandom random;
        random.queue({0.5f, 0.5f}); // straight up before the side's turn
        fx.make(TEAR_DROP, {0.0f, 40.0f, 0.0f}, 1, 0, 0xFFFF, side);
        const effect_instance* e = fx.live(TEAR_DROP).back();
        // The creation moves the side from param_a to work[1] and clears param_a, so later code
        // must read it from work[1].
        EXPECT_EQ(e->work[1], side);
        EXPECT_EQ(e->param_a, 0);
        EXPECT_FLOAT_EQ(e->offset.z, 10.0f);
        // Turned 55 degrees about Z: toward -x on side 0, +x on side 1.
        EXPECT_NEAR(e->velocity.x, (side == 0 ? -1.0f : 1.0f) * 1.85f * std::sin(0.9599311f), 1e-3f)
            << "by the angle table";
        // 55 degrees is 0.9599311 radians. A speed of 1.85 gives 1.85 x 0.819 = 1.515 sideways and
        // 1.85 x 0.574 = 1.061 upwards. The tolerance of 0.001 leaves room for the steps of the
        // angle table.
        EXPECT_NEAR(e->velocity.y, 1.85f * std::cos(0.9599311f), 1e-3f);
        EXPECT_FLOAT_EQ(e->scale.x, 0.0f);
    }
    // The tears of the first part must go, or first() below would find one of them instead of the
    // tear just made.
    for (effect_instance* e : fx.live(TEAR_DROP)) effect_end(e);
    // The flight is in the offset; the owner's angle turns it only when drawn.
    struct Case {
        int16_t angle;
        Vec3f drawn;
    };
    const Case cases[] = {{0, {0.0f, 40.0f, 10.0f}}, {0x4000, {10.0f, 40.0f, 0.0f}}};
    for (const Case& c : cases) {
        fx.make(TEAR_DROP, {0.0f, 40.0f, 0.0f}, 1, c.angle, 0xFFFF, 0);
        effect_instance* e = fx.first(TEAR_DROP);
        // Without speed and acceleration the offset keeps its starting 10 in z through the five
        // moves, so what differs between the two cases comes from the angle alone.
        e->velocity = {};
        e->accel = {};
        fx.move(5);
        EXPECT_FLOAT_EQ(e->offset.z, 10.0f);
        EXPECT_FLOAT_EQ(e->pos.z, 0.0f);
        const EffectDrawWords d = fx.drawn();
        Vec3f at;
        // The translation is read from the matrix stack as the draw left it, so nothing may draw
        // in between. At 0x4000 the offset of 10 along z comes out as 10 along x.
        mtxstk_translation(&at);
        EXPECT_NEAR(at.x, c.drawn.x, 1e-3f) << c.angle;
        EXPECT_NEAR(at.y, c.drawn.y, 1e-3f) << c.angle;
        EXPECT_NEAR(at.z, c.drawn.z, 1e-3f) << c.angle;
        EXPECT_EQ(d.last_list(), effect_mark_models.tear.list);
        // The tear grows evenly toward 0.0027 over 18 frames: after 5 it has 0.0027 x 5 / 18 =
        // 0.00075.
        EXPECT_NEAR(e->scale.x, 0.0027f * 5.0f / 18.0f, 1e-7f);
        effect_end(e);
    }
}

TEST(EffectSleepMarks, SleepEmitterMakesTwoBubblesThenTwoLettersThenNothing) {
    EffectRequests requests{SLEEP_EMITTER};
    EffectShell fx;
    fx.make(SLEEP_EMITTER, {0.0f, 40.0f, 0.0f}, 1, 0x1000, 0x66);
    EXPECT_EQ(fx.make(SLEEP_EMITTER, {}, 1, 0, 0x66), 0) << "one per owner";
    std::vector<std::pair<int, int>> made; // frame, type
    // 600 frames run far past the last letter at 185, which shows that the emitter stays alive
    // without asking for anything more.
    for (int frame = 1; frame <= 600; frame++) {
        const size_t before = requests.all.size();
        fx.move();
        // Every request of the frame is noted, so two in one frame would show up as two entries.
        for (size_t i = before; i < requests.all.size(); i++) made.emplace_back(frame, requests.all[i].type);
    }
    // Renewed at frame 111: its letters come 46 and 74 frames after.
    EXPECT_EQ(made, (std::vector<std::pair<int, int>>{
                        {16, SLEEP_BUBBLE}, {44, SLEEP_BUBBLE}, {157, SLEEP_Z}, {185, SLEEP_Z}}));
    const std::vector<EffectRequest>& all = requests.all;
    // The bubbles get 0 and then 1, which select the full sizes 0.005 and 0.0015 checked in the
    // bubble test below. Both letters get 1.
    EXPECT_EQ(all[0].param_a, 0);
    EXPECT_EQ(all[1].param_a, 1);
    EXPECT_EQ(all[2].param_a, 1);
    EXPECT_EQ(all[3].param_a, 1);
    for (const EffectRequest& r : all) {
        EXPECT_EQ(r.angle, 0x1000);
        EXPECT_EQ(r.argument, 0x66);
    }
    EXPECT_NE(fx.first(SLEEP_EMITTER), nullptr);
}

TEST(EffectSleepMarks, LetterStartsOnTheSideOfTheAngleSign) {
    EffectShell fx;
    fx.make(SLEEP_Z, {0.0f, 40.0f, 0.0f}, 1, 0);
    // An angle of 0 counts as positive, so -1 is the nearest value that starts the letter on the
    // other side.
    fx.make(SLEEP_Z, {0.0f, 40.0f, 0.0f}, 1, -1);
    const std::vector<effect_instance*> z = fx.live(SLEEP_Z);
    ASSERT_EQ(z.size(), 2u);
    EXPECT_NEAR(z[0]->pos.x, 5.0f, 1e-2f);
    EXPECT_NEAR(z[1]->pos.x, -5.0f, 1e-2f);
    EXPECT_NEAR(z[0]->pos.y, 50.0f, 1e-4f);
    EXPECT_NEAR(z[0]->pos.z, 13.0f, 1e-2f);
    EXPECT_EQ(z[0]->timer, 64);
    EXPECT_FLOAT_EQ(z[0]->offset.x, z[0]->pos.x) << "the last drawn position starts at its own";
    fx.move(40);
    // From frame 40 the base size is 0.003, pulsing 0.3 either way.
    const float s = 0.003f;
    EXPECT_NEAR(z[0]->scale.z, s, 1e-7f);
    // The phase is 40 x 2048 = 81920, one full turn of 65536 and a quarter more. The sine is 1
    // there, so x is 1.3 x 0.003 = 0.0039, while z above stays at the base size. Unlike the
    // bubble's, this size is set by the move, before any draw.
    EXPECT_NEAR(z[0]->scale.x, (std::sin(40 * 2048 * 6.2831855f / 65536.0f) * 0.3f + 1.0f) * s, 2e-6f);
    const EffectDrawWords d = fx.drawn();
    EXPECT_EQ(d.prims[0].w1, 0xFFFFFFFFu);
    EXPECT_EQ(d.last_list(), effect_mark_models.sleep_z.list);
    // The draw copies the position into the offset; z[1] has moved for 40 frames since it was
    // made, so the old value would not match.
    EXPECT_FLOAT_EQ(z[1]->offset.y, z[1]->pos.y) << "remembered for the next tilt";
}

TEST(EffectSleepMarks, BubbleGrowsToItsSizeInFourFrames) {
    ScriptedRandom random;
    EffectShell fx;
    fx.make(SLEEP_BUBBLE, {0.0f, 40.0f, 0.0f}, 1, 0, 0xFFFF, 0);
    fx.make(SLEEP_BUBBLE, {0.0f, 40.0f, 0.0f}, 1, 0, 0xFFFF, 1);
    const std::vector<effect_instance*> b = fx.live(SLEEP_BUBBLE);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(b[0]->pos.y, 47.0f, 1.5f);
    EXPECT_NEAR(b[0]->pos.z, 13.5f, 1.5f);
    EXPECT_EQ(b[0]->timer, 80);
    struct Case {
        float t;
        float size[2];
        uint8_t alpha;
    };
    // The size grows by t / 4 up to its full value: t = 2 gives half of 0.005. At t = 0.5 the part
    // is 0.125, and the first moment also has a stretch of 1.2 and a lower alpha of 200. The two
    // sizes belong to param_a 0 and 1.
    const Case cases[] = {{0.5f, {0.005f * 0.125f * 1.2f, 0.0015f * 0.125f * 1.2f}, 200},
                          {2.0f, {0.0025f, 0.00075f}, 255},
                          {4.0f, {0.005f, 0.0015f}, 255},
                          {60.0f, {0.005f, 0.0015f}, 255}};
    for (const Case& c : cases) {
        // Time runs as time left out of 80, so t frames after the start means 80 - t left.
        for (effect_instance* e : b) e->time_left = 80.0f - c.t;
        const EffectDrawWords d = fx.drawn();
        for (int i = 0; i < 2; i++) {
            EXPECT_NEAR(b[i]->scale.z, c.size[i], 1e-8f) << c.t << "/" << i;
            EXPECT_EQ(d.prims[i].w1, 0xFFFFFF00u | c.alpha) << c.t;
        }
        EXPECT_EQ(d.last_list(), effect_mark_models.sleep_bubble.list);
    }
}

} // namespace
