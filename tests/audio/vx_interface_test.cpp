// The sound interface's answers: start-up as the boot and the initial state drive it, every
// query before and after Vx_Init, and the train level.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audio_test_support.h"

namespace {

using audio_test::AudioFixture;

class VxInterface : public AudioFixture {};

TEST_F(VxInterface, StartUpAsBootAndInitialStateDriveIt) {
    // The boot has called Vx_Init (the fixture): state 1, not ready, no answer yet.
    EXPECT_EQ(Vx_IsReady(), 0);
    EXPECT_EQ(Vx_StartupDone(), 0);
    Vx_StartStep(); // only from state 0
    EXPECT_EQ(Vx_FrameCount(), 0u);
    EXPECT_EQ(Vx_IsReady(), 0);
    // The initial state runs sound steps until ready, stops everything and waits for the answer.
    Vx_FrameUpdate();
    EXPECT_EQ(Vx_IsReady(), 1);
    Vx_Stop();
    EXPECT_EQ(Vx_StartupDone(), 1);
    Vx_FrameUpdate();
    EXPECT_EQ(Vx_IsReady(), 1);
    EXPECT_EQ(Vx_FrameCount(), 2u);
    Vx_StartStep();
    EXPECT_EQ(Vx_FrameCount(), 2u);

    // Shut down in the port's order: no answer any more.
    audio_output_shutdown();
    audio_queue_shutdown();
    EXPECT_EQ(Vx_StartupDone(), 0);
}

TEST_F(VxInterface, StartStepFromStateZeroRunsOneFrame) {
    audio_test::shut_down_audio();
    Vx_StartStep();
    EXPECT_EQ(Vx_FrameCount(), 1u);
    EXPECT_EQ(Vx_IsReady(), 1);
    EXPECT_EQ(Vx_StartupDone(), 0); // Vx_Init never ran
}

TEST_F(VxInterface, QueriesAnswerAsIfNothingPlays) {
    static const uint8_t kPosition[16] = {};
    struct Query {
        const char* name;
        std::function<double()> ask;
        double before, after;
    };
    const Query queries[] = {
        {"IsReady", [] { return Vx_IsReady(); }, 0, 1},
        {"StartupDone", [] { return Vx_StartupDone(); }, 0, 1},
        {"FrameCount", [] { return Vx_FrameCount(); }, 0, 1},
        {"MusicPlayersIdle", [] { return Vx_MusicPlayersIdle(); }, 1, 1},
        {"AllPlayersIdle", [] { return Vx_AllPlayersIdle(); }, 1, 1},
        {"AllSlotsIdle", [] { return Vx_AllSlotsIdle(); }, 1, 1},
        {"ObjectSoundLevel", [] { return Vx_ObjectSoundLevel(&kPosition); }, -2, -2},
        {"ObjectSoundState", [] { return Vx_ObjectSoundState(&kPosition); }, 255, 255},
        {"StreamState", [] { return Vx_StreamState(); }, -1, -1},
        {"MusicStatus.state",
         [] {
             VxMusicStatus s{0, 9};
             Vx_MusicStatus(&s);
             return s.state * 100 + s.beats;
         },
         400, 400},
        {"MusicBeat",
         [] {
             uint8_t beat[2] = {7, 7};
             Vx_MusicBeat(beat);
             return beat[0] * 256 + beat[1];
         },
         0, 0},
        {"MusicPosition",
         [] {
             VxMusicPosition p = Vx_MusicPosition();
             return p.bar * 192 + p.fraction;
         },
         0, 0},
        {"MusicPositionB",
         [] {
             VxMusicPosition p = Vx_MusicPositionB();
             return p.bar * 192 + p.fraction;
         },
         0, 0},
        {"StreamStart 254", [] { return Vx_StreamStart(254, kPosition); }, 0, 0},
        {"StreamStart 255", [] { return Vx_StreamStart(255, kPosition); }, 1, 1},
        {"StreamStart 12", [] { return Vx_StreamStart(12, kPosition); }, 0, 0},
        {"SourceTrackedStart", [] { return Vx_SourceTrackedStart(&kPosition, 3, 0x4000, 80.0f); }, 0, 0},
        {"GetValueA", [] { return Vx_GetValueA(); }, 0, -17},
        {"TrainSoundLevel (off)", [] { return Vx_TrainSoundLevel(2.5f, nullptr, 0, 10, nullptr, 0, 20); }, 2.5, 2.5},
    };
    audio_test::shut_down_audio();
    for (const Query& q : queries) EXPECT_EQ(q.ask(), q.before) << q.name << " before Vx_Init";
    Vx_Init(nullptr, nullptr, 0, nullptr, 0, 0);
    Vx_FrameUpdate();
    Vx_SetValueA(-17);
    for (const Query& q : queries) EXPECT_EQ(q.ask(), q.after) << q.name << " after Vx_Init";
}

TEST_F(VxInterface, TrainLevelFollowsTheTrainSound) {
    struct Case {
        float speed;
        float running; // 90 - speed * 11.5
    };
    const Case cases[] = {{0.0f, 90.0f}, {1.0f, 78.5f}, {2.5f, 61.25f}, {4.0f, 44.0f}, {7.826087f, 0.0f}};
    auto level = [](float speed) { return Vx_TrainSoundLevel(speed, nullptr, 0x2000, 50, nullptr, 0x6000, 70); };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(level(c.speed), c.speed) << "off, speed " << c.speed;
    Vx_TrainSoundMode(0);
    for (const Case& c : cases) EXPECT_NEAR(level(c.speed), c.running, 1e-4) << "running, speed " << c.speed;
    Vx_TrainSoundMode(1); // a signal keeps it running
    EXPECT_FLOAT_EQ(level(2.0f), 67.0f);
    Vx_TrainSoundMode(4);
    EXPECT_FLOAT_EQ(level(2.0f), 2.0f);
    // Sound scene type 6 ignores the train's events.
    Vx_SetSceneMode(6);
    Vx_TrainSoundMode(0);
    EXPECT_FLOAT_EQ(level(2.0f), 2.0f);
    Vx_ClearScene();
    Vx_TrainSoundMode(0);
    EXPECT_FLOAT_EQ(level(2.0f), 67.0f);
}

// The effects of the gain mode sound at its gain: the player's walk kinds 1 and 2 make its steps
// softer (0.6 and 0.8), any other mode leaves them at full gain.
TEST_F(VxInterface, EffectsOfTheGainModeCarryItsGain) {
    struct Case {
        int32_t mode;
        float gain;
    };
    const Case cases[] = {{1, 0.6f}, {2, 0.8f}, {0, 1.0f}, {3, 1.0f}};
    Vx_SeStartWithGainMode(20, 0x4000, 80.0f); // no mode given yet
    for (const Case& c : cases) {
        Vx_SetSeGainMode(c.mode, 0.5f);
        Vx_SeStartWithGainMode(20, 0x4000, 80.0f);
    }
    Vx_FrameUpdate();
    pull(256);
    const auto batches = recorder.take();
    ASSERT_EQ(batches.size(), 1u);
    const auto& b = batches[0];
    ASSERT_EQ(b.size(), 9u);
    EXPECT_EQ(b[0].op, AudioOp::SeStartWithGainMode);
    EXPECT_EQ(b[0].args[3].f, 1.0f);
    for (std::size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(cases[i].mode);
        const AudioCommand& mode = b[1 + 2 * i];
        const AudioCommand& step = b[2 + 2 * i];
        EXPECT_EQ(mode.op, AudioOp::SetSeGainMode);
        EXPECT_EQ(mode.args[0].i, cases[i].mode);
        EXPECT_EQ(mode.args[1].f, 0.5f);
        EXPECT_EQ(step.op, AudioOp::SeStartWithGainMode);
        EXPECT_EQ(step.count, 4);
        EXPECT_EQ(step.args[0].i, 20);
        EXPECT_EQ(step.args[3].f, cases[i].gain);
    }
}

} // namespace
