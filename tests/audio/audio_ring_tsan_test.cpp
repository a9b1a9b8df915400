// The ring with the device running: the audio thread's callback takes batches while the game
// thread posts and hands frames over. Every command arrives once, in order, or is counted as
// dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio_test_support.h"

namespace {

struct Sequence {
    std::mutex mutex;
    std::vector<int64_t> seen;
    static void visit(const AudioCommand* commands, uint32_t count, void* context) {
        auto* self = static_cast<Sequence*>(context);
        std::lock_guard lock(self->mutex);
        for (uint32_t i = 0; i < count; ++i) self->seen.push_back(commands[i].args[0].i);
    }
};

TEST(AudioRingThreads, CallbackConsumesWhileTheGamePosts) {
    audio_test::use_driver("dummy");
    vx_reset();
    Sequence sequence;
    audio_output_set_batch_visitor(&Sequence::visit, &sequence);
    Vx_Init(nullptr, nullptr, 0, nullptr, 0, 0);
    ASSERT_EQ(pc_audio_active(), 1) << SDL_GetError();
    const uint64_t dropped_before = audio_queue_dropped();

    int64_t posted = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    for (int frame = 0; std::chrono::steady_clock::now() < end || frame < 60; ++frame) {
        for (int i = 0; i < 1 + frame % 40; ++i) Vx_SetValueB(static_cast<int32_t>(posted++));
        Vx_FrameUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + frame % 3));
    }
    // Let the callback take what was handed over last, then stop the device.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    audio_test::shut_down_audio();

    std::lock_guard lock(sequence.mutex);
    ASSERT_FALSE(sequence.seen.empty());
    for (std::size_t i = 1; i < sequence.seen.size(); ++i) ASSERT_LT(sequence.seen[i - 1], sequence.seen[i]) << i;
    EXPECT_EQ(static_cast<int64_t>(sequence.seen.size() + (audio_queue_dropped() - dropped_before)), posted);
}

} // namespace
