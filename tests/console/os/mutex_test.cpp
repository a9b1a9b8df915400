/*
 * Checks a mutex that its holder may lock again: the count tracks the nesting, and the owner is
 * cleared when the count returns to 0. Until then other threads wait or are refused, and an unlock
 * from a thread that does not hold it changes nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "console/os/mutex.h"
#include "console/os/os_test_util.h"
#include "console/os/thread.h"

namespace {

TEST(OsMutex, NestedLocksTable) {
    OSMutexObject m{};
    os_init_mutex(&m);
    OSThreadObject* self = os_get_current_thread();
    os_lock_mutex(&m);
    os_lock_mutex(&m);
    EXPECT_EQ(m.lock_count, 2);
    os_unlock_mutex(&m);
    EXPECT_EQ(m.lock_count, 1);
    EXPECT_EQ(m.owner, self);
    os_unlock_mutex(&m);
    EXPECT_EQ(m.lock_count, 0);
    EXPECT_EQ(m.owner, nullptr);
    os_unlock_mutex(&m); // ignored
    EXPECT_EQ(m.lock_count, 0);
    os_unlock_mutex(nullptr);
    EXPECT_EQ(os_try_lock_mutex(&m), 1);
    EXPECT_EQ(os_try_lock_mutex(&m), 1);
    EXPECT_EQ(m.lock_count, 2);
    os_unlock_mutex(&m);
    os_unlock_mutex(&m);
}

TEST(OsMutex, OtherThreadsWaitAndCannotUnlock) {
    OSMutexObject m{};
    os_init_mutex(&m);
    os_lock_mutex(&m);
    // The -1 tells a refused try (0) from one that has not run.
    std::atomic<int> taken{-1};
    std::thread other([&] {
        taken = os_try_lock_mutex(&m);
        os_unlock_mutex(&m); // not the holder: refused
    });
    other.join();
    EXPECT_EQ(taken.load(), 0);
    EXPECT_EQ(m.lock_count, 1);

    std::atomic<bool> got{false};
    std::thread waiter([&] {
        os_lock_mutex(&m);
        got = true;
        os_unlock_mutex(&m);
    });
    std::this_thread::yield();
    // This holds under any scheduling, since the waiter cannot pass its lock before this thread
    // unlocks. The yield only gives it a chance to try.
    EXPECT_FALSE(got.load());
    os_unlock_mutex(&m);
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(m.lock_count, 0);
}

TEST(OsMutex, GuardsACounterAcrossThreads) {
    OSMutexObject m{};
    os_init_mutex(&m);
    // A plain int, so the total of 4 * 1000 depends on the mutex alone to order the increments.
    int counter = 0;
    std::thread workers[4];
    for (auto& w : workers) {
        w = std::thread([&] {
            for (int i = 0; i < 1000; ++i) {
                os_lock_mutex(&m);
                os_lock_mutex(&m);
                ++counter;
                os_unlock_mutex(&m);
                os_unlock_mutex(&m);
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(counter, 4000);
}

} // namespace
