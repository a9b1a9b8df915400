// The command ring and the output under SDL's dummy driver: batches in order, overflow,
// silence, gain, the buffered count, no device, and the teardown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "audio_test_support.h"
#include "support/log_capture.h"

namespace {

using audio_test::AudioFixture;

// Counts log lines, not matches: a line that holds the needle twice still counts once.
std::size_t count_containing(const orv::test::LogCapture& log, const std::string& needle) {
    const auto texts = log.texts();
    return static_cast<std::size_t>(
        std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(needle) != t.npos; }));
}

// The fixture leaves the device paused, so handed-over batches wait in the ring until pull() runs
// the stream's callback on the test's own thread.
class AudioRing : public AudioFixture {};

TEST_F(AudioRing, AFramesCommandsArriveInOrderAsOneBatch) {
    int object = 0;
    Vx_SystemSeStart(5);
    Vx_SourceSeStart(7, 0x4000, 120.5f);
    Vx_ObjectSoundStart(&object, 3, 9);
    Vx_MessageVoice(0x41, 255, 255, 0, 32, 1);
    // Posting alone must not reach the visitor. A batch needs both steps that follow: the frame
    // update hands it over, and the pull makes the callback take it.
    EXPECT_TRUE(recorder.take().empty());
    Vx_FrameUpdate();
    pull(256);
    auto batches = recorder.take();
    ASSERT_EQ(batches.size(), 1u);
    const auto& b = batches[0];
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].op, AudioOp::SystemSeStart);
    // The count is the number of arguments filled in, here 1 for the single id and 6 for the
    // message voice below.
    EXPECT_EQ(b[0].count, 1);
    EXPECT_EQ(b[0].args[0].i, 5);
    EXPECT_EQ(b[1].op, AudioOp::SourceSeStart);
    EXPECT_EQ(b[1].args[0].i, 7);
    EXPECT_EQ(b[1].args[1].i, 0x4000);
    EXPECT_EQ(b[1].args[2].f, 120.5f);
    EXPECT_EQ(b[2].op, AudioOp::ObjectSoundStart);
    // The object travels as its bare address, so the test compares pointers and not contents.
    EXPECT_EQ(b[2].args[0].p, &object);
    EXPECT_EQ(b[2].args[2].i, 9);
    EXPECT_EQ(b[3].op, AudioOp::MessageVoice);
    EXPECT_EQ(b[3].count, 6);
    EXPECT_EQ(b[3].args[4].i, 32);

    // Two frames before the audio side runs: two batches, in frame order; an empty frame adds none.
    Vx_SubMusicStart(141);
    Vx_FrameUpdate();
    // Nothing was posted since the update before, so this is the empty frame. If it used up a
    // batch, three would arrive below instead of two.
    Vx_FrameUpdate();
    Vx_SubMusicStop(141);
    Vx_FrameUpdate();
    pull(256);
    batches = recorder.take();
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(batches[0].size(), 1u);
    EXPECT_EQ(batches[0][0].op, AudioOp::SubMusicStart);
    ASSERT_EQ(batches[1].size(), 1u);
    EXPECT_EQ(batches[1][0].op, AudioOp::SubMusicStop);
}

// One warning per frame at most, and the same warning at most once a second: the next frame's is
// held back and counted.
TEST_F(AudioRing, OverflowDropsLaterCommandsWithOneWarningPerFrame) {
    orv::test::LogCapture log;
    // The drop count runs on across tests, so only its growth from here is compared.
    const uint64_t dropped = audio_queue_dropped();
    // Three commands more than a batch holds are posted here and one more than it holds in the
    // next frame, which makes the 3 + 1 = 4 drops checked below.
    for (uint32_t i = 0; i < kAudioBatchCommands + 3; ++i) Vx_SystemSeStart(static_cast<uint16_t>(i));
    EXPECT_EQ(count_containing(log, "Sound commands dropped"), 1u);
    Vx_FrameUpdate();
    for (uint32_t i = 0; i < kAudioBatchCommands + 1; ++i) Vx_SetValueC(static_cast<int32_t>(i));
    EXPECT_EQ(count_containing(log, "Sound commands dropped"), 1u);
    Vx_FrameUpdate();
    EXPECT_EQ(audio_queue_dropped() - dropped, 4u);
    pull(256);
    const auto batches = recorder.take();
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(batches[0].size(), kAudioBatchCommands);
    // The values 0 up to the capacity less one survive in order, so the excess is cut from the end
    // and nothing already stored is overwritten.
    for (uint32_t i = 0; i < kAudioBatchCommands; ++i) EXPECT_EQ(batches[0][i].args[0].i, i);
    EXPECT_EQ(batches[1].back().op, AudioOp::SetValueC);
    EXPECT_EQ(batches[1].back().args[0].i, kAudioBatchCommands - 1);
}

TEST_F(AudioRing, AFrameWithoutAFreeSlotIsDroppedWithoutBlocking) {
    orv::test::LogCapture log;
    // One command per frame with no pull between them fills every slot of the ring.
    for (uint32_t frame = 0; frame < kAudioBatchSlots; ++frame) {
        Vx_SetValueB(static_cast<int32_t>(frame));
        Vx_FrameUpdate();
    }
    // Every slot waits for the audio side: this frame's commands have nowhere to go.
    Vx_SetValueB(100);
    // The frame without a slot holds two commands, yet it must log a single warning.
    Vx_SetValueB(101);
    Vx_FrameUpdate();
    EXPECT_EQ(count_containing(log, "Sound commands dropped"), 1u);
    // This pull frees slots, so the frame that posts 200 finds room again.
    pull(256);
    Vx_SetValueB(200);
    Vx_FrameUpdate();
    pull(256);
    const auto batches = recorder.take();
    // The frames that filled the ring arrive, plus the one with 200. The frame with 100 and 101 is
    // lost for good and is not handed over late.
    ASSERT_EQ(batches.size(), kAudioBatchSlots + 1);
    for (uint32_t frame = 0; frame < kAudioBatchSlots; ++frame) EXPECT_EQ(batches[frame][0].args[0].i, frame);
    EXPECT_EQ(batches.back()[0].args[0].i, 200);
}

TEST_F(AudioRing, OutputModesAreMappedAndOthersIgnored) {
    struct Case {
        int32_t mode;
        int64_t posted; // -1: nothing posted
    };
    // Modes 0, 1 and 2 are posted as 0, 3 and 1. Modes 3 and -1 post no command, which leaves the
    // frame empty, so no batch arrives for them.
    const Case cases[] = {{0, 0}, {1, 3}, {2, 1}, {3, -1}, {-1, -1}};
    for (const Case& c : cases) {
        Vx_SetOutputMode(c.mode);
        Vx_FrameUpdate();
        pull(256);
        const auto batches = recorder.take();
        if (c.posted < 0) {
            EXPECT_TRUE(batches.empty()) << "mode " << c.mode;
            continue;
        }
        ASSERT_EQ(batches.size(), 1u) << "mode " << c.mode;
        EXPECT_EQ(batches[0][0].op, AudioOp::SetOutputMode);
        EXPECT_EQ(batches[0][0].args[0].i, c.posted) << "mode " << c.mode;
    }
}

class AudioOutput : public AudioFixture {};

TEST_F(AudioOutput, WritesSilenceAtTheMasterVolume) {
    SDL_AudioStream* stream = audio_output_stream();
    // The first format is the one the program writes into the stream, the second the one read out
    // of it. The second depends on the device, so it is not checked.
    SDL_AudioSpec in{}, out{};
    ASSERT_TRUE(SDL_GetAudioStreamFormat(stream, &in, &out));
    EXPECT_EQ(in.format, SDL_AUDIO_S16);
    EXPECT_EQ(in.channels, 2);
    EXPECT_EQ(in.freq, 32000);
    Vx_SystemSeStart(1);
    Vx_FrameUpdate();
    const auto samples = pull(8192);
    ASSERT_EQ(samples.size(), 8192u);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](uint8_t b) { return b == 0; }));
    // The same pull also delivered the posted command, so the silence above does not come from a
    // callback that failed to run.
    EXPECT_EQ(recorder.take().size(), 1u);

    EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(stream), 1.0f);
    // The percentage is limited to 0 to 100 and divided by 100: -5 gives 0, 150 gives 1 and 37
    // gives 0.37.
    const std::pair<int, float> volumes[] = {{-5, 0.0f}, {50, 0.5f}, {150, 1.0f}, {0, 0.0f}, {37, 0.37f}};
    for (auto [percent, gain] : volumes) {
        audio_set_master_volume(percent);
        EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(stream), gain) << percent;
    }
    // A volume set while no stream exists is kept and applied when the stream opens.
    audio_output_shutdown();
    audio_set_master_volume(30);
    Vx_Init(nullptr, nullptr, 0, nullptr, 0, 0);
    // The shutdown ended the stream held in the local variable, so the new one is asked for again.
    ASSERT_NE(audio_output_stream(), nullptr);
    EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(audio_output_stream()), 0.3f);
}

TEST_F(AudioOutput, BufferedSamplesAreHalfTheAvailableBytes) {
    SDL_AudioStream* stream = audio_output_stream();
    EXPECT_EQ(pc_audio_active(), 1);
    // Whatever the stream already held would add to the count, so it starts from empty.
    ASSERT_TRUE(SDL_ClearAudioStream(stream));
    EXPECT_EQ(pc_audio_buffered_samples(), 0u);
    static const uint8_t zeros[6000] = {};
    ASSERT_TRUE(SDL_PutAudioStreamData(stream, zeros, sizeof zeros));
    // SDL counts available bytes after conversion to the output format, which need not equal the
    // 6000 put in. The expected value is therefore taken from the stream. With the device paused,
    // nothing drains it between the two readings.
    const int available = SDL_GetAudioStreamAvailable(stream);
    ASSERT_GT(available, 0);
    // A sample is two bytes and each channel counts separately: 6000 available bytes would be 3000
    // samples.
    EXPECT_EQ(pc_audio_buffered_samples(), static_cast<uint32_t>(available) / 2);
}

TEST_F(AudioOutput, WithoutADeviceTheInterfaceStillAnswers) {
    // The fixture has already opened the dummy device, so that has to go before a start without
    // one can be tried. This also detaches the recorder.
    audio_test::shut_down_audio();
    audio_test::use_driver("no-such-driver");
    orv::test::LogCapture log;
    Vx_Init(nullptr, nullptr, 0, nullptr, 0, 0);
    // The hint holds for the whole process, so the working driver is put back as soon as the
    // failing start is over.
    audio_test::use_driver("dummy");
    EXPECT_EQ(count_containing(log, "No audio output"), 1u);
    EXPECT_EQ(pc_audio_active(), 0);
    EXPECT_EQ(audio_output_stream(), nullptr);
    EXPECT_EQ(pc_audio_buffered_samples(), 0u);
    audio_set_master_volume(50);
    EXPECT_EQ(audio_master_volume(), 50);

    Vx_SystemSeStart(3);
    Vx_FrameUpdate();
    EXPECT_EQ(Vx_IsReady(), 1);
    EXPECT_EQ(Vx_StartupDone(), 1);
    EXPECT_EQ(Vx_AllPlayersIdle(), 1);
    // The batch was dropped, not kept for later.
    EXPECT_EQ(audio_queue_take(&audio_test::BatchRecorder::visit, &recorder), 0u);
    // No callback runs without a stream, so the ring was asked directly above, with the recorder
    // passed by hand.
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(count_containing(log, "No audio output"), 1u);
}

// The driver SDL picks by itself, as in a run without SDL_AUDIODRIVER: on a machine without a
// sound card that is ALSA, whose library writes lines of its own to standard error when the
// default device is missing. Either a stream opens, or our one warning tells; nothing of the
// sound library's own reaches standard error.
TEST_F(AudioOutput, WithTheSystemsOwnDriverAMissingDeviceIsOneLineOfOurs) {
    audio_test::shut_down_audio();
    const char* variables[] = {"SDL_AUDIODRIVER", "SDL_AUDIO_DRIVER"};
    for (const char* name : variables) {
        // SDL keeps its own copy of the environment, which later changes through the C library do
        // not reach, so each name is removed from both.
        unsetenv(name);
        SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name);
    }
    // The fixture's hint outranks the environment and would still force the dummy driver.
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    std::FILE* captured = std::tmpfile();
    // This has to come before the redirection: a failed assertion returns at once and would leave
    // standard error pointing elsewhere.
    ASSERT_NE(captured, nullptr);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    // Redirecting the descriptor itself also catches what a library in this process writes, past
    // our own log. The flush before it keeps older text out of the capture.
    dup2(fileno(captured), STDERR_FILENO);
    orv::test::LogCapture log;
    Vx_Init(nullptr, nullptr, 0, nullptr, 0, 0);
    const bool opened = pc_audio_active() == 1;
    const std::size_t warnings = count_containing(log, "No audio output");
    // Closing the device happens while the capture is still on, so lines written during teardown
    // are caught too.
    audio_test::shut_down_audio();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The duplicated descriptor shares its file position, which stands at the end after writing.
    std::rewind(captured);
    std::string written;
    // The character is kept as an int so that a byte of 0xFF is not taken for the end of the file.
    for (int c; (c = std::fgetc(captured)) != EOF;) written += static_cast<char>(c);
    std::fclose(captured);
    for (const char* name : variables) {
        setenv(name, "dummy", 1);
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, "dummy", true);
    }
    audio_test::use_driver("dummy");

    EXPECT_EQ(written.find("ALSA lib"), std::string::npos) << written;
    EXPECT_EQ(warnings, opened ? 0u : 1u) << written;
}

TEST_F(AudioOutput, TeardownInThePortsOrderTwiceIsHarmless) {
    // This batch is handed over and never pulled, so the first teardown meets a ring that is not
    // empty. The check after the loop shows that it was dropped and not delivered.
    Vx_SystemSeStart(1);
    Vx_FrameUpdate();
    for (int round = 0; round < 2; ++round) {
        // The output goes first, since its callback takes batches from the ring that the next call
        // shuts down.
        audio_output_shutdown();
        audio_queue_shutdown();
        EXPECT_EQ(pc_audio_active(), 0);
        EXPECT_EQ(pc_audio_buffered_samples(), 0u);
        EXPECT_EQ(Vx_StartupDone(), 0);
        audio_set_master_volume(80);
        // The game may still call in: nothing is posted anywhere, nothing breaks.
        Vx_SystemSeStart(2);
        Vx_FrameUpdate();
        // Readiness survives because the teardown here leaves out vx_reset(), while the start-up
        // answer above has already gone back to 0.
        EXPECT_EQ(Vx_IsReady(), 1);
        EXPECT_EQ(audio_queue_take(&audio_test::BatchRecorder::visit, &recorder), 0u);
    }
    EXPECT_TRUE(recorder.take().empty());
}

} // namespace
