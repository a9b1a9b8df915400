// The program's thread start: every body runs with its alternate signal stack and gets its
// arguments; a jthread body that takes a stop token gets the thread's.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "framework/crash/crash.h"
#include "framework/crash/thread_start.h"

namespace {

std::atomic<int> g_sum{0};
void add(int a, int b) { g_sum = nimbrel::crash::thread_prepared() ? a + b : -1; }

TEST(ThreadStart, BodiesRunPreparedWithTheirArguments) {
    std::string seen;
    bool prepared = false;
    nimbrel::crash::start_thread(
        [&](std::string text, int n) {
            prepared = nimbrel::crash::thread_prepared();
            seen = text + std::to_string(n);
        },
        std::string("moved "), 7)
        .join();
    EXPECT_TRUE(prepared);
    EXPECT_EQ(seen, "moved 7");

    nimbrel::crash::start_jthread(add, 2, 3).join();
    EXPECT_EQ(g_sum.load(), 5) << "a plain function on a jthread";

    std::atomic<bool> running{false}, stopped_prepared{false};
    std::jthread waiter = nimbrel::crash::start_jthread(
        [&](std::stop_token stop, int spin) {
            running = true;
            while (!stop.stop_requested()) spin = spin + 1;
            stopped_prepared = nimbrel::crash::thread_prepared();
        },
        0);
    while (!running) std::this_thread::yield();
    waiter.request_stop();
    waiter.join();
    EXPECT_TRUE(stopped_prepared.load()) << "the body saw the thread's stop request";
}

} // namespace
