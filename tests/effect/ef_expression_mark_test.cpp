// Question, exclamation and side marks, the idea bulb and its glow, thought bubbles, anger puffs
// and music notes.
#include "support/game/effect_harness.h"

#include "effect/ef_mark_assets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orv::game_test;

// Drawing works out the scale from time_left, so the test sets the age by hand and draws instead
// of stepping. The mark lives 72 frames, which makes 72 - t the time left at frame t. It shoots up
// tall and thin, squashes flat and wide, then settles at its normal shape.
TEST(EffectExpressionMarks, PoppingMarksStretchOverTheirFirstTwelveFrames) {
    EffectShell fx;
    fx.make(QUESTION_MARK, {}, 1);
    effect_instance* e = fx.first(QUESTION_MARK);
    ASSERT_NE(e, nullptr);
    // (sx, sy) at frames 0-12, halfway between keys on odd frames.
    const float expected[13][2] = {{0.5f, 0.5f},  {0.5f, 0.85f}, {0.5f, 1.2f},  {0.5f, 1.6f}, {0.5f, 2.0f},
                                   {0.85f, 1.7f}, {1.2f, 1.4f},  {1.6f, 1.05f}, {2.0f, 0.7f}, {1.75f, 0.75f},
                                   {1.5f, 0.8f},  {1.25f, 0.9f}, {1.0f, 1.0f}};
    for (int t = 0; t <= 12; t++) {
        e->time_left = 72.0f - t;
        const EffectDrawWords d = fx.drawn();
        // The table holds multiples of the full size 0.008. Frame 4, for example, expects 0.5 x
        // 0.008 = 0.004 across and 2.0 x 0.008 = 0.016 up, while the depth keeps the plain 0.008.
        EXPECT_NEAR(e->scale.x, expected[t][0] * 0.008f, 1e-7f) << t;
        EXPECT_NEAR(e->scale.y, expected[t][1] * 0.008f, 1e-7f) << t;
        EXPECT_FLOAT_EQ(e->scale.z, 0.008f);
        ASSERT_EQ(d.prims.size(), 1u);
        EXPECT_EQ(d.prims[0].w0, 0xFA000080u);
        EXPECT_EQ(d.prims[0].w1, 0xFFFFFFFFu) << "opaque until frame 64";
    }
    e->time_left = 30.0f;
    fx.draw();
    EXPECT_FLOAT_EQ(e->scale.x, 0.008f) << "full size from frame 12 on";
    e->time_left = 4.0f; // frame 68: half way through the fade
    // The fade covers frames 64 to 72, so at frame 68 the alpha is 255 x 4/8 = 127.5, cut to 127.
    // That is the 0x7F in the low byte, and the colour bytes stay white.
    EXPECT_EQ(fx.drawn().prims[0].w1, 0xFFFFFF7Fu);
}

TEST(EffectExpressionMarks, MarksSitAboveTheHeadTurnedByTheFacing) {
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(QUESTION_MARK, {10.0f, 50.0f, 20.0f}, 1, 0);
    // Angles are 16-bit fractions of a turn, so 0x4000 is a quarter turn. It swings the 7-unit
    // forward shift from the z axis to the x axis, and the 15-unit lift stays the same.
    fx.make(QUESTION_MARK, {10.0f, 50.0f, 20.0f}, 1, 0x4000);
    fx.make(EXCLAMATION_MARK, {10.0f, 50.0f, 20.0f}, 1, 0);
    const std::vector<effect_instance*> q = fx.live(QUESTION_MARK);
    // The position checks rely on live() listing the mark made with angle 0 before the one made
    // with 0x4000.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[0]->pos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(q[0]->pos.y, 65.0f, 1e-4f);
    EXPECT_NEAR(q[0]->pos.z, 27.0f, 1e-4f) << "7 toward +z";
    EXPECT_NEAR(q[1]->pos.x, 17.0f, 1e-3f) << "7 toward +x";
    EXPECT_NEAR(q[1]->pos.z, 20.0f, 1e-3f);
    EXPECT_NEAR(fx.first(EXCLAMATION_MARK)->pos.z, 17.0f, 1e-4f) << "3 back";
    EXPECT_EQ(q[0]->timer, 72);
    // The exclamation sounds when made, the question mark at its first step, each once.
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(331,").size(), 1u);
    EXPECT_TRUE(fakes.log.starting("Vx_SourceSeStart(47,").empty());
    fx.move(5);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(47,").size(), 2u);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(331,").size(), 1u);
    // 5 + 66 = 71 steps leave both marks on their last frame, and the next step frees them.
    // Checking both sides of the boundary catches a lifetime that is one frame off either way.
    fx.move(66);
    EXPECT_EQ(fx.live(QUESTION_MARK).size(), 2u);
    fx.move(1);
    EXPECT_TRUE(fx.live(QUESTION_MARK).empty()) << "72 frames";
}

TEST(EffectExpressionMarks, SideMarkGoesAwayFromTheCameraDirection) {
    EffectShell fx;
    // The camera yaw is deliberately not zero, so that a mark which used its own angle without
    // subtracting the yaw would fail the cases below.
    fx.shell().camera().angles.y = 0x1234;
    struct Case {
        int16_t angle;
        int16_t side;
        float x;
    };
    // The side follows the sign of the angle minus the camera yaw, taken as a 16-bit number.
    // Differences 0 and 0x7FFF count as positive and give side 0 at x -16. Differences 0x8000 and
    // -1 are negative and give side 1 at x +16. The casts keep the wraparound that the sums need.
    const Case cases[] = {{0x1234, 0, -16.0f},
                          {static_cast<int16_t>(0x1234 + 0x7FFF), 0, -16.0f},
                          {static_cast<int16_t>(0x1234 + 0x8000), 1, 16.0f},
                          {static_cast<int16_t>(0x1234 - 1), 1, 16.0f}};
    for (const Case& c : cases) {
        fx.make(SIDE_MARK, {}, 1, c.angle);
        // No step runs inside the loop, so the earlier marks are still alive and the newest has to
        // be taken from the back of the list.
        const effect_instance* e = fx.live(SIDE_MARK).back();
        EXPECT_EQ(e->work[0], c.side) << c.angle;
        EXPECT_FLOAT_EQ(e->offset.x, c.x) << c.angle;
        EXPECT_FLOAT_EQ(e->offset.y, 12.0f);
        EXPECT_FLOAT_EQ(e->scale.x, 0.0067f);
        EXPECT_EQ(e->timer, 56);
    }
    // Faded from frame 24 to 56: half at frame 40.
    effect_instance* e = fx.live(SIDE_MARK).back();
    // The mark lives 56 frames, so 16 left is frame 40, where the alpha is 255 x 16/32 = 127.5,
    // cut to 127. The other marks are drawn too, which is why the checks read the last words.
    e->time_left = 16.0f;
    const EffectDrawWords d = fx.drawn();
    EXPECT_EQ(d.prims.back().w0, 0xFA000080u);
    EXPECT_EQ(d.prims.back().w1, 0xFFFFFF7Fu);
    EXPECT_EQ(d.envs.back().w1, 0x0000FFFFu);
    EXPECT_EQ(d.last_list(), effect_mark_models.side.list);
}

TEST(EffectExpressionMarks, IdeaBulbBringsItsGlowThatBrightensAndFades) {
    EffectShell fx;
    // Making the bulb also makes the glow, without a step in between. The last argument, 7, is
    // handed on to the glow, and both sit 24 above the given point.
    fx.make(IDEA_BULB, {0.0f, 40.0f, 0.0f}, 1, 0, 7);
    effect_instance* bulb = fx.first(IDEA_BULB);
    effect_instance* glow = fx.first(IDEA_GLOW);
    ASSERT_NE(bulb, nullptr);
    ASSERT_NE(glow, nullptr);
    EXPECT_FLOAT_EQ(bulb->pos.y, 64.0f);
    EXPECT_FLOAT_EQ(glow->pos.y, 64.0f);
    EXPECT_EQ(glow->argument, 7);
    EXPECT_EQ(glow->timer, 12);
    // Glow alpha by whole frame: 50 a frame for four frames, 255 at frame 4, then down to 0 at 12.
    const uint8_t alpha[13] = {0, 50, 100, 150, 255, 223, 191, 159, 127, 95, 63, 31, 0};
    // Each pass draws first and steps afterwards, so pass n sees the glow at age n. On the way
    // down the alpha is 255 x (12 - n) / 8, cut to a whole number: n = 5 gives 223. The twelfth
    // step frees the glow, so the table's final 0 is not reached.
    for (int n = 0; n <= 11; n++) {
        const EffectDrawWords d = fx.drawn();
        // The glow's slot comes first.
        EXPECT_EQ(d.prims[0].w1 & 0xFF, alpha[n]) << n;
        EXPECT_EQ(d.prims[0].w0, 0xFA0000FFu);
        EXPECT_NEAR(glow->scale.x, 0.014f + 0.0035f * n / 12.0f, 1e-7f) << n;
        fx.move();
    }
    EXPECT_EQ(fx.first(IDEA_GLOW), nullptr) << "12 frames";
}

TEST(EffectExpressionMarks, IdeaBulbFlashesWhiteThenGlowsYellow) {
    EffectShell fx;
    fx.make(IDEA_BULB, {}, 1);
    effect_instance* bulb = fx.first(IDEA_BULB);
    struct Case {
        float t;
        uint32_t prim, env;
    };
    // The colours run between keys at frames 0, 2 and 4. Frame 1 is halfway: prim red goes from 0
    // to 255 and gives 0x7F, and green from 100 to 255 gives 177, 0xB1. At frame 68 the prim alpha
    // alone has halved, and the env colour holds.
    const Case cases[] = {{0.0f, 0x006464FFu, 0x000000FFu},
                          {1.0f, 0x7FB1B1FFu, 0x7F7F00FFu},
                          {2.0f, 0xFFFFFFFFu, 0xFFFF00FFu},
                          {4.0f, 0xFFFF64FFu, 0x643200FFu},
                          {68.0f, 0xFFFF647Fu, 0x643200FFu}};
    for (const Case& c : cases) {
        bulb->time_left = 72.0f - c.t;
        const EffectDrawWords d = fx.drawn();
        // The glow is still alive and draws before the bulb, so the bulb's words are the last
        // ones.
        EXPECT_EQ(d.prims.back().w1, c.prim) << c.t;
        EXPECT_EQ(d.envs.back().w1, c.env) << c.t;
        EXPECT_EQ(d.last_list(), effect_mark_models.idea_bulb.list);
    }
}

TEST(EffectExpressionMarks, ThoughtBubbleLivesUntilKilledThenFadesInSevenFrames) {
    FakeNeighbours fakes;
    EffectShell fx;
    // The argument 0x1001 is the key by which the kill further down finds this bubble.
    fx.make(THOUGHT_BUBBLE, {0.0f, 30.0f, 0.0f}, 1, 0, 0x1001);
    effect_instance* e = fx.first(THOUGHT_BUBBLE);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->pos.y, 51.0f);
    // Grows in over 7 frames.
    fx.draw();
    EXPECT_FLOAT_EQ(e->scale.x, 0.0f);
    fx.move(7);
    fx.draw();
    EXPECT_FLOAT_EQ(e->scale.x, 0.008f);
    EXPECT_FLOAT_EQ(e->scale.z, 1.0f);
    // With the 7 steps before it this makes 607, which is also the number of sound calls expected
    // below.
    fx.move(600);
    ASSERT_EQ(fx.first(THOUGHT_BUBBLE), e) << "renewed, never ends by itself";
    EXPECT_EQ(e->state, kEffectRenewed);
    EXPECT_EQ(e->work[4], 255);
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(88,").size(), 607u) << "its sound each step";
    // The kill does not free the bubble. It marks it as ending and sets the timer to 7, and the
    // steps that follow run the fade.
    fx.service()->kill(THOUGHT_BUBBLE, 0x1001);
    EXPECT_EQ(e->timer, 7);
    EXPECT_EQ(e->state, kEffectEnding);
    fx.move(4);
    // Four steps bring the timer from 7 to 3, and 255 x 3/6 = 127.5 is cut to 127.
    EXPECT_EQ(e->work[4], 127) << "fading: 3 of 6 frames";
    fx.service()->renew_timer(e, 20);
    EXPECT_EQ(e->timer, 3) << "an ending bubble is not renewed";
    // The timer goes from 3 to 1 here and the bubble is still there; one more step frees it. Had
    // the renewal to 20 been accepted, it would have lived on.
    fx.move(2);
    ASSERT_EQ(fx.first(THOUGHT_BUBBLE), e);
    fx.move(1);
    EXPECT_EQ(fx.first(THOUGHT_BUBBLE), nullptr);
    EXPECT_EQ(fakes.log.starting("Vx_SourceLevelStart(88,").size(), 607u) << "silent while ending";
}

TEST(EffectExpressionMarks, ThoughtBubbleDrawsBothBubbles) {
    EffectShell fx;
    fx.make(THOUGHT_BUBBLE, {}, 1);
    fx.move(3);
    const EffectDrawWords d = fx.drawn();
    ASSERT_GE(d.calls.size(), 2u);
    EXPECT_EQ(d.calls[d.calls.size() - 2].ptr, reinterpret_cast<uintptr_t>(effect_mark_models.think_large.list));
    EXPECT_EQ(d.last_list(), effect_mark_models.think_small.list);
    // Each bubble has a matrix of its own. The large one is drawn first and the small one after
    // it.
    EXPECT_EQ(d.matrices.size(), 2u);
    EXPECT_EQ(d.prims.back().w1, 0xFFFFFFFFu);
}

TEST(EffectExpressionMarks, AngerPuffRisesAndTurnsFromRedToWhite) {
    ScriptedRandom random;
    // The first draw picks the spot and the second the tilt, where 0.5 is the middle of its range.
    // Both must be queued before the puff is made, since making it uses them up.
    random.queue({0.0f, 0.5f}); // spot (3, 0, 4); no tilt
    FakeNeighbours fakes;
    EffectShell fx;
    fx.make(ANGER_PUFF, {0.0f, 50.0f, 0.0f}, 1, 0);
    effect_instance* e = fx.first(ANGER_PUFF);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->pos.x, 3.0f);
    EXPECT_FLOAT_EQ(e->pos.y, 73.0f);
    EXPECT_FLOAT_EQ(e->pos.z, 9.0f) << "spot 4 + 5 ahead";
    EXPECT_EQ(e->work[0], 0);
    EXPECT_FLOAT_EQ(e->offset.z, -6.0f);
    EXPECT_EQ(fakes.log.starting("Vx_SourceSeStart(318,").size(), 1u);
    fx.move(10);
    // Ten steps have run, but only three of them lift the puff, so the rise stops at 3 x 3 = 9.
    EXPECT_FLOAT_EQ(e->offset.y, 9.0f) << "3 a frame while under 4 frames old";
    // The puff lives 26 frames, so 20 left is frame 6. The env green and blue are then 255 x 6/8 =
    // 191.25, cut to 191, 0xBF.
    e->time_left = 20.0f; // frame 6: textures 0 and 1 half blended
    EffectDrawWords d = fx.drawn();
    EXPECT_EQ(d.segment8, &ef_pun01_0_int_i4);
    EXPECT_EQ(d.segment9, &ef_pun01_1_int_i4);
    EXPECT_EQ(d.prims.back().w0, 0xFA00007Fu);
    EXPECT_EQ(d.prims.back().w1, 0xFFF1F1FFu) << "g = 200 + 55 x 6/8";
    EXPECT_EQ(d.envs.back().w1, 0xFFBFBFFFu);
    // The height is 1.7 x 0.0085 here and 3.4 x 0.0085 at the frame 4 peak, so it has fallen back
    // to half the peak. The width stays at 0.0085.
    EXPECT_NEAR(e->scale.y, 0.01445f, 1e-7f);
    EXPECT_FLOAT_EQ(e->scale.x, 0.0085f);
    e->time_left = 22.0f; // frame 4: at the peak of its stretch
    fx.draw();
    EXPECT_NEAR(e->scale.y, 0.0289f, 1e-7f);
    EXPECT_EQ(fx.drawn().last_list(), effect_mark_models.puff.list);
}

TEST(EffectExpressionMarks, MusicNoteColoursAndThrob) {
    const uint32_t colours[5][2] = {{0xFFFF0000u, 0x643200FFu},
                                    {0xFF96FF00u, 0x960096FFu},
                                    {0x00FF0000u, 0x004600FFu},
                                    {0x6478FF00u, 0x0000C8FFu},
                                    {0xFF643200u, 0x960000FFu}};
    for (int colour = 0; colour < 5; colour++) {
        ScriptedRandom random;
        // Shape 1, the colour, then the upward direction's two spreads at their middle.
        random.queue({0.5f, (colour + 0.5f) / 5.0f, 0.5f, 0.5f, 0.5f});
        EffectShell fx;
        fx.make(MUSIC_NOTE, {}, 1, 0);
        effect_instance* e = fx.first(MUSIC_NOTE);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->work[0], 1);
        EXPECT_EQ(e->work[3], colour);
        e->time_left = 6.0f; // frame 66: half faded
        const EffectDrawWords d = fx.drawn();
        // The table leaves the alpha byte zero so that the half faded 0x7F can be put in with an
        // OR. The env colour does not fade.
        EXPECT_EQ(d.prims.back().w1, colours[colour][0] | 0x7F) << colour;
        EXPECT_EQ(d.envs.back().w1, colours[colour][1]) << colour;
        EXPECT_EQ(d.last_list(), effect_mark_models.note[1].list);
    }
    ScriptedRandom random;
    random.queue({0.0f, 0.0f, 0.5f, 0.5f, 0.5f});
    EffectShell fx;
    fx.make(MUSIC_NOTE, {0.0f, 30.0f, 0.0f}, 1, 0);
    effect_instance* e = fx.first(MUSIC_NOTE);
    EXPECT_NEAR(e->velocity.y, 0.435f, 1e-5f);
    EXPECT_NEAR(e->pos.y, 36.0f, 1e-5f);
    EXPECT_NEAR(e->pos.z, 13.0f, 1e-5f);
    // Throb: x and y in opposite phase, wide at the start, narrower by frame 30.
    struct Case {
        float t;
        int16_t phase;
        float x, y;
    };
    // Both factors swing around 0.7 with the sine of the phase. At frame 0 the swing is 0.65, so
    // phase 0x4000 gives 1.35 and 0.05, and the opposite phase swaps them. At frame 30 the swing
    // is 0.15, giving 0.85 and 0.55, and the base size has grown from 0.00156 to 0.0078.
    const Case cases[] = {{0.0f, 0x4000, 1.35f * 0.00156f, 0.05f * 0.00156f},
                          {0.0f, -0x4000, 0.05f * 0.00156f, 1.35f * 0.00156f},
                          {0.0f, 0, 0.7f * 0.00156f, 0.7f * 0.00156f},
                          {30.0f, 0x4000, 0.85f * 0.0078f, 0.55f * 0.0078f}};
    for (const Case& c : cases) {
        e->time_left = 72.0f - c.t;
        e->work[2] = c.phase;
        fx.draw();
        EXPECT_NEAR(e->scale.x, c.x, 2e-6f) << c.t << "/" << c.phase;
        EXPECT_NEAR(e->scale.y, c.y, 2e-6f) << c.t << "/" << c.phase;
    }
}

TEST(EffectExpressionMarks, NotePopShootsANoteAndEndsAtOnce) {
    EffectShell fx;
    fx.make(MUSIC_NOTE_POP, {}, 1, 0, 0x22);
    const effect_instance* note = fx.first(MUSIC_NOTE);
    ASSERT_NE(note, nullptr);
    // The pop passes its own argument on to the note and marks it with param_a 2. The note has no
    // upward acceleration, unlike one that floats up by itself would need to be told apart from.
    EXPECT_EQ(note->param_a, 2);
    EXPECT_EQ(note->argument, 0x22);
    EXPECT_FLOAT_EQ(note->accel.y, 0.0f) << "shot out, slowing";
    // The pop has done its work when made but stays in its slot until the first step, which frees
    // it and leaves the note alone.
    ASSERT_NE(fx.first(MUSIC_NOTE_POP), nullptr);
    fx.move();
    EXPECT_EQ(fx.first(MUSIC_NOTE_POP), nullptr);
    EXPECT_NE(fx.first(MUSIC_NOTE), nullptr);
}

} // namespace
