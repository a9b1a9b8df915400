// Keyframe animation over synthetic skeletons and animations: the frame control, key tracks,
// the play step with morphing, additive and split play, root motion, and the joint draw.
#include "support/game/game_harness.h"

#include "game/keyframe.h"
#include "static/gamemath/matrix.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace orv::game_test;

// Drives the animation code on small hand-built data whose results can be worked out on paper. The
// pieces come first: stepping a frame, asking whether one was passed, reading a key track,
// converting units to angles. Later tests join them in play, split play, root motion and the draw.
// The play tests share Synthetic, whose constructor ties an anime to its own skeleton and tables,
// and set an animation before they play. Tests that step frames create a StateShell first, since
// its frame factor scales the step; the draw test uses a PlayShell and reads back the graph lists.
class KeyframeTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test and calls SetUp after its members exist, so
    // the reset runs with fakes_ already constructed.
    void SetUp() override { reset_game_core(); }
    FakeNeighbours fakes_;
};

// Runs the constructor before the set call, as the play code's users must. Direction is not an
// argument of its own: a start above the end plays backward even with a positive speed. Mode 1
// repeats and mode 0 stops at the end.
FrameControl frames_of(float start, float end, float count, float current, float speed, int32_t mode) {
    FrameControl fc;
    keyframe_frame_ct(&fc);
    keyframe_frame_set(&fc, start, end, count, current, speed, mode);
    return fc;
}

TEST_F(KeyframeTest, RepeatWrapsAtTheEndWithItsOvershoot) {
    StateShell shell(1.0);
    // Half a frame per step at factor 1, so 18 steps cover the 9 frames from 1 to 10. Landing on
    // the end still answers 0 in this mode; only crossing it answers 2.
    FrameControl fc = frames_of(1, 10, 10, 1, 0.5f, 1);
    // 1 -> 1.5 -> ... -> 10.0: the last frame is shown.
    for (int i = 1; i <= 18; ++i) {
        EXPECT_EQ(keyframe_frame_step(&fc), 0);
        EXPECT_FLOAT_EQ(fc.current, 1.0f + 0.5f * static_cast<float>(i));
    }
    // The step from 10.0 crosses the end: it wraps to the start plus the overshoot.
    EXPECT_EQ(keyframe_frame_step(&fc), 2);
    EXPECT_FLOAT_EQ(fc.current, 1.5f);
    // The previous frame stays at the place before the step, not at the wrapped start. The passed
    // test depends on this to see that the range crossed the end.
    EXPECT_FLOAT_EQ(fc.previous, 10.0f);
    EXPECT_EQ(keyframe_frame_step(&fc), 0);
    EXPECT_FLOAT_EQ(fc.current, 2.0f);
    // A loop over part of the frames (1-5 of 10) leaves its start without a wrap and shows 5.
    FrameControl part = frames_of(1, 5, 10, 1, 1.0f, 1);
    for (float want : {2.0f, 3.0f, 4.0f, 5.0f}) {
        EXPECT_EQ(keyframe_frame_step(&part), 0);
        EXPECT_FLOAT_EQ(part.current, want);
    }
    // 5 + 1 = 6 is 1 past the end, so the frame becomes 1 + 1 = 2; frame 1 itself is not shown
    // again.
    EXPECT_EQ(keyframe_frame_step(&part), 2);
    EXPECT_FLOAT_EQ(part.current, 2.0f);
    // Backward from its start (10 down to 1) likewise shows 1 before it wraps.
    FrameControl down = frames_of(10, 1, 10, 2, 1.0f, 1);
    EXPECT_EQ(keyframe_frame_step(&down), 0);
    EXPECT_FLOAT_EQ(down.current, 1.0f);
    // 1 - 1 = 0 lies 1 beyond the end, and the overshoot is taken off the start: 10 - 1 = 9.
    EXPECT_EQ(keyframe_frame_step(&down), 2);
    EXPECT_FLOAT_EQ(down.current, 9.0f);
    // At F = 1.5 a step is 0.75: 9.5 + 0.75 passes the end by 0.25.
    shell.set_frame_factor(1.5);
    fc.current = 9.5f;
    EXPECT_EQ(keyframe_frame_step(&fc), 2);
    EXPECT_FLOAT_EQ(fc.current, 1.25f);
    // Backward play wraps from the start to the end.
    shell.set_frame_factor(1.0);
    FrameControl back = frames_of(10, 1, 10, 1.25f, 0.5f, 1);
    // 1.25 - 0.5 = 0.75 is 0.25 beyond the end at 1, giving 10 - 0.25 = 9.75.
    EXPECT_EQ(keyframe_frame_step(&back), 2);
    EXPECT_FLOAT_EQ(back.current, 9.75f);
}

TEST_F(KeyframeTest, StopModeHoldsTheEnd) {
    StateShell shell(1.0);
    FrameControl fc = frames_of(1, 10, 10, 8.5f, 0.5f, 0);
    EXPECT_EQ(keyframe_frame_step(&fc), 0);
    EXPECT_EQ(keyframe_frame_step(&fc), 0);
    EXPECT_FLOAT_EQ(fc.current, 9.5f);
    // 9.5 + 0.5 lands on 10 and already answers 1, unlike repeat mode, where landing there answers
    // 0. Further steps keep answering 1 and leave the frame where it is.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(keyframe_frame_step(&fc), 1);
        EXPECT_FLOAT_EQ(fc.current, 10.0f);
    }
    // An end below 1 means the frame count.
    FrameControl whole = frames_of(1, 0, 12, 1, 0.5f, 0);
    EXPECT_FLOAT_EQ(whole.end, 12.0f);
}

TEST_F(KeyframeTest, FramePassed) {
    struct Case {
        float start, end, speed, previous, current, frame;
        int32_t passed;
    };
    // A frame counts when the step arrives at it, not when the step leaves it, so neighbouring
    // steps cannot both report the same frame. Across a wrap the range has two pieces, from the
    // previous frame to one end and from the other end to the current frame; both ends count and
    // 5, in the gap, does not.
    const Case cases[] = {
        {1, 10, 0.5f, 1.5f, 2.0f, 2, 1},  // reached exactly
        {1, 10, 0.5f, 2.0f, 2.5f, 2, 0},  // the step after
        {1, 10, 0.5f, 1.0f, 1.5f, 2, 0},  // the step before
        {1, 10, 1.5f, 9.8f, 1.3f, 10, 1}, // across the wrap
        {1, 10, 1.5f, 9.8f, 1.3f, 1, 1},
        {1, 10, 1.5f, 9.8f, 1.3f, 5, 0},
        {10, 1, 0.5f, 5.0f, 4.5f, 4.5f, 1}, // backward
        {10, 1, 0.5f, 5.0f, 4.5f, 5, 0},
        // A negative speed across the wrap.
        {1, 10, -1.5f, 1.2f, 9.7f, 10, 1},
        {1, 10, -1.5f, 1.2f, 9.7f, 1, 1},
        {1, 10, -1.5f, 1.2f, 9.7f, 5, 0},
    };
    for (const Case& c : cases) {
        FrameControl fc = frames_of(c.start, c.end, 10, c.current, c.speed, 1);
        // Set by hand after the control is built, so each row tests one pair of frames without
        // taking a step.
        fc.previous = c.previous;
        EXPECT_EQ(keyframe_frame_passed(&fc, c.frame), c.passed) << c.previous << "->" << c.current << " " << c.frame;
    }
    // The step itself: frame 2 is passed on exactly one of 1.5 -> 2.0 -> 2.5.
    StateShell shell(1.0);
    FrameControl fc = frames_of(1, 10, 10, 1.0f, 0.5f, 1);
    int hits = 0;
    // The frames are 1.5, 2.0, 2.5 and 3.0. Asking once after each step is what makes the count
    // meaningful, as the answer concerns the latest step only.
    for (int i = 0; i < 4; ++i) {
        keyframe_frame_step(&fc);
        hits += keyframe_frame_passed(&fc, 2.0f);
    }
    EXPECT_EQ(hits, 1);
}

TEST_F(KeyframeTest, KeyTracks) {
    // Each key is a frame, a value and a slope. The tracks lie end to end in one array, and a case
    // picks its track by first index and key count.
    const AnimKey keys[] = {
        {4, 70, 0},                           // one key
        {1, 0, 0},  {11, 100, 0},             // flat ends
        {1, 0, 60}, {11, 100, 0},             // a slope at the start
        {3, 10, 0}, {3, 20, 0},               // equal key frames
        {1, 0, 0},  {5, 40, 0},   {9, 40, 0}, // three keys
    };
    struct Case {
        int32_t first, count;
        float frame;
        int32_t value;
    };
    // Frames outside a track take the nearest end's value. With keys 1 and 11, frame 6 is t = 0.5
    // and gives half of 100. Two keys on the same frame have no span to divide by: up to frame 3
    // the first key's 10 holds, after it the second's 20. In the sloped row the added 0.5 matters,
    // since 24.54 would otherwise be cut to 24.
    const Case cases[] = {
        {0, 1, -5, 70},
        {0, 1, 4, 70},
        {0, 1, 100, 70},
        {1, 2, 0, 0},
        {1, 2, 6, 50},
        {1, 2, 12, 100},
        // t = 0.3: h = 0.216, (t^3 - 2t^2 + t) * 60 * 10/30 = 2.94: 21.6 + 2.94 + 0.5 = 25.04.
        {3, 2, 4, 25},
        {5, 2, 3, 10},
        {5, 2, 2, 10},
        {5, 2, 4, 20},
        {7, 3, 3, 20},
        {7, 3, 7, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyframe_key_value(c.first, c.count, keys, c.frame), c.value) << c.first << " @" << c.frame;
    // With flat ends the curve from 0 to 1 is 3t^2 - 2t^3, at the middle 0.75 - 0.25 = 0.5.
    EXPECT_FLOAT_EQ(keyframe_hermite(0.5f, 1, 0, 1, 0, 0), 0.5f);
}

TEST_F(KeyframeTest, TenthsOfADegreeToAngles) {
    struct Case {
        int32_t tenths;
        int16_t angle;
    };
    // A full turn is 3600 tenths or 65536 angle units, so 900 gives 16384 = 0x4000. The result
    // wraps to 16 bits: 3600 becomes 0, 4500 equals 900, and 1800 is the most negative value.
    const Case cases[] = {{3600, 0},       {900, 0x4000},  {1800, static_cast<int16_t>(0x8000)},
                          {-900, -0x4000}, {4500, 0x4000}, {450, 0x2000},
                          {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(keyframe_tenths_to_angle(c.tenths), c.angle) << c.tenths;
}

// A two-joint skeleton: root translation x keyed, joint 0's x rotation keyed, joint 1's z keyed.
struct Synthetic {
    // The skeleton, the animation and the anime point into this object's own arrays, so a copy
    // would still refer to the original's data.
    SkeletonJoint joints[2] = {{nullptr, 1, 0, 0, 0, 0}, {nullptr, 0, 0, 0, 40, 0}};
    Skeleton skeleton{2, 0, joints};
    // One byte per joint marks the keyed values: 0x20 is the root's x translation, 0x04 an x
    // rotation and 0x01 a z rotation. Values without a bit come from the constants.
    uint8_t flags[2] = {0x20 | 0x04, 0x01};
    // Keys are stored in the order of the set flags: two for root x, two for joint 0's x, one for
    // joint 1's z. The counts below cut the array into these tracks, so flags, keys and counts
    // must change together.
    AnimKey keys[5] = {{1, 0, 0}, {11, 100, 0}, {1, 0, 0}, {11, 900, 0}, {1, 450, 0}};
    int16_t counts[3] = {2, 2, 1};
    // One entry for each value not keyed, in order: root y and z, joint 0's y and z, joint 1's x
    // and y. The root's are plain lengths, the rotations tenths of a degree.
    int16_t constants[6] = {5, -7, 1800, 0, 900, -900};
    KeyAnimation animation{flags, keys, counts, constants, 0, 11};
    // Entry 0 holds the root translation and entry i + 1 the rotation of joint i, so two joints
    // need three entries.
    RotAngles table[3]{};
    RotAngles morph[3]{};
    SkeletonAnime anime{};
    Synthetic() { keyframe_skeleton_ct(&anime, &skeleton, &animation, table, morph); }
};

TEST_F(KeyframeTest, PlayComputesThePoseThenSteps) {
    StateShell shell(1.0);
    Synthetic s;
    // Indexed by joint without an entry for the root, so additive[0] lands in table[1]. The
    // offsets are angle units, added after the tenths are converted.
    const RotAngles additive[2] = {{10, 0, 0}, {0, 0, -5}};
    keyframe_set_animation(&s.anime, &s.animation, additive, 6.0f, 0.5f, 0.0f, 1);
    EXPECT_EQ(keyframe_play(&s.anime), 0);
    // Frame 6 is halfway between keys 1 and 11, hence 50 of 100 here and 450 of 900 tenths for
    // joint 0.
    EXPECT_EQ(s.table[0].x, 50);
    EXPECT_EQ(s.table[0].y, 5);
    EXPECT_EQ(s.table[0].z, -7);
    EXPECT_EQ(s.table[1].x, 0x2000 + 10);                  // 45 degrees, plus the offset
    EXPECT_EQ(s.table[1].y, static_cast<int16_t>(0x8000)); // 180 degrees
    EXPECT_EQ(s.table[2].x, 0x4000);
    EXPECT_EQ(s.table[2].y, -0x4000);
    EXPECT_EQ(s.table[2].z, 0x2000 - 5);
    EXPECT_FLOAT_EQ(s.anime.frame.current, 6.5f);
    // Without a skeleton, or with more than 200 joints, nothing is computed.
    Synthetic big;
    // Only the count is raised; the arrays still hold two joints. The test relies on play turning
    // back before it touches any joint, leaving the table's marks and the frame as they were.
    big.skeleton.joint_count = 201;
    big.table[0] = {1, 2, 3};
    keyframe_set_animation(&big.anime, &big.animation, nullptr, 6.0f, 0.5f, 0.0f, 1);
    EXPECT_EQ(keyframe_play(&big.anime), 1);
    EXPECT_EQ(big.table[0].x, 1);
    EXPECT_EQ(big.table[1].x, 0);
    EXPECT_FLOAT_EQ(big.anime.frame.current, 6.0f);
    EXPECT_EQ(keyframe_play(nullptr), 1);
}

TEST_F(KeyframeTest, APositiveMorphHoldsTenCallsClosingATenthToAll) {
    StateShell shell(1.0);
    Synthetic s;
    // The morph of 5 falls by the step of 0.5 per call, which makes the ten calls.
    keyframe_set_animation_loop_morph(&s.anime, &s.animation, nullptr, 5.0f);
    double expected = 0; // joint 1's x rotation toward 0x4000
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(keyframe_play(&s.anime), 0) << k;
        EXPECT_FLOAT_EQ(s.anime.frame.current, 1.0f); // the frame stands still
        // Call k closes 1 / (10 - k) of what is left: 16384 / 10 gives 1638 first, and the tenth
        // call divides by 1 and arrives exactly. Cutting to whole units at each call is why the
        // checks allow a difference of 1.
        expected = std::trunc(expected + (16384 - expected) / (10 - k));
        EXPECT_NEAR(s.table[2].x, expected, 1.0) << k;
        // The target pose is kept apart in the morph table while the joint table moves toward it.
        EXPECT_EQ(s.morph[2].x, 0x4000);
    }
    EXPECT_EQ(s.table[2].x, 0x4000);
    EXPECT_EQ(s.table[0].y, 5);
    EXPECT_FLOAT_EQ(s.anime.morph, 0.0f);
    EXPECT_EQ(keyframe_play(&s.anime), 0);
    EXPECT_FLOAT_EQ(s.anime.frame.current, 1.5f); // playing again

    // A negative morph moves the pose while the frame advances.
    Synthetic n;
    keyframe_set_animation_loop_morph(&n.anime, &n.animation, nullptr, -2.0f);
    EXPECT_EQ(keyframe_play(&n.anime), 0);
    EXPECT_FLOAT_EQ(n.anime.frame.current, 1.5f);
    // The step of 0.5 is a quarter of the morph's size 2, so the first call covers a quarter of
    // the way.
    EXPECT_EQ(n.table[2].x, 0x4000 / 4);
    EXPECT_FLOAT_EQ(n.anime.morph, -1.5f);
}

TEST_F(KeyframeTest, MorphAnglesTakeTheShortWay) {
    struct Case {
        int16_t from, to;
        float t;
        int16_t result;
    };
    // From 0x7000 to -0x7000 the plain difference is -0xE000, but through the half turn it is only
    // +0x2000; half of that reaches 0x8000. The reverse row meets at the same angle from the other
    // side.
    const Case cases[] = {
        {0, 1000, 0.5f, 500},
        {static_cast<int16_t>(0x7000), static_cast<int16_t>(-0x7000), 0.5f, static_cast<int16_t>(0x8000)},
        {static_cast<int16_t>(-0x7000), static_cast<int16_t>(0x7000), 0.5f, static_cast<int16_t>(0x8000)},
        {100, -100, 0.25f, 50},
    };
    for (const Case& c : cases) {
        int16_t v = c.from;
        keyframe_morph_angle(&v, c.to, c.t);
        EXPECT_EQ(v, c.result) << c.from << "->" << c.to;
    }
}

TEST_F(KeyframeTest, SplitPlayTakesEachValueFromItsChannel) {
    StateShell shell(1.0);
    Synthetic a, b;
    // These values differ from a's, so each result below shows which animation it came from.
    b.constants[0] = 99;   // root y
    b.constants[4] = 450;  // joint 1 x
    b.keys[4].value = 900; // joint 1 z
    keyframe_set_animation(&a.anime, &a.animation, nullptr, 6.0f, 0.5f, 0.0f, 1);
    keyframe_set_animation(&b.anime, &b.animation, nullptr, 1.0f, 1.0f, 0.0f, 1);
    // One entry for the root translation, then one per joint: 0 takes a's value, 1 takes b's. The
    // result goes into a's table, and both frames advance.
    const uint8_t selection[3] = {1, 0, 1};
    EXPECT_EQ(keyframe_play_split(&a.anime, &b.anime, selection), 0);
    EXPECT_EQ(a.table[0].x, 0); // b's root at its frame 1
    EXPECT_EQ(a.table[0].y, 99);
    EXPECT_EQ(a.table[1].x, 0x2000); // a's joint 0 at frame 6
    EXPECT_EQ(a.table[2].x, 0x2000); // b's joint 1
    EXPECT_EQ(a.table[2].z, 0x4000);
    EXPECT_FLOAT_EQ(a.anime.frame.current, 6.5f);
    EXPECT_FLOAT_EQ(b.anime.frame.current, 2.0f);
    EXPECT_EQ(keyframe_play_split(&a.anime, &b.anime, nullptr), 0);
}

TEST_F(KeyframeTest, RootMotionMovesTheActorByTheRootTranslation) {
    StateShell shell(1.0);
    Synthetic s;
    s.table[0] = {30, 12, -20};
    // Gives the root a base of 10, 2, 0. Against the table's 30, 12, -20 the move is 20, 10, -20,
    // which takes the actor from 100, 0, 100 to 120, 10, 80.
    keyframe_root_set(&s.anime, 10, 2, 0, 0, 0, 0);
    const Vec3f start{100, 0, 100}, scale{1, 1, 1};
    keyframe_root_move_init(&start, nullptr, 0, 0, 0.0f, &s.anime, kRootMoveXZ | kRootMoveY);
    Vec3f pos = start;
    keyframe_root_move_update(&pos, nullptr, &scale, 0, &s.anime);
    EXPECT_FLOAT_EQ(pos.x, 120.0f);
    EXPECT_FLOAT_EQ(pos.y, 10.0f);
    EXPECT_FLOAT_EQ(pos.z, 80.0f);
    // Turned a quarter: the root's x runs along -z, its z along +x.
    Vec3f out{0, 0, 0};
    const Vec3f base{100, 0, 100}, twice{2, 1, 2};
    // The whole root counts here, not its distance from the base: scaled by 2 it is 60 along x and
    // -40 along z. After the quarter turn z loses 60 and x loses 40. Only the XZ flag is given, so
    // the root's height of 12 does not show in y.
    keyframe_root_world_position(&out, &base, 0, 0, 0, 0x4000, &twice, &s.anime, kRootMoveXZ);
    EXPECT_NEAR(out.x, 100 - 40, 1e-3);
    EXPECT_NEAR(out.z, 100 - 60, 1e-3);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    // Puts the base 10, 2 back in the table in place of the animated 30, 12, and clears the flags.
    keyframe_root_apply(&s.anime);
    EXPECT_EQ(s.table[0].x, 10);
    EXPECT_EQ(s.table[0].y, 2);
    EXPECT_EQ(s.anime.root_flags, 0u);
}

// The draw: joint 1 is hidden by its before-callback in the first case.
const GfxCommand kList0[1] = {{kGfxEndList, 0, 0}}, kList1[1] = {{kGfxEndList, 0, 0}},
                 kList2[1] = {{kGfxEndList, 0, 0}};

// An answer of 0 leaves the joint out: it gets neither a matrix slot nor a list command, though
// its child is still drawn.
int32_t hide_joint_1(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void*, RotAngles*,
                     Vec3f*) {
    return joint != 1;
}
// Clears the list through the pointer yet answers 1, so the joint still takes a slot and its
// offset reaches the child.
int32_t clear_list_1(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void*, RotAngles*,
                     Vec3f*) {
    if (joint == 1) *list = nullptr;
    return 1;
}
int g_after_calls = 0;
int32_t count_after(PlayState*, SkeletonAnime*, int32_t, const GfxCommand**, uint8_t*, void*, RotAngles*, Vec3f*) {
    return ++g_after_calls;
}

// Copies from the list's start up to its cursor, which stands one past the last command written.
std::vector<GfxCommand> written(GraphList l) {
    GraphContext* g = graph_context();
    std::vector<GfxCommand> out;
    for (const GfxCommand* c = g->list_start[l]; c < gfx_list_cursor(graph_list(g, l)); ++c) out.push_back(*c);
    return out;
}

Vec3f translation_of(const Q64Mtx& m) {
    Matrix4f f;
    mtx_fixed_to_float(&m, &f);
    return {f.m[3][0], f.m[3][1], f.m[3][2]};
}

TEST_F(KeyframeTest, JointDrawWritesAMatrixAndACallPerDrawnJoint) {
    struct Case {
        KeyframeJointCallback before;
        int slots;
        std::vector<uint32_t> opaque, translucent;
        Vec3f last; // the last slot's translation
    };
    const Case cases[] = {
        // Hidden joint 1: its child sits on the root's matrix.
        {hide_joint_1,
         2,
         {kGfxSegment13, kGfxLoadModelMatrix, kGfxCallList},
         {kGfxSegment13, kGfxLoadModelMatrix, kGfxCallList},
         {10, 70, 30}},
        // A cleared list keeps the joint's matrix, loaded in the opaque list without a call.
        {clear_list_1,
         3,
         {kGfxSegment13, kGfxLoadModelMatrix, kGfxCallList, kGfxLoadModelMatrix},
         {kGfxSegment13, kGfxLoadModelMatrix, kGfxCallList},
         {110, 70, 30}},
        {nullptr,
         3,
         {kGfxSegment13, kGfxLoadModelMatrix, kGfxCallList, kGfxLoadModelMatrix, kGfxCallList},
         {kGfxSegment13, kGfxLoadModelMatrix, kGfxCallList},
         {110, 70, 30}},
    };
    for (const Case& c : cases) {
        PlayShell shell;
        Matrix4f identity;
        mtxf_identity(&identity);
        mtxstk_load(&identity);
        // A chain of three: the second field is the number of children, the third sends a joint to
        // the translucent list, and the rest is its offset. Rotations are zero, so offsets simply
        // add to the root's 10, 20, 30: joint 2 ends at 110, 70, 30, or at 10, 70, 30 without
        // joint 1.
        const SkeletonJoint joints[3] = {{kList0, 1, 0, 0, 0, 0}, {kList1, 1, 0, 100, 0, 0}, {kList2, 0, 1, 0, 50, 0}};
        const Skeleton skeleton{3, 0, joints};
        RotAngles table[4] = {{10, 20, 30}, {}, {}, {}};
        SkeletonAnime anime;
        keyframe_skeleton_ct(&anime, &skeleton, nullptr, table, nullptr);
        // One slot more than there are joints, so the check after the last used slot has zeroed
        // memory to look at in each case.
        Q64Mtx slots[4]{};
        g_after_calls = 0;
        keyframe_draw_skeleton(shell.play(), &anime, slots, c.before, count_after, nullptr);
        // The after-callback runs for all three joints, the hidden one included.
        EXPECT_EQ(g_after_calls, 3);
        const auto opaque = written(kListOpaque), translucent = written(kListTranslucent);
        ASSERT_EQ(opaque.size(), c.opaque.size());
        ASSERT_EQ(translucent.size(), c.translucent.size());
        for (size_t i = 0; i < opaque.size(); ++i) EXPECT_EQ(opaque[i].w0, c.opaque[i]);
        for (size_t i = 0; i < translucent.size(); ++i) EXPECT_EQ(translucent[i].w0, c.translucent[i]);
        EXPECT_EQ(opaque[0].ptr, reinterpret_cast<uintptr_t>(slots));
        EXPECT_EQ(opaque[2].ptr, reinterpret_cast<uintptr_t>(kList0));
        // Joint 2 is drawn last, so its matrix is in the last used slot: index 1 when joint 1 is
        // hidden, otherwise 2.
        EXPECT_EQ(translucent[1].ptr, reinterpret_cast<uintptr_t>(&slots[c.slots - 1]));
        EXPECT_EQ(translucent[2].ptr, reinterpret_cast<uintptr_t>(kList2));
        const Vec3f root = translation_of(slots[0]);
        EXPECT_FLOAT_EQ(root.x, 10.0f);
        EXPECT_FLOAT_EQ(root.z, 30.0f);
        const Vec3f last = translation_of(slots[c.slots - 1]);
        EXPECT_FLOAT_EQ(last.x, c.last.x);
        EXPECT_FLOAT_EQ(last.y, c.last.y);
        EXPECT_FLOAT_EQ(last.z, c.last.z);
        Q64Mtx unused{};
        EXPECT_EQ(std::memcmp(&slots[c.slots], &unused, sizeof unused), 0); // one slot per drawn joint
    }
}

} // namespace
