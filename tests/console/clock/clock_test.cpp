/*
 * Checks a clock that scales and pauses the time of a source it is given. The fixture swaps in a
 * fake source that moves only when a test advances it, so the expected times can be worked out
 * exactly. Tests change speed or pause bits between advances and read the clock after them. One
 * test runs reader threads against such changes, and the last goes back to the default source.
 */
#include <gtest/gtest.h>

#include "console/clock/clock.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Atomic because the reader threads of the concurrency test call the source while the main thread
// advances it.
std::atomic<int64_t> g_fake{0};
int64_t fake_source() { return g_fake.load(); }
constexpr int64_t kMs = 1'000'000;

class ClockTest : public testing::Test {
protected:
    void SetUp() override {
        // A start other than zero shows that the clock counts from the moment the source is set.
        g_fake = 1'000 * kMs;
        vantor::clock::set_time_source(&fake_source);
    }
    void TearDown() override { vantor::clock::set_time_source(nullptr); }
    static void advance(int64_t ns) { g_fake += ns; }
};

} // namespace

using namespace vantor;

TEST_F(ClockTest, FollowsTheSourceFromZero) {
    EXPECT_EQ(clock::now(), 0);
    advance(10 * kMs);
    EXPECT_EQ(clock::now(), 10 * kMs);
    EXPECT_EQ(clock::raw_now(), 1'010 * kMs);
    EXPECT_FLOAT_EQ(clock::speed(), 1.0f);
}

TEST_F(ClockTest, SpeedScalesFromTheMomentOfChange) {
    advance(5 * kMs);
    clock::set_speed(2.0f);
    advance(10 * kMs);
    // The 5 ms before the change count once, the 10 ms after it twice: 5 + 10 * 2 = 25.
    EXPECT_EQ(clock::now(), 25 * kMs);
    clock::set_speed(0.5f);
    advance(10 * kMs);
    // Only the newest stretch runs at half speed: 25 + 10 * 0.5 = 30.
    EXPECT_EQ(clock::now(), 30 * kMs);
}

TEST_F(ClockTest, SpeedLimitsAndRejectedValues) {
    struct Case {
        float set;
        float expected;
    };
    // The order of the rows matters, since the speed carries over: 100 is cut to 16, and the three
    // rejected values after it leave that 16 in place. Zero is a valid speed.
    const Case cases[] = {
        {100.0f, 16.0f},
        {-1.0f, 16.0f},
        {std::numeric_limits<float>::infinity(), 16.0f},
        {std::numeric_limits<float>::quiet_NaN(), 16.0f},
        {3.0f, 3.0f},
        {0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        clock::set_speed(c.set);
        EXPECT_FLOAT_EQ(clock::speed(), c.expected) << c.set;
    }
}

TEST_F(ClockTest, ZeroSpeedStandsStillUntilAPositiveSpeed) {
    advance(4 * kMs);
    clock::set_speed(0.0f);
    advance(100 * kMs);
    EXPECT_EQ(clock::now(), 4 * kMs);
    clock::set_speed(1.0f);
    advance(1 * kMs);
    EXPECT_EQ(clock::now(), 5 * kMs);
}

TEST_F(ClockTest, PauseFreezesWithoutAJumpOnResume) {
    advance(7 * kMs);
    clock::set_pause_bit(clock::kPauseWindow, true);
    advance(50 * kMs);
    EXPECT_EQ(clock::now(), 7 * kMs);
    // A second set must not rebase: the time stays what it was at the first.
    clock::set_pause_bit(clock::kPauseWindow, true);
    advance(50 * kMs);
    clock::set_pause_bit(clock::kPauseWindow, false);
    EXPECT_EQ(clock::now(), 7 * kMs);
    advance(3 * kMs);
    EXPECT_EQ(clock::now(), 10 * kMs);
}

TEST_F(ClockTest, BothPauseReasonsMustClear) {
    clock::set_pause_bit(clock::kPauseWindow, true);
    clock::set_pause_bit(clock::kPauseSurfaceHidden, true);
    advance(10 * kMs);
    clock::set_pause_bit(clock::kPauseWindow, false);
    advance(10 * kMs);
    // One reason is still set, so neither of the two 10 ms stretches counts.
    EXPECT_EQ(clock::now(), 0);
    EXPECT_EQ(clock::pause_reasons(), clock::kPauseSurfaceHidden);
    clock::set_pause_bit(clock::kPauseSurfaceHidden, false);
    advance(10 * kMs);
    EXPECT_EQ(clock::now(), 10 * kMs);
}

TEST_F(ClockTest, SpeedChangeWhilePausedAppliesAfterThePause) {
    advance(2 * kMs);
    clock::set_pause_bit(clock::kPauseWindow, true);
    advance(10 * kMs);
    clock::set_speed(4.0f);
    advance(10 * kMs);
    EXPECT_EQ(clock::now(), 2 * kMs);
    clock::set_pause_bit(clock::kPauseWindow, false);
    advance(1 * kMs);
    // 2 ms from before the pause plus 1 ms at speed 4; the 20 ms in between add nothing.
    EXPECT_EQ(clock::now(), 6 * kMs);
}

TEST_F(ClockTest, ResetRestartsAtZero) {
    clock::set_speed(3.0f);
    clock::set_pause_bit(clock::kPauseWindow, true);
    advance(10 * kMs);
    clock::reset();
    EXPECT_EQ(clock::now(), 0);
    EXPECT_EQ(clock::pause_reasons(), 0u);
    EXPECT_FLOAT_EQ(clock::speed(), 1.0f);
}

TEST_F(ClockTest, ConcurrentReadersSeeAMonotonicClock) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<int> regressions{0};
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            int64_t last = clock::now();
            while (!stop) {
                int64_t t = clock::now();
                // Equal readings are fine, as the clock stands still while paused; only a step
                // back counts.
                if (t < last) ++regressions;
                last = t;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        advance(kMs);
        clock::set_speed(static_cast<float>(1 + i % 3));
        clock::set_pause_bit(clock::kPauseWindow, i % 2 == 0);
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(regressions.load(), 0);
}

TEST(ClockSteady, DefaultSourceAdvances) {
    vantor::clock::set_time_source(nullptr);
    int64_t a = vantor::clock::now();
    int64_t b = vantor::clock::now();
    EXPECT_GE(b, a);
    EXPECT_GT(vantor::clock::raw_now(), 0);
}
