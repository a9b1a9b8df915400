// The player's animation pair and its steps, the movement procedures on a scripted stick over a
// built field, and the collision tests of the block edges and the ground ahead.
#include "support/game/game_harness.h"

#include "actor/control/ac_handover.h"

#include "game/m_demo.h"
#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_player.h"
#include "game/m_player_neighbours.h"
#include "game/m_player_anime.h"
#include "game/m_player_bg.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/play.h"
#include "port/core/globals.h"
#include "static/gamemath/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace orv::game_test;

// Prepares a player for calls to single animation and movement procedures, without
// shell->construct(). SetUp does by hand what these need: both halves of the animation pair get
// the skeleton of anims, and the service table is filled. The tests then write speeds, frames,
// flags or the bytes of action_work, call one step and read the record back. PlayerMovement adds a
// collision field and a stick to the same base.
class PlayerMotion : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerShell::fresh_player_town();
        shell = std::make_unique<PlayerShell>(fakes);
        p = shell->player();
        play = shell->play();
        keyframe_skeleton_ct(&p->anime_main, &anims.skeleton, nullptr, p->joint_table, p->morph_table);
        keyframe_skeleton_ct(&p->anime_part, &anims.skeleton, nullptr, p->joint_table, p->morph_table);
        // With -1 no animation is remembered, so the first pair a test sets counts as new and
        // starts from its given frame.
        p->anime_main_index = p->anime_part_index = p->joint_split_kind = -1;
        m_player_fill_service_table(&p->service_table);
    }
    void TearDown() override { pc_wide_view = 0; }
    FakeNeighbours fakes;
    // Frame counts of the rows the animation table names, 20 frames for the others.
    PlayerAnimationSet anims{{0, 33}, {1, 17}, {3, 17}, {11, 93}, {42, 131}, {98, 3}};
    std::unique_ptr<PlayerShell> shell;
    PlayerActor* p = nullptr;
    PlayState* play = nullptr;
};

// ---- Animation ---------------------------------------------------------------------------

TEST_F(PlayerMotion, AskingAgainForStandingContinuesItWithoutABlend) {
    m_player_anime_set_pair_loop(p, play, 0, 0, 1.0f, 1.0f, 0.5f, -5.0f, 0);
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, 1.0f);
    EXPECT_FLOAT_EQ(p->anime_main.morph, -5.0f);
    EXPECT_FLOAT_EQ(p->anime_main.frame.end, 33.0f);
    // A morph of 0 stands for a finished blend. Only then does asking for the same pair continue
    // it, and the start frame 1 and morph -5 of the second call are ignored.
    p->anime_main.morph = 0.0f;
    p->anime_main.frame.current = 12.5f;
    p->anime_part.frame.current = 12.5f;
    m_player_anime_set_pair_loop(p, play, 0, 0, 1.0f, 1.0f, 0.5f, -5.0f, 0);
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, 12.5f);
    EXPECT_FLOAT_EQ(p->anime_main.morph, 0.0f);
    // A blend still running restarts it.
    p->anime_main.morph = -2.0f;
    m_player_anime_set_pair_loop(p, play, 0, 0, 1.0f, 1.0f, 0.5f, -5.0f, 0);
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, 1.0f);
    // Another animation starts from its first frame; a negative index only sets the morph.
    m_player_anime_set_pair(p, play, 11, 11, 1.0f, 1.0f, 0.5f, -5.0f, 0, 1);
    EXPECT_EQ(p->anime_main_index, 11);
    EXPECT_EQ(p->joint_split_kind, 1);
    EXPECT_EQ(p->joint_split_table[15], 1);
    EXPECT_EQ(p->joint_split_table[22], 0);
    EXPECT_FLOAT_EQ(p->anime_main.frame.end, 93.0f);
    p->anime_main.frame.current = 40.0f;
    // The frame stays at 40 because no animation is started; the start frame 1 of the call is
    // ignored as well.
    m_player_anime_set_pair(p, play, -1, -1, 1.0f, 1.0f, 0.5f, -10.0f, 1, 1);
    EXPECT_EQ(p->anime_main_index, 11);
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, 40.0f);
    EXPECT_FLOAT_EQ(p->anime_main.morph, -10.0f);
}

TEST_F(PlayerMotion, StopModeReportsTheEndOnTheFrameAfterItIsReached) {
    m_player_anime_set_pair(p, play, 1, 1, 16.0f, 16.0f, 0.5f, 0.0f, 0, 0);
    float before = 0.0f;
    EXPECT_FALSE(m_player_anime_step(p, &before)); // 16 -> 16.5
    EXPECT_FLOAT_EQ(before, 16.0f);
    EXPECT_FALSE(m_player_anime_step(p, &before)); // reaches 17, the last frame: the speeds stop
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, 17.0f);
    EXPECT_FLOAT_EQ(p->anime_main.frame.speed, 0.0f);
    EXPECT_FLOAT_EQ(p->anime_part.frame.speed, 0.0f);
    // The animation already stood on 17 when this call began, and that is what it reports. With
    // the speeds at 0 it stays there, so later calls report the end too.
    EXPECT_TRUE(m_player_anime_step(p, &before));
    EXPECT_TRUE(m_player_anime_step(p, &before));
}

TEST_F(PlayerMotion, FramePassedRows) {
    struct Case {
        double factor;
        float current, speed, end, frame;
        bool passed;
    };
    // Going forward, a frame is passed when it lies above current - speed x factor and not above
    // current: 9.4 covers 8.9 to 9.4 and so 9, while 9.5 starts at 9.0 and does not. Below frame 1
    // the span goes on from the end: 1.2 reaches back to 0.7, which is 32.7, so 33 is passed and
    // 32.5 is not. In reverse the span lies above current, and at speed 0 only an exact match
    // counts.
    const Case cases[] = {
        {1.0, 9.0f, 0.5f, 33.0f, 9.0f, true},   {1.0, 9.4f, 0.5f, 33.0f, 9.0f, true},
        {1.0, 8.9f, 0.5f, 33.0f, 9.0f, false},  {1.0, 9.5f, 0.5f, 33.0f, 9.0f, false},
        {1.0, 1.2f, 0.5f, 33.0f, 1.0f, true},   {1.0, 1.2f, 0.5f, 33.0f, 33.0f, true}, // wrapped
        {1.0, 1.2f, 0.5f, 33.0f, 32.5f, false}, {1.0, 9.0f, -0.5f, 33.0f, 9.0f, true}, // reverse
        {1.0, 9.0f, -0.5f, 33.0f, 9.4f, true},  {1.0, 9.0f, -0.5f, 33.0f, 9.5f, false},
        {1.0, 9.0f, -0.5f, 33.0f, 8.9f, false}, {1.0, 9.0f, 0.0f, 33.0f, 9.0f, true},
        {1.0, 9.0f, 0.0f, 33.0f, 8.9f, false},  {2.0, 9.4f, 0.5f, 33.0f, 8.5f, true}, // two frames' travel
        {1.0, 9.4f, 0.5f, 33.0f, 8.5f, false},
    };
    for (const Case& c : cases) {
        shell->set_frame_factor(c.factor);
        EXPECT_EQ(m_player_anime_frame_passed_at(c.current, c.speed, c.end, c.frame), c.passed)
            << c.factor << " " << c.current << " " << c.speed << " " << c.frame;
    }
}

TEST_F(PlayerMotion, StepListsAndStepSounds) {
    struct Case {
        int32_t animation;
        float current;
        bool a, b;
    };
    // Each animation has its own frames for a and for b, tested over the span just travelled: 42
    // at 19.4 covers 18.9 to 19.4 and meets one of b, while at 29.0 the span from 28.5 has left
    // the frame of a at 28 behind. Animation 156 matches neither here.
    const Case cases[] = {
        {42, 28.0f, true, false}, {42, 19.4f, false, true},  {42, 29.0f, false, false}, {42, 111.0f, true, false},
        {79, 48.0f, false, true}, {7, 9.0f, false, true},    {0, 9.0f, false, false},   {1, 9.0f, true, false},
        {1, 1.0f, false, true},   {156, 5.0f, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_player_anime_step_frame_a(c.current, 0.5f, 131.0f, c.animation), c.a) << c.animation << c.current;
        EXPECT_EQ(m_player_anime_step_frame_b(c.current, 0.5f, 131.0f, c.animation), c.b) << c.animation << c.current;
    }
    EXPECT_EQ(m_player_anime_step_sound(134), 1);
    EXPECT_EQ(m_player_anime_step_sound(60), 0);
    EXPECT_EQ(m_player_anime_step_sound(200), 0);
    EXPECT_EQ(m_player_anime_split_kind(139), 3);
    EXPECT_EQ(m_player_anime_split_kind(0), 0);
}

TEST_F(PlayerMotion, WalkAndRunSpeedsFollowTheActorSpeedAndTheWall) {
    struct Case {
        bool run;
        float speed;
        uint32_t bits;
        int16_t wall;
        float expected;
    };
    const float a = 0.59999996f;
    // The step grows with the root of the speed, so 1.8 gives half of what 7.2 gives, 0.252
    // against 0.504. Results under 0.22 are raised to it, such as the 0.12 of the second row. With
    // bit 0x800 the sine of the angle between wall and facing goes under the root too: 1 across, 0
    // straight ahead.
    const Case cases[] = {
        {false, 7.5f, 0, 0, a},          // sqrt(1) x 0.6
        {false, 0.3f, 0, 0, 0.22f},      // sqrt(0.04) x 0.6 = 0.12
        {false, 7.5f, 0x1000, 0, 0.22f}, // the 0x300 bits clear
        {false, 7.5f, 0x1300, 0, a},     // both set
        {false, 7.5f, 0x800, 0x4000, a}, // wall across the facing
        {false, 7.5f, 0x800, 0, 0.22f},  // wall straight ahead
        {false, 7.5f, 0x800, 0x2000, a * std::sqrt(std::sin(float(M_PI) / 4.0f))},
        {true, 1.8f, 0, 0, 0.252f},
        {true, 7.2f, 0, 0, 0.504f},
        {true, 0.9f, 0, 0, 0.22f},
        {true, 7.2f, 0x1000, 0, 0.22f},
        {true, 7.2f, 0x800, 0x4000, 0.504f},
    };
    // The steps change the speed of a running pair, so one has to be set before the first row.
    m_player_anime_set_pair_loop(p, play, 3, 3, 1.0f, 1.0f, 0.5f, 0.0f, 0);
    for (const Case& c : cases) {
        p->actor.speed = c.speed;
        p->actor.bg.flags = c.bits;
        p->actor.bg.front_wall_angle = c.wall;
        p->actor.shape_angle.y = 0;
        float frame;
        if (c.run)
            m_player_anime_run_step(p, &frame, 1.0f);
        else
            m_player_anime_walk_step(p, 1.0f, &frame);
        EXPECT_NEAR(p->anime_main.frame.speed, c.expected, 2e-3) << c.run << " " << c.speed << " " << c.bits;
        EXPECT_FLOAT_EQ(p->anime_part.frame.speed, p->anime_main.frame.speed);
    }
}

TEST_F(PlayerMotion, CarriedStepCyclesItsFiveAnimationsAfterThreeRepeats) {
    // The work starts at 4, the last of the five animations, so the first step has to wrap to the
    // front.
    PlayerCarriedWork w{4, 1, 0, 0};
    std::memcpy(p->action_work, &w, sizeof w);
    p->anime_main.frame.speed = 0.5f;
    int ends = 0;
    // The limit of 40 ends the loop even if the effect is not stopped. Animation 98 has 3 frames
    // and moves half a frame a call, so four passes fit well within it.
    for (int i = 0; i < 40 && fakes.log.count("effect_kill(30)") == 0; ++i)
        if (m_player_anime_carried_step(p, play, nullptr)) ++ends;
    EXPECT_EQ(p->anime_main_index, 98); // after 4 the index wraps to 0
    EXPECT_EQ(ends, 4);                 // three repeats, then the chain's effects stop
    std::memcpy(&w, p->action_work, sizeof w);
    EXPECT_EQ(w.next, 1);
    EXPECT_EQ(w.started, 1);
    // The index was left at 1, so the next step starts the second animation of the cycle, 99.
    m_player_anime_carried_step(p, play, nullptr);
    EXPECT_EQ(p->anime_main_index, 99);
}

// The tempo and the beat count live at file scope because the hooks that return them are lambdas
// without captures; each row sets them anew.
float g_music_tempo = 0.0f;
int32_t g_music_beat = 0;

TEST_F(PlayerMotion, MusicStepEasesTowardTheTempoTimesTheBeatsAndTheGesturesFactor) {
    player_neighbours.sound_music_tempo = [] { return g_music_tempo; };
    player_neighbours.sound_music_beat_count = [] { return g_music_beat; };
    struct Case {
        float tempo;
        int32_t beat_advance;
        int32_t gesture;
        float speed; // from speed 0: 0.3 of the target, at most 0.5
    };
    // Target = d x min(beats, 5) x factor with d = tempo x 0.012 (0.5 without a tempo).
    for (const Case c :
         {Case{0.0f, 0, 0, 0.3f * 0.25f}, Case{-3.0f, 0, 3, 0.3f * 0.25f}, Case{100.0f, 0, 9, 0.3f * 0.3f},
          Case{100.0f, 0, 20, 0.3f * 0.6f}, Case{100.0f, 2, 0, 0.3f * 1.2f}, Case{100.0f, 3, 11, 0.3f * 0.9f},
          Case{100.0f, 7, 0, 0.5f}, Case{50.0f, -1, 8, 0.3f * 0.75f}}) {
        g_music_tempo = c.tempo;
        p->music_beat_seen = 10;
        // The step measures the beats since music_beat_seen and then moves that field up to the
        // current count, so a beat is not counted twice.
        g_music_beat = 10 + c.beat_advance;
        std::memcpy(p->action_work, &c.gesture, sizeof c.gesture);
        p->anime_main.frame.speed = 0.0f;
        m_player_anime_music_step(p);
        EXPECT_NEAR(p->anime_main.frame.speed, c.speed, 1e-5) << c.tempo << " " << c.beat_advance;
        EXPECT_EQ(p->anime_part.frame.speed, p->anime_main.frame.speed);
        EXPECT_EQ(p->music_beat_seen, g_music_beat);
    }
}

TEST_F(PlayerMotion, MashAndBackSteps) {
    PlayerMashWork w{0.0f, 0.0f};
    std::memcpy(p->action_work, &w, sizeof w);
    p->action_button_pressed = 1;
    p->anime_main.frame.speed = 0.0f;
    EXPECT_FALSE(m_player_anime_mash_step(p, play));
    std::memcpy(&w, p->action_work, sizeof w);
    EXPECT_FLOAT_EQ(w.accumulator, 1.0f);
    EXPECT_FLOAT_EQ(w.level, 0.5f); // 0.24565 clamped up
    EXPECT_FLOAT_EQ(p->anime_main.frame.speed, 0.5f * 0.10875f);
    // The button is still down, so this call adds to the 20 and reports that the mashing is done;
    // the first call, at 1, did not.
    w.accumulator = 20.0f;
    std::memcpy(p->action_work, &w, sizeof w);
    EXPECT_TRUE(m_player_anime_mash_step(p, play));

    p->anime_main.frame.current = 10.0f;
    EXPECT_FALSE(m_player_anime_back_step(p, nullptr, true));
    EXPECT_FLOAT_EQ(p->anime_main.frame.current, 9.5f);
}

TEST_F(PlayerMotion, ShadowGrowAndShrinkRatios) {
    p->anime_main.frame.end = 33.0f;
    struct Case {
        bool grow;
        float current, result, factor;
        int16_t shown;
    };
    // For the shrink over 10 to 19, frame 14 has 5 frames left, and 5 / 8 = 0.625. At 19 the
    // function returns the frame itself, 19, and not a ratio, so the scale has to be read from the
    // actor.
    const Case cases[] = {
        {true, 20.0f, 1.0f, 1.0f, 0},   {true, 12.0f, 1.0f - 5.0f / 7.0f, 1.0f - 5.0f / 7.0f, 0},
        {true, 5.0f, 0.0f, 0.0f, 1},    {false, 14.0f, 0.625f, 0.625f, 1},
        {false, 19.0f, 19.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        p->anime_main.frame.current = c.current;
        // The flag starts opposite to where each direction leads, so a change stands out: growing
        // turns the shadow on at frame 5 while its size is still 0, and shrinking turns it off at
        // 19.
        p->actor.shadow_on = c.grow ? 0 : 1;
        const float r = c.grow ? m_player_shadow_grow(p, 8.0f, 16.0f) : m_player_shadow_shrink(p, 10.0f, 19.0f);
        EXPECT_NEAR(r, c.result, 1e-5) << c.grow << c.current;
        EXPECT_NEAR(p->actor.shadow_size_scale, c.factor, 1e-5) << c.grow << c.current;
        EXPECT_EQ(p->actor.shadow_on, c.shown) << c.grow << c.current;
    }
    p->anime_main.frame.current = 5.0f;
    p->actor.shadow_size_scale = 0.7f;
    // In front of its window the shrink returns the plain frame again and leaves the scale as it
    // was.
    EXPECT_FLOAT_EQ(m_player_shadow_shrink(p, 10.0f, 19.0f), 5.0f);
    EXPECT_FLOAT_EQ(p->actor.shadow_size_scale, 0.7f);
}

// ---- Movement ----------------------------------------------------------------------------

class PlayerMovement : public PlayerMotion {
protected:
    // The base comes first because it sets p and play. The field has 2 x 2 blocks of 640 units,
    // and the player starts in the middle of the first, away from the edges.
    void SetUp() override {
        PlayerMotion::SetUp();
        field = std::make_unique<CollisionField>(2, 2);
        play->camera.angles.y = 0x4000; // the stick angle is the world angle
        p->actor.world.pos = {320.0f, 0.0f, 320.0f};
    }
    void stick(float strength, int16_t angle) {
        play->stick.strength = strength;
        play->stick.angle = angle;
    }
    std::unique_ptr<CollisionField> field;
};

TEST_F(PlayerMovement, StickRunAcceleratesBy0609ToTheWalkingAndDashSpeeds) {
    stick(1.0f, 0);
    std::vector<float> speeds;
    for (int i = 0; i < 9; ++i) {
        float slope = 0.0f;
        m_player_move_stick_run(p, play, &slope);
        EXPECT_FLOAT_EQ(slope, 1.0f);
        speeds.push_back(p->actor.speed);
    }
    // Eight steps of 0.609 make 4.872; a ninth would overshoot, so it stops at the target of
    // 4.875.
    const float expected[9] = {0.609f, 1.218f, 1.827f, 2.436f, 3.045f, 3.654f, 4.263f, 4.872f, 4.875f};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(speeds[i], expected[i], 1e-4) << i;

    // The dash of the title demo's record: the target 7.5.
    fakes.demo_play_no = 1;
    // With a demo play number set, the stick and buttons come from player_demo_pad. play->stick
    // still has full strength here, but the dash comes from held_b of the record.
    player_lib_demo_pad_clear();
    player_demo_pad.stick.strength = 1.0f;
    player_demo_pad.held_b = 1;
    for (int i = 0; i < 5; ++i) m_player_move_stick_run(p, play, nullptr);
    EXPECT_NEAR(p->actor.speed, 7.5f, 1e-4); // 4.875 + 4 x 0.609 = 7.311, then 7.5
    // Half strength walks at half the speed: braking by 0.32625 a frame.
    fakes.demo_play_no = 0;
    stick(0.5f, 0);
    // The target is now 4.875 / 2 = 2.4375. A speed above the target comes down by the braking
    // step and does not jump to it.
    m_player_move_stick_run(p, play, nullptr);
    EXPECT_NEAR(p->actor.speed, 7.5f - 0.32625f, 1e-4);
}

TEST_F(PlayerMovement, FrameFactorTwoDoublesTheRunSteps) {
    shell->set_frame_factor(2.0);
    stick(1.0f, 0);
    m_player_move_stick_run(p, play, nullptr);
    EXPECT_NEAR(p->actor.speed, 1.218f, 1e-4);
    stick(0.0f, 0);
    m_player_move_stick_run(p, play, nullptr);
    EXPECT_NEAR(p->actor.speed, 1.218f - 0.6525f, 1e-4);
    // The net walk is not corrected: 0.609 a frame at any rate.
    stick(1.0f, 0);
    // The speed goes back to 0 so that the step of the net walk is measured from rest; with the
    // factor still at 2 a corrected step would give 1.218.
    p->actor.speed = 0.0f;
    m_player_move_stick_walk(p, play, nullptr);
    EXPECT_NEAR(p->actor.speed, 0.609f, 1e-4);
}

TEST_F(PlayerMovement, BrakingStopsAtZero) {
    p->actor.speed = 1.0f;
    stick(0.0f, 0);
    // The third step leaves 0.02125, less than one braking step, so the fourth stops at 0 instead
    // of turning the speed negative.
    const float expected[4] = {0.67375f, 0.3475f, 0.02125f, 0.0f};
    for (float e : expected) {
        m_player_move_stick_run(p, play, nullptr);
        EXPECT_NEAR(p->actor.speed, e, 1e-5);
    }
    p->actor.speed = 0.5f;
    // The function reports whether the actor has come to rest: 0.5 - 0.32625 leaves 0.17375, and
    // the next call reaches 0.
    EXPECT_FALSE(m_player_move_decelerate(&p->actor, 0.32625002f));
    EXPECT_TRUE(m_player_move_decelerate(&p->actor, 0.32625002f));
    EXPECT_FLOAT_EQ(p->actor.speed, 0.0f);
}

TEST_F(PlayerMovement, TurnFractionFollowsTheStickStrength) {
    struct Case {
        float strength;
        int16_t target;
        int16_t turned;
    };
    // Works out the expected turn separately from the tested code. Strength 0.05 to 1 maps to q
    // from 0.01 to 0.5, and the share of the angle turned is 1 - sqrt(1 - q), kept between 50 and
    // 2500. For 0.5, q = 0.2421 and the share 0.1294 of 16384 is 2120.
    auto step = [](float a, int16_t diff) {
        const float q = a >= 1.0f ? 0.5f : (a <= 0.05f ? 0.01f : (a - 0.05f) * 0.5157895f + 0.01f);
        float s = (1.0f - std::sqrt(1.0f - q)) * static_cast<float>(diff);
        if (s <= 50.0f) s = 50.0f;
        if (s > 2500.0f) s = 2500.0f;
        return static_cast<int16_t>(s);
    };
    const Case cases[] = {
        {0.02f, 0x4000, step(0.02f, 0x4000)}, // 0.01: 82
        {0.05f, 0x4000, 82},
        {0.5f, 0x4000, step(0.5f, 0x4000)}, // 0.2421: 2120
        {1.0f, 0x4000, 2500},               // 4798 capped
        {0.05f, 1000, 50},                  // 5 raised to the minimum
    };
    for (const Case& c : cases) {
        p->actor.shape_angle.y = 0;
        p->actor.speed = 0.0f;
        stick(c.strength, c.target);
        m_player_move_stick_run(p, play, nullptr);
        EXPECT_EQ(p->actor.shape_angle.y, c.turned) << c.strength;
        EXPECT_EQ(p->actor.world.angle.y, c.turned);
    }
    // A fixed number for the helper itself, so that a slip in its formula cannot pass by agreeing
    // with itself.
    EXPECT_EQ(step(0.5f, 0x4000), 2120);
}

TEST_F(PlayerMovement, UphillTheTargetSpeedIsDividedByTheSlopeFactor) {
    // A unit rising toward +x by one unit of height per unit of length.
    for (int ux = 0; ux < 32; ++ux)
        for (int uz = 0; uz < 32; ++uz) field->set_word(ux, uz, CollisionField::word(0, 2, 0, 0, 4, 4));
    // Walking at sin a = 0.75 of the rise: d = 0.75 and the factor sqrt(1 + 0.5625) = 1.25.
    const auto facing = static_cast<int16_t>(std::asin(0.75) / M_PI * 32768.0);
    p->actor.shape_angle.y = p->actor.world.angle.y = facing;
    stick(1.0f, facing);
    const float factor = m_player_slope_factor(p, &p->actor.world.pos);
    EXPECT_NEAR(factor, 1.25f, 2e-3);
    float slope = 0.0f;
    // Six steps of 0.609 reach 3.654 and the seventh is held at the lowered target of 3.9, so
    // eight frames are enough.
    for (int i = 0; i < 8; ++i) m_player_move_stick_run(p, play, &slope);
    EXPECT_NEAR(slope, 1.25f, 2e-3);
    EXPECT_NEAR(p->actor.speed, 3.9f, 1e-2); // 4.875 / 1.25
    // Downhill the factor is 1.
    p->actor.world.angle.y = static_cast<int16_t>(-facing);
    EXPECT_FLOAT_EQ(m_player_slope_factor(p, &p->actor.world.pos), 1.0f);
}

TEST_F(PlayerMovement, ScriptedWalkSnapsOntoTheTargetWithinHalfAUnit) {
    demo_board_clear();
    // Row 0 of the board carries the target: x in column 2, z in column 4, and the ratio in
    // hundredths in column 7. The player starts 10 units short of it and faces +x.
    demo_board_set(0, 2, 330);
    demo_board_set(0, 4, 320);
    demo_board_set(0, 7, 100); // ratio 1.0
    p->actor.world.angle.y = 0x4000;
    p->anime_main_index = 5;
    bool reached = false;
    int frames = 0;
    while (!reached && frames < 100) {
        reached = m_player_move_to_point(p, play, nullptr);
        ++frames;
        EXPECT_GE(p->actor.speed, 0.0f);
    }
    EXPECT_TRUE(reached);
    EXPECT_FLOAT_EQ(p->actor.world.pos.x, 330.0f);
    EXPECT_FLOAT_EQ(p->actor.world.pos.z, 320.0f);
    EXPECT_EQ(p->actor.shape_angle.y, 0x4000);
    // Within 0.5 of the target the next step snaps.
    p->actor.world.pos.x = 329.7f;
    // At speed 0 the player could not cover the last 0.3 by walking, so reaching 330 in one call
    // shows the snap.
    p->actor.speed = 0.0f;
    EXPECT_TRUE(m_player_move_to_point(p, play, nullptr));
    EXPECT_FLOAT_EQ(p->actor.world.pos.x, 330.0f);
    demo_board_clear();
}

// ---- Collision ---------------------------------------------------------------------------

TEST_F(PlayerMovement, EdgeAheadNeedsTheLastEighteenUnitsAndABlockBeyond) {
    struct Case {
        float x, z;
        int16_t facing;
        float speed;
        int32_t edge;
    };
    // The edges are numbered 1 for +x, 2 for -x, 3 for -z and 4 for +z. With blocks 640 long, 622
    // is exactly 18 from the edge and counts, while 621.9 does not. A player at rest gets 0 even
    // inside the margin.
    const Case cases[] = {
        {622.0f, 320.0f, 0x4000, 1.0f, 1},
        {621.9f, 320.0f, 0x4000, 1.0f, 0},
        {622.0f, 320.0f, 0x4000, 0.0f, 0},
        {1262.0f, 320.0f, 0x4000, 1.0f, 0}, // no block beyond the field
        {658.0f, 320.0f, -0x4000, 1.0f, 2},
        {18.0f, 320.0f, -0x4000, 1.0f, 0},
        {320.0f, 640.0f + 18.0f, static_cast<int16_t>(0x8000), 1.0f, 3},
        {320.0f, 622.0f, 0, 1.0f, 4},
    };
    for (const Case& c : cases) {
        p->actor.world.pos = {c.x, 0.0f, c.z};
        p->actor.shape_angle.y = c.facing;
        p->actor.speed = c.speed;
        EXPECT_EQ(m_player_block_edge_ahead(p), c.edge) << c.x << "," << c.z;
    }
}

TEST_F(PlayerMovement, BorderModeNarrowsTheMarginAndClampsAlongTheEdge) {
    // The small excess over 18 lets a player standing exactly 18 from an edge count as within the
    // margin.
    EXPECT_FLOAT_EQ(m_player_block_edge_margin(), 18.00001f);
    pc_wide_view = 1;
    EXPECT_FLOAT_EQ(m_player_block_edge_margin(), 0.20001f);
    fakes.demo_play_no = 1;
    EXPECT_FLOAT_EQ(m_player_block_edge_margin(), 18.00001f);
    fakes.demo_play_no = 0;
    pc_wide_view = 0;

    struct Case {
        Vec3f in;
        int32_t direction;
        Vec3f out;
    };
    const float m = 18.00001f;
    // The clamp puts the player just across the edge in the given direction and keeps the other
    // axis at least m inside the block: from (700, 5) direction 1 gives x = 1280 + m, and z = 5
    // rises to m. It does not ask whether a block lies beyond, as direction 3 ends at z = -m.
    const Case cases[] = {
        {{700.0f, 0.0f, 5.0f}, 1, {640.0f + m + 640.0f, 0.0f, m}},
        {{700.0f, 0.0f, 300.0f}, 2, {640.0f - m, 0.0f, 300.0f}},
        {{645.0f, 0.0f, 300.0f}, 3, {640.0f + m, 0.0f, -m}},
        {{1279.0f, 0.0f, 300.0f}, 4, {1280.0f - m, 0.0f, m + 640.0f}},
    };
    for (const Case& c : cases) {
        Vec3f out;
        m_player_block_edge_clamp(&c.in, &out, c.direction, m);
        EXPECT_FLOAT_EQ(out.x, c.out.x) << c.direction;
        EXPECT_FLOAT_EQ(out.z, c.out.z) << c.direction;
    }
}

TEST_F(PlayerMovement, FlatAheadFailsOnOneSlopedPoint) {
    p->actor.world.pos = {320.0f, 0.0f, 320.0f};
    p->actor.shape_angle.y = 0;
    EXPECT_TRUE(m_player_flat_ahead(p));
    // The unit 84.85 ahead and 20 to the side: (300, 405) lies in unit (7, 10).
    field->set_word(7, 10, CollisionField::word(0, 1, 0, 0, 2, 2));
    EXPECT_FALSE(m_player_flat_ahead(p));
}

TEST_F(PlayerMovement, TalkCollidersWeighByTheSpeed) {
    p->actor.speed = 0.0f;
    m_player_collider_update_weighted(p, play);
    EXPECT_EQ(p->actor.collision.weight, 254);
    // The weight does not grow with the speed: 0.1 is already enough to drop from 254 to 50.
    p->actor.speed = 0.1f;
    m_player_collider_update_weighted(p, play);
    EXPECT_EQ(p->actor.collision.weight, 50);
    struct Case {
        int32_t action, kind;
    };
    for (const Case c : {Case{1, 1}, Case{8, 4}, Case{2, 2}, Case{19, 3}, Case{16, 0}, Case{120, 1}, Case{113, 0}})
        EXPECT_EQ(m_player_bg_check_kind(c.action), c.kind) << c.action;
}

TEST_F(PlayerMovement, EdgePushNeedsTheStickTheWindowAndTheLastUnits) {
    struct Case {
        float stick_x, local_x;
        int32_t angle;
        int32_t edge;
    };
    // The angle may be off by up to 909, just under 5 degrees of the 65536 in a full turn; 910 is
    // refused. The stick has to be pushed past a limit between 0.6 and 0.7, and the position has
    // to lie in the margin of an edge with a block beyond it.
    const Case cases[] = {
        {0.7f, 630.0f, 0x4000, 1},   {0.7f, 630.0f, 0x4000 + 909, 1}, {0.7f, 630.0f, 0x4000 + 910, 0},
        {0.6f, 630.0f, 0x4000, 0},   {0.7f, 600.0f, 0x4000, 0},       {-0.7f, 10.0f, -0x4000, 0}, // no block at -x
        {-0.7f, 650.0f, -0x4000, 2},
    };
    for (const Case& c : cases) {
        play->stick.x = c.stick_x;
        play->stick.y = 0.0f;
        const Vec3f pos = {c.local_x, 0.0f, 320.0f};
        // The slot takes the angle as an unsigned 16-bit value, so -0x4000 arrives as 0xC000, the
        // same direction.
        EXPECT_EQ(p->service_table.ask_edge_push(play, &pos, static_cast<uint16_t>(c.angle)), c.edge)
            << c.stick_x << " " << c.local_x << " " << c.angle;
    }
}

TEST_F(PlayerMovement, RootMotionVariants) {
    p->actor.speed = 2.0f;
    p->actor.velocity.y = -3.0f;
    p->action = 23;
    m_player_move_root(p);
    EXPECT_FLOAT_EQ(p->actor.speed, 0.0f);
    EXPECT_FLOAT_EQ(p->actor.velocity.y, -3.0f); // the fall is kept
    // The fall speed is still -3 from the call before, so the 0 afterwards shows that action 26
    // clears it, unlike 23.
    p->action = 26;
    m_player_move_root(p);
    EXPECT_FLOAT_EQ(p->actor.velocity.y, 0.0f);
    p->action = 16;
    m_player_move_root(p);
    // The shadow gets a pointer to the actor's position and not a copy, so it moves along with the
    // actor.
    EXPECT_EQ(p->actor.shadow_pos, &p->actor.world.pos);
    p->action = 116;
    const int16_t angle = 1000;
    // Action 116 keeps the angle still to be turned at byte 14 of its work area. Copying bytes
    // avoids reading the raw buffer through a pointer of another type.
    std::memcpy(p->action_work + 14, &angle, sizeof angle);
    m_player_move_root(p);
    int16_t eased;
    std::memcpy(&eased, p->action_work + 14, sizeof eased);
    EXPECT_EQ(eased, 1000 - 150); // 552 capped at the maximum 150
}

// The body's 26 joints: the root with 25 leaves, leaf j placed 100 j units along z, in a still pose.
struct ChainBody {
    SkeletonJoint joints[26];
    // The skeleton, like the animation below, points into this same object, so a ChainBody has to
    // stay where it was built: a copy would still point at the joints of the first.
    Skeleton skeleton{26, 0, joints};
    uint8_t flags[27] = {};
    AnimKey keys[1] = {{1, 0, 0}};
    int16_t counts[4] = {};
    int16_t constants[128] = {};
    KeyAnimation animation{flags, keys, counts, constants, 0, 10};
    // Every leaf hangs directly from the root, so the offsets do not add up along a chain and a
    // position tells its joint: 100 j in front of the root.
    ChainBody() {
        joints[0] = {nullptr, 25, 0, 0, 0, 0};
        for (int j = 1; j < 26; ++j) joints[j] = {nullptr, 0, 0, 0, 0, static_cast<int16_t>(100 * j)};
    }
};

TEST_F(PlayerMotion, DrawLeavesTheAttachPointsOfTheJoints) {
    ChainBody body;
    keyframe_skeleton_ct(&p->anime_main, &body.skeleton, &body.animation, p->joint_table, p->morph_table);
    keyframe_set_animation_full(&p->anime_main, &body.skeleton, &body.animation, 1.0f, 10.0f, 1.0f, 0.0f, 0.0f, 1,
                                nullptr);
    keyframe_play(&p->anime_main);
    p->action = 7;
    // The draw uses this up: the log then shows effect_make(4) and the field is back at 0.
    p->head_effect = 5;
    const RotAngles still = {0, 0, 0};
    mtxstk_set_translate_rotate_yxz(&still, 10.0f, 20.0f, 30.0f);
    m_player_draw(&p->actor, play);
    // Joint j stands 100 j units ahead of the model's position.
    struct Case {
        const Vec3f* point;
        float z;
    };
    // The root stands at z = 30, so the values name the joints: 530 is joint 5, 930 joint 9, 1630
    // joint 16, 2030 joint 20, 2430 joint 24 and 2530 joint 25.
    const Case cases[] = {{&p->foot_b_position, 530.0f}, {&p->foot_a_position, 930.0f},
                          {&p->hand_position, 2030.0f},  {&p->chest_position, 2430.0f},
                          {&p->head_position, 2530.0f},  {&p->other_hand_position, 1630.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(c.point->z, c.z, 1e-2) << c.z;
        EXPECT_NEAR(c.point->y, 20.0f, 1e-2) << c.z;
    }
    EXPECT_NEAR(p->other_hand_position.x, 10.0f + 1100.0f, 1e-2); // the hand matrix applied to (1100, 0, 0)
    EXPECT_NEAR(p->hand_position.x, 10.0f, 1e-2);
    EXPECT_EQ(p->foot_b_angle.y, 0);
    EXPECT_EQ(p->head_effect, 0);
    EXPECT_TRUE(fakes.log.has("effect_make(4)"));
    EXPECT_TRUE(fakes.log.has("draw_held_item"));
    // The hand's change since the previous draw.
    mtxstk_set_translate_rotate_yxz(&still, 15.0f, 20.0f, 30.0f);
    m_player_draw(&p->actor, play);
    EXPECT_NEAR(p->hand_velocity.x, 5.0f, 1e-2);
    EXPECT_NEAR(p->hand_velocity.z, 0.0f, 1e-2);
}

// The item being handed over is drawn from the player's other hand: once asked, the next draw
// gives the hand-over item the hand's matrix (joint 16 stands 1600 units ahead here).
TEST_F(PlayerMotion, TheHandOverItemTakesTheOtherHandsMatrixWhenAsked) {
    ChainBody body;
    keyframe_skeleton_ct(&p->anime_main, &body.skeleton, &body.animation, p->joint_table, p->morph_table);
    keyframe_set_animation_full(&p->anime_main, &body.skeleton, &body.animation, 1.0f, 10.0f, 1.0f, 0.0f, 0.0f, 1,
                                nullptr);
    keyframe_play(&p->anime_main);
    p->action = 69;
    handover_actor item{};
    handover_profile.construct(&item.actor, play);
    // Constructing the item enters it as the owner of the hand-over service. Without that the
    // draws below would have no item to give the matrix to.
    ASSERT_EQ(service_table_pointers().handover->owner, &item.actor);
    const RotAngles still = {0, 0, 0};
    mtxstk_set_translate_rotate_yxz(&still, 10.0f, 20.0f, 30.0f);
    m_player_draw(&p->actor, play);
    EXPECT_EQ(item.hand_matrix_valid, 0); // not asked
    m_player_handover_attach_set(p);
    // The same matrix is set again, so the two draws differ only in the request made between them.
    mtxstk_set_translate_rotate_yxz(&still, 10.0f, 20.0f, 30.0f);
    m_player_draw(&p->actor, play);
    EXPECT_EQ(item.hand_matrix_valid, 1);
    // The fourth row of the matrix holds the translation: the model's (10, 20, 30) with the 1600
    // of joint 16 added to z.
    EXPECT_NEAR(item.hand_matrix.m[3][0], 10.0f, 1e-2);
    EXPECT_NEAR(item.hand_matrix.m[3][1], 20.0f, 1e-2);
    EXPECT_NEAR(item.hand_matrix.m[3][2], 1630.0f, 1e-2);
    EXPECT_EQ(p->handover_attach, 0); // once
    // The item is a local that was entered in the service table, so it is destroyed through its
    // profile while it still exists.
    handover_profile.destroy(&item.actor, play);
}

TEST(PlayerItemModels, TypesOfTheFiftyEntries) {
    const uint8_t expected[50] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 1, 1, 3, 3, 3, 3, 3, 3, 0, 0, 1, 1,
                                  1, 1, 1, 1, 1, 1, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 50; ++i) EXPECT_EQ(m_player_item_model_type(i), expected[i]) << i;
    // Indices outside the fifty entries answer 0, which is also a valid type, so a caller cannot
    // tell the two apart.
    EXPECT_EQ(m_player_item_model_type(50), 0);
    EXPECT_EQ(m_player_item_model_type(-1), 0);
}

TEST_F(PlayerMotion, ItemAnimationRingSkeletonAndStart) {
    // Tool kind 9 uses the net skeleton 4; item animations 6 and 7 are net animations.
    player_frame_hooks.tool_skeleton = [](int32_t kind) { return kind == 9 ? 4 : (kind == 20 ? 0 : -1); };
    m_player_item_model_table[4] = &anims.skeleton;
    m_player_item_model_table[6] = &anims.records[6];
    m_player_item_model_table[7] = &anims.records[7];
    // The ring remembers the last two settings: entries 0 and 1 hold the models, 2 and 3 the
    // animations, and 4 tells which of the two places is current. It starts at place 0, so the
    // first call moves to 1 and fills entries 1 and 3.
    int32_t* ring = p->item_anime_ring;
    ring[0] = ring[1] = ring[2] = ring[3] = -1;
    ring[4] = 0;

    EXPECT_EQ(m_player_item_anime_set(p, 9, 6, 0.5f, 0.0f, 3.0f, 1), 0);
    EXPECT_EQ(ring[4], 1);
    EXPECT_EQ(ring[1], 4);
    EXPECT_EQ(ring[3], 6);
    EXPECT_EQ(p->item_anime.skeleton, &anims.skeleton);
    EXPECT_EQ(p->item_anime.animation, &anims.records[6]);
    EXPECT_FLOAT_EQ(p->item_anime.frame.current, 3.0f);

    // The same animation again from the current frame keeps its place.
    p->item_anime.frame.current = 8.0f;
    // A start frame of -1 asks to go on from the current frame. The answer of 1 tells that the
    // animation was continued, yet the ring still moves on to its other place.
    EXPECT_EQ(m_player_item_anime_set(p, 9, 6, 0.5f, 0.0f, -1.0f, 1), 1);
    EXPECT_EQ(ring[4], 0);
    EXPECT_FLOAT_EQ(p->item_anime.frame.current, 8.0f);
    EXPECT_EQ(p->item_anime.animation, &anims.records[6]);

    // A display-list model (type 0) starts nothing; a kind without a skeleton stores -1.
    EXPECT_EQ(m_player_item_anime_set(p, 20, 7, 0.5f, 0.0f, 1.0f, 1), 0);
    EXPECT_EQ(p->item_anime.animation, &anims.records[6]);
    m_player_item_anime_set(p, 30, -1, 0.5f, 0.0f, 1.0f, 1);
    EXPECT_EQ(ring[ring[4]], -1);
    EXPECT_EQ(ring[2 + ring[4]], -1);

    // Pinning poses at a frame and keeps it; the pose of a moved frame is remembered.
    m_player_item_anime_set(p, 9, 7, 0.5f, 0.0f, 1.0f, 1);
    EXPECT_EQ(m_player_item_anime_pin(p, 12.0f), 0);
    EXPECT_FLOAT_EQ(p->item_anime.frame.current, 12.0f);
    // A remembered frame of 4 differs from the pinned 12, so posing has to bring it up to date. It
    // poses without advancing: the frame and the speed stay as they were.
    p->item_posed_frame = 4.0f;
    m_player_item_anime_pose(p);
    EXPECT_FLOAT_EQ(p->item_posed_frame, 12.0f);
    EXPECT_FLOAT_EQ(p->item_anime.frame.current, 12.0f);
    EXPECT_FLOAT_EQ(p->item_anime.frame.speed, 0.5f);

    // The balloon advance: to the end past the count, else at least half the count.
    struct Case {
        float frame, speed, next;
    };
    // Animation 7 has the default 20 frames. 19.8 + 0.5 would pass the count and stops at 20, 3.5
    // is raised to the half, 10, and 12.5 is taken as it is. The function returns the speed, not
    // the new frame.
    for (const Case c : {Case{19.8f, 0.5f, 20.0f}, Case{3.0f, 0.5f, 10.0f}, Case{12.0f, 0.5f, 12.5f}}) {
        p->item_anime.frame.current = c.frame;
        p->item_anime.frame.speed = c.speed;
        EXPECT_FLOAT_EQ(m_player_item_anime_advance(p), c.speed);
        EXPECT_FLOAT_EQ(p->item_anime.frame.current, c.next) << c.frame;
    }
    // The table is global and holds pointers into anims, which goes away with the fixture.
    for (auto& e : m_player_item_model_table) e = nullptr;
}

} // namespace
