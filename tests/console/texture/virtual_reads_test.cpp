/*
 * Exercises reading texture bytes through a user callback that is guarded by a shared
 * VirtualReadState. Source plays the callback: its atomic flags let the test thread hold it, make
 * it throw and count its calls while other threads are inside it. Closing takes two steps:
 * close_virtual_state refuses further reads and puts the state in a list, then wait_virtual_reads
 * blocks on that list until a running call has returned. The last test reaches the same closed
 * state by unregistering a replacement.
 */
#include "console/texture/virtual_reads.h"

#include "console/texture/registry.h"
#include "console/texture/workers.h"
#include "support/layer_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

using namespace vantor::texture;
using namespace std::chrono_literals;

namespace {

// A callback that records how many calls run at once and can be held inside a call.
struct Source {
    // Atomic because reader threads update these while the test thread polls them.
    std::atomic<int> calls{0}, inside{0}, most_inside{0};
    std::atomic<bool> hold{false}, entered{false}, fail{false}, throws{false};

    static bool read(void* user, const char* name, std::vector<uint8_t>& out) {
        auto& s = *static_cast<Source*>(user);
        ++s.calls;
        int now = ++s.inside;
        int most = s.most_inside.load();
        // A failed exchange reloads most, so the loop ends once this thread has stored its count
        // or another thread has stored one at least as high.
        while (now > most && !s.most_inside.compare_exchange_weak(most, now)) {}
        s.entered = true;
        // The pause widens the window in which overlapping calls would show up in most_inside.
        std::this_thread::sleep_for(2ms);
        while (s.hold) std::this_thread::sleep_for(1ms);
        // Lowered before the throw below, so a throwing call does not leave the count raised.
        --s.inside;
        if (s.throws) throw std::runtime_error("broken source");
        out.assign(name, name + std::strlen(name));
        return !s.fail;
    }
    // Carries a bare pointer to this Source, which must outlive the reads made with it.
    VirtualReadCallback callback() { return {&Source::read, this}; }
};

TEST(VirtualReads, OneCallAtATimePerState) {
    Source source;
    auto state = std::make_shared<VirtualReadState>();
    std::vector<std::thread> readers;
    std::atomic<int> ok{0};
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            std::vector<uint8_t> bytes;
            // A successful read adds 1, so four threads with five reads make 20.
            for (int j = 0; j < 5; ++j) ok += read_virtual(state, source.callback(), "tex.dds", bytes);
        });
    }
    for (auto& t : readers) t.join();
    EXPECT_EQ(ok, 20);
    EXPECT_EQ(source.calls, 20);
    EXPECT_EQ(source.most_inside, 1);
}

TEST(VirtualReads, RefusedReads) {
    Source source;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(read_virtual(nullptr, source.callback(), "a", bytes));
    auto state = std::make_shared<VirtualReadState>();
    EXPECT_FALSE(read_virtual(state, {}, "a", bytes));
    VirtualReadStates kept;
    // The state is put in the list even though no call is running.
    close_virtual_state(state, kept);
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_FALSE(read_virtual(state, source.callback(), "a", bytes));
    EXPECT_EQ(source.calls, 0); // a closed state never calls
    wait_virtual_reads(kept);   // idle: returns at once
}

TEST(VirtualReads, ThrowingCallbackWarnsAndStaysUsable) {
    orv::test::LayerLog log;
    Source source;
    source.throws = true;
    auto state = std::make_shared<VirtualReadState>();
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(read_virtual(state, source.callback(), "pack/tex.dds", bytes));
    EXPECT_EQ(log.count("texture_replacement: virtual read callback threw for pack/tex.dds"), 1);
    source.throws = false;
    // The same state is used again: the exception must not leave it locked or closed.
    EXPECT_TRUE(read_virtual(state, source.callback(), "pack/tex.dds", bytes));
    EXPECT_EQ(source.calls, 2);
}

// Closing while the callback runs: the read fails although the callback delivered, and the wait
// returns only after the callback has returned.
TEST(VirtualReads, WithdrawalWaitsForTheRunningCall) {
    Source source;
    // Set before the read starts, otherwise the call could finish before the state is closed.
    source.hold = true;
    auto state = std::make_shared<VirtualReadState>();
    auto read = std::async(std::launch::async, [&] {
        std::vector<uint8_t> bytes;
        return read_virtual(state, source.callback(), "tex.dds", bytes);
    });
    while (!source.entered) std::this_thread::sleep_for(1ms);
    VirtualReadStates kept;
    close_virtual_state(state, kept);
    // Runs on its own thread because this thread must still release the hold.
    auto wait = std::async(std::launch::async, [&] { wait_virtual_reads(kept); });
    EXPECT_EQ(wait.wait_for(30ms), std::future_status::timeout);
    source.hold = false;
    wait.get();
    EXPECT_EQ(source.inside, 0);
    EXPECT_FALSE(read.get());
}

TEST(VirtualReads, RegistrationNamesAndWithdrawal) {
    clear_all();
    Source source;
    // A name without the texture pattern gives an empty handle, and so does a proper name with an
    // empty callback on the next line.
    EXPECT_TRUE(register_virtual("pack/readme.png", source.callback(), 0).empty());
    EXPECT_TRUE(register_virtual("pack/tex1_8x8_0123456789abcdef_6.png", {}, 0).empty());
    auto handle = register_virtual("pack/tex1_8x8_0123456789abcdef_6.png", source.callback(), 0);
    ASSERT_FALSE(handle.empty());
    auto reg = selected_registration(handle.key);
    ASSERT_TRUE(reg);
    // The label keeps only the file name, while virtual_name keeps the whole path for the
    // callback.
    EXPECT_EQ(reg->label, "TextureReplacement tex1_8x8_0123456789abcdef_6.png");
    EXPECT_EQ(reg->virtual_name, "pack/tex1_8x8_0123456789abcdef_6.png");
    // Kept so that the state can be tried after unregister, which must have closed it.
    auto state = reg->read_state;
    unregister(handle);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(read_virtual(state, source.callback(), "x", bytes));
    shutdown();
}

} // namespace
