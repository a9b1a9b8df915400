// Shared set-up of the audio tests: SDL's dummy audio driver, the sound interface started
// with its output device paused so that the test pulls the output (and so runs the stream's
// callback) itself, and a recorder of the batches the audio side receives.
#pragma once

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_queue.h"
#include "audio/vx.h"

namespace audio_test {

struct BatchRecorder {
    std::mutex mutex;
    std::vector<std::vector<AudioCommand>> batches;

    static void visit(const AudioCommand* commands, uint32_t count, void* context) {
        auto* self = static_cast<BatchRecorder*>(context);
        std::lock_guard lock(self->mutex);
        self->batches.emplace_back(commands, commands + count);
    }
    std::vector<std::vector<AudioCommand>> take() {
        std::lock_guard lock(mutex);
        return std::exchange(batches, {});
    }
};

// Above the environment, which otherwise wins over hints.
inline void use_driver(const char* name) { SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, name, SDL_HINT_OVERRIDE); }

// The port's teardown order, then the interface back to its state before Vx_Init.
inline void shut_down_audio() {
    audio_output_set_batch_visitor(nullptr, nullptr);
    audio_output_shutdown();
    audio_queue_shutdown();
    audio_set_master_volume(100);
    vx_reset();
}

class AudioFixture : public testing::Test {
protected:
    void SetUp() override {
        use_driver("dummy");
        vx_reset();
        audio_output_set_batch_visitor(&BatchRecorder::visit, &recorder);
        Vx_Init(nullptr, nullptr, 0, nullptr, 0, 0);
        ASSERT_EQ(pc_audio_active(), 1) << SDL_GetError();
        SDL_PauseAudioStreamDevice(audio_output_stream());
        // The callback runs with the stream locked: once this lock is had, a device pass that
        // began before the pause is over.
        SDL_LockAudioStream(audio_output_stream());
        SDL_UnlockAudioStream(audio_output_stream());
    }
    void TearDown() override { shut_down_audio(); }

    // Reads output the way the device would: the callback runs, takes the handed-over
    // batches and writes its samples, which are returned.
    std::vector<uint8_t> pull(int bytes) {
        std::vector<uint8_t> out(static_cast<std::size_t>(bytes));
        int got = 0;
        while (got < bytes) {
            const int n = SDL_GetAudioStreamData(audio_output_stream(), out.data() + got, bytes - got);
            if (n <= 0) break;
            got += n;
        }
        out.resize(static_cast<std::size_t>(got));
        return out;
    }

    BatchRecorder recorder;
};

} // namespace audio_test
