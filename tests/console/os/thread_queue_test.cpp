#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "console/os/os_test_util.h"
#include "console/os/thread_queue.h"

namespace {

using os_test::eventually;

TEST(OsThreadQueue, EarlierWakeupDoesNotCountAndAllSleepersWake) {
    OSThreadQueueObject q{reinterpret_cast<OSThreadObject*>(1), reinterpret_cast<OSThreadObject*>(2)};
    os_init_thread_queue(&q);
    EXPECT_EQ(q.head, nullptr);
    EXPECT_EQ(q.tail, nullptr);
    os_wakeup_thread(&q); // nobody waits: lost by design

    std::atomic<int> started{0}, woken{0};
    std::thread sleepers[3];
    for (auto& s : sleepers) {
        s = std::thread([&] {
            started.fetch_add(1);
            os_sleep_thread(&q);
            woken.fetch_add(1);
        });
    }
    ASSERT_TRUE(eventually([&] { return started.load() == 3; }));
    // The sleepers may still be on their way into the wait; a wake-up issued after each has
    // noted its generation releases it, so keep waking until all are out.
    ASSERT_TRUE(eventually([&] {
        os_wakeup_thread(&q);
        return woken.load() == 3;
    }));
    for (auto& s : sleepers) s.join();
}

TEST(OsThreadQueue, ReinitKeepsTheGeneration) {
    OSThreadQueueObject q{};
    os_init_thread_queue(&q);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        os_sleep_thread(&q);
        woke = true;
    });
    ASSERT_TRUE(eventually([&] {
        os_init_thread_queue(&q); // does not wake anyone
        os_wakeup_thread(&q);
        return woke.load();
    }));
    sleeper.join();
}

} // namespace
