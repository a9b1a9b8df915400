// The sound figures: when their sound starts, the pose read from the sound's progress (doubled and
// halved for the figures that dance twice or half as fast), the idle pose without a sound, the
// switch list taking the oldest figure off, and the same pose at any frame rate.
#include "actor/furniture/furniture_proc_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;
using namespace orv::game_test::furniture_procs_rig;

class SoundFigureTest : public ::testing::Test {
protected:
    ProcRig rig;
    Model figure{129, 30, 9};
    Model idle{9, 9, 9};
    void SetUp() override {
        rig.shared.figure_idle = &idle.animations[0];
        for (uint16_t n : {364, 371, 400, 486, 490}) rig.use(n, figure);
    }
    int starts() const { return static_cast<int>(rig.fakes.log.starting("Vx_ObjectSoundStart").size()); }
};

TEST_F(SoundFigureTest, SoundStartsInTheFifthMoveWhenRestoredAndTheSecondWhenPlaced) {
    struct Case {
        int16_t argument;
        uint8_t stored;
        int move;
    };
    const Case cases[] = {{0, 7, 5}, {1, 255, 2}};
    for (const Case& c : cases) {
        rig.fakes.log.clear();
        FurnitureSlot* s = rig.make(400, 1, 0, c.argument);
        s->switch_value = c.stored;
        int started = -1;
        for (int move = 1; move <= 8 && started < 0; move++) {
            rig.move(s);
            if (starts() > 0) started = move;
        }
        EXPECT_EQ(started, c.move) << c.argument;
        EXPECT_TRUE(rig.fakes.log.has("Vx_ObjectSoundStart(37," + std::to_string(c.stored) + ")"));
        EXPECT_EQ(s->music_pending, 2);
    }
}

TEST_F(SoundFigureTest, PoseFollowsTheSoundsProgress) {
    struct Step {
        float progress;
        float frame; // (F - 1) y + 1 with F = 129
        int16_t flag;
    };
    struct Case {
        uint16_t number;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {400, {{0.25f, 33.0f, 0}, {0.5f, 65.0f, 0}, {0.1f, 13.8f, 1}}},
        // Two dance cycles per sound cycle.
        {371, {{0.25f, 65.0f, 0}, {0.75f, 65.0f, 0}, {0.5f, 1.0f, 1}}},
        // One dance cycle per two sound cycles; the flag of each new cycle picks the half.
        {486, {{0.5f, 33.0f, 0}, {0.9f, 58.6f, 0}, {0.1f, 71.4f, 1}, {0.2f, 77.8f, 1}, {0.1f, 7.4f, 0}}},
    };
    for (const Case& c : cases) {
        FurnitureSlot* s = rig.make(c.number, 1, 0, 1);
        rig.move(s);
        rig.move(s); // sounding
        for (const Step& step : c.steps) {
            rig.fakes.object_sound_levels[s] = step.progress;
            rig.move(s);
            EXPECT_NEAR(s->keyframe.frame.current, step.frame, 1e-3) << c.number << " at " << step.progress;
            EXPECT_EQ(s->proc_mode, step.flag) << c.number << " at " << step.progress;
            EXPECT_EQ(s->keyframe.frame.speed, 0.0f);
            EXPECT_EQ(s->keyframe.animation, &figure.animations[0]);
        }
    }
}

TEST_F(SoundFigureTest, WaitingSilentAndEndedSoundsAndTheReportedByte) {
    FurnitureSlot* s = rig.make(364, 1, 0, 1);
    rig.move(s);
    rig.move(s);
    rig.fakes.object_sound_levels[s] = -1.0f; // not yet playing: its dance from the start
    rig.fakes.object_sound_states[s] = 6;
    rig.move(s);
    EXPECT_EQ(s->keyframe.animation, &figure.animations[0]);
    EXPECT_EQ(s->proc_value, 2.0f);
    EXPECT_EQ(s->switch_value, 6);
    EXPECT_EQ(rig.fakes.log.starting("Vx_ObjectSoundMove(1,").size(), 1u); // sound n - 363
    rig.fakes.object_sound_levels[s] = -2.0f;                              // ended: idle while staying in its phase
    rig.move(s);
    EXPECT_EQ(s->keyframe.animation, &idle.animations[0]);
    EXPECT_EQ(s->proc_value, 4.0f);
    EXPECT_EQ(s->music_pending, 2);
    // Once sounding again, the morph toward the dance eases off from 4: 3, 2, 1, then none.
    rig.fakes.object_sound_levels[s] = 0.5f;
    for (float morph : {3.0f, 2.0f, 1.0f, 0.0f}) {
        rig.move(s);
        EXPECT_EQ(s->proc_value, morph);
    }
}

TEST_F(SoundFigureTest, SwitchedOffAndOnAgain) {
    FurnitureSlot* s = rig.make(490, 0);
    EXPECT_EQ(s->music_pending, 3);
    EXPECT_EQ(s->keyframe.animation, &idle.animations[0]);
    for (int f = 0; f < 10; f++) rig.move(s);
    EXPECT_EQ(starts(), 0);
    s->switch_on = 1;
    s->switch_value = 9;
    rig.use_slot(s);
    EXPECT_EQ(s->music_pending, 1);
    EXPECT_EQ(s->switch_value, 255);
    EXPECT_EQ(s->proc_value, 10.0f);
    rig.move(s);
    EXPECT_TRUE(rig.fakes.log.has("Vx_ObjectSoundStart(127,255)"));
    furniture_procs_of(490)->dt(s, rig.bank);
    EXPECT_EQ(rig.fakes.log.count("Vx_ObjectSoundStop"), 1);
}

TEST_F(SoundFigureTest, AFifteenthFigureSwitchesTheOldestOff) {
    FurnitureSlot* oldest = rig.make(364, 1, 0, 1);
    rig.move(oldest);
    rig.move(oldest);
    rig.fakes.object_sound_levels[oldest] = 0.4f;
    rig.move(oldest);
    FurnitureSlot* newest = rig.make(400, 0);
    newest->index = 14;
    FurnitureManager* m = rig.manager.get();
    for (int i = 0; i < kFurnitureSwitchList; i++) m->switch_list[i] = i;
    FurnitureSlot* saved = furniture_slots;
    furniture_slots = oldest; // the oldest entry, slot 0
    furniture_switch_list_add(m, newest);
    furniture_slots = saved;
    EXPECT_EQ(oldest->switch_on, 0);
    EXPECT_EQ(newest->switch_on, 1);
    rig.move(oldest);
    EXPECT_EQ(rig.fakes.log.count("Vx_ObjectSoundStop"), 1);
    EXPECT_EQ(oldest->music_pending, 3);
    EXPECT_EQ(oldest->keyframe.animation, &idle.animations[0]);
    EXPECT_EQ(oldest->keyframe.morph, 9.5f); // 10 frames, one half-frame step taken
}

TEST_F(SoundFigureTest, SamePoseAtAnyFrameRate) {
    float frames[2];
    for (int i = 0; i < 2; i++) {
        rig.shell.set_frame_factor(i == 0 ? 1.0 : 2.0);
        FurnitureSlot* s = rig.make(400, 1, 0, 1);
        rig.move(s);
        rig.move(s);
        for (float p : {0.1f, 0.2f, 0.35f}) {
            rig.fakes.object_sound_levels[s] = p;
            rig.move(s);
        }
        frames[i] = s->keyframe.frame.current;
    }
    EXPECT_NEAR(frames[0], 128.0f * 0.35f + 1.0f, 1e-3);
    EXPECT_EQ(frames[0], frames[1]);
}

} // namespace
