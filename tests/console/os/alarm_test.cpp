/*
 * Tests alarms whose handlers run on a dispatcher thread. Delays are armed in ticks, while the
 * clock the tests control counts nanoseconds. A typical test creates alarms, arms them, advances
 * the fake clock and waits until the handlers have added their ids to the shared log, whose order
 * is then compared. g_log must point to a live log before an alarm can fire. A sentinel alarm
 * armed last shows that nothing else was pending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "console/os/alarm.h"
#include "console/os/os_test_util.h"
#include "console/os/thread.h"

namespace {

using os_test::eventually;

// 40,500,000 ticks equal 1,000,000,000 ns of the fake clock, so one tick is about 24.7 ns.
constexpr int64_t kTicksPerSecond = 40'500'000;

// Atomic because the dispatcher thread reads it while the test thread moves it.
std::atomic<int64_t> g_fake_now{1'000'000'000};
int64_t fake_now() { return g_fake_now.load(); }

void advance(int64_t ns) {
    g_fake_now.fetch_add(ns);
    // A dispatcher that is already waiting cannot notice that the fake time jumped, so it is woken
    // to look again.
    vantor::os::alarm::wake();
}

struct Log {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<OSThreadObject*> threads;
    void add(int v) {
        // One lock covers both vectors, so order[i] and threads[i] describe the same firing.
        std::lock_guard lock(mutex);
        order.push_back(v);
        threads.push_back(os_get_current_thread());
    }
    size_t size() {
        std::lock_guard lock(mutex);
        return order.size();
    }
};

Log* g_log = nullptr;

// The game places its own fields after the 56-byte record.
struct TaggedAlarm {
    // Must stay the first member: the handlers get a pointer to this record and cast it back to
    // TaggedAlarm.
    OSAlarmObject alarm;
    int id;
    int rearm_left;
};

void record_handler(OSAlarmObject* alarm, void* context) {
    EXPECT_EQ(context, nullptr);
    g_log->add(reinterpret_cast<TaggedAlarm*>(alarm)->id);
}

void periodic_handler(OSAlarmObject* alarm, void*) {
    auto* t = reinterpret_cast<TaggedAlarm*>(alarm);
    if (--t->rearm_left > 0) os_set_alarm(alarm, kTicksPerSecond, periodic_handler); // period from this firing
    // Logged after re-arming, so once the test sees this entry the next firing is already
    // scheduled and the clock can move on.
    g_log->add(t->id);
}

class OsAlarm : public ::testing::Test {
protected:
    void SetUp() override {
        vantor::os::alarm::set_time_source(fake_now);
        g_log = &log;
    }
    void TearDown() override { vantor::os::alarm::set_time_source(nullptr); }
    Log log;
};

TEST_F(OsAlarm, SameDueTimeFiresInArmingOrderAndEarlierFirst) {
    TaggedAlarm a{{}, 1, 0}, b{{}, 2, 0}, c{{}, 3, 0};
    for (auto* t : {&a, &b, &c}) os_create_alarm(&t->alarm);
    // Armed out of due order on purpose: a is armed last but is due first, while b and c tie and
    // must keep their arming order.
    os_set_alarm(&b.alarm, 2 * kTicksPerSecond, record_handler);
    os_set_alarm(&c.alarm, 2 * kTicksPerSecond, record_handler);
    os_set_alarm(&a.alarm, kTicksPerSecond, record_handler);
    EXPECT_EQ(a.id, 1); // bytes after the record are untouched
    // One nanosecond short of a's due time. advance(0) only wakes the dispatcher again, and the
    // last nanosecond then makes a due.
    advance(999'999'999);
    advance(0);
    EXPECT_EQ(log.size(), 0u);
    advance(1);
    ASSERT_TRUE(eventually([&] { return log.size() == 1; }));
    advance(1'000'000'000);
    ASSERT_TRUE(eventually([&] { return log.size() == 3; }));
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
    // Handlers run on the dispatcher thread, which has the default thread record.
    EXPECT_EQ(log.threads[0], os_get_current_thread());
}

TEST_F(OsAlarm, RearmMovesCancelAndRecreateDrop) {
    TaggedAlarm a{{}, 1, 0}, b{{}, 2, 0}, c{{}, 3, 0}, d{{}, 4, 0};
    for (auto* t : {&a, &b, &c, &d}) os_create_alarm(&t->alarm);
    os_set_alarm(&a.alarm, kTicksPerSecond, record_handler);
    os_set_alarm(&a.alarm, 3 * kTicksPerSecond, record_handler); // moved: fires once, later
    os_set_alarm(&b.alarm, kTicksPerSecond, record_handler);
    os_cancel_alarm(&b.alarm);
    os_set_alarm(&c.alarm, kTicksPerSecond, record_handler);
    os_create_alarm(&c.alarm); // zeroed: the old handler never runs
    EXPECT_EQ(c.alarm.handler, nullptr);
    os_set_alarm(&d.alarm, 2 * kTicksPerSecond, record_handler);
    // Only d is due now. If a's first arming, b or c had survived, it would have been due at one
    // second and run before d.
    advance(2'000'000'000);
    ASSERT_TRUE(eventually([&] { return log.size() == 1; }));
    advance(1'000'000'000);
    ASSERT_TRUE(eventually([&] { return log.size() == 2; }));
    advance(5'000'000'000);
    TaggedAlarm sentinel{{}, 9, 0};
    os_create_alarm(&sentinel.alarm);
    os_set_alarm(&sentinel.alarm, 0, record_handler); // anything still pending would fire first
    ASSERT_TRUE(eventually([&] { return log.size() == 3; }));
    EXPECT_EQ(log.order, (std::vector<int>{4, 1, 9}));
}

TEST_F(OsAlarm, HandlerRearmingMakesAPeriodicAlarm) {
    // rearm_left is 3 and is decremented before the test, so two firings re-arm and the third does
    // not: three firings in all.
    TaggedAlarm p{{}, 7, 3};
    os_create_alarm(&p.alarm);
    os_set_alarm(&p.alarm, kTicksPerSecond, periodic_handler);
    for (size_t n = 1; n <= 3; ++n) {
        advance(1'000'000'000);
        ASSERT_TRUE(eventually([&] { return log.size() == n; }));
    }
    // Ten more periods pass, and a fourth firing would show up as an extra 7 before the sentinel.
    advance(10'000'000'000);
    TaggedAlarm sentinel{{}, 9, 0};
    os_create_alarm(&sentinel.alarm);
    os_set_alarm(&sentinel.alarm, -5, record_handler); // negative delay: due at once
    ASSERT_TRUE(eventually([&] { return log.size() == 4; }));
    EXPECT_EQ(log.order, (std::vector<int>{7, 7, 7, 9}));
}

void first_handler(OSAlarmObject*, void*) { g_log->add(1); }
void second_handler(OSAlarmObject*, void*) { g_log->add(2); }

// Two threads arm one alarm at once, each with its own handler (a periodic alarm re-armed from
// its handler while the game thread arms it): every round the alarm fires exactly once, with
// the handler of the arming that came last, the one the record holds.
TEST_F(OsAlarm, ArmingFromTwoThreadsAtOnceFiresOnceForTheLastArming) {
    constexpr int kRounds = 1000, kArmings = 20;
    TaggedAlarm t{{}, 1, 0};
    os_create_alarm(&t.alarm);
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> ready{0};
        const auto arm = [&](OSAlarmHandler handler) {
            ready.fetch_add(1);
            // Each thread spins until both have arrived, so that their armings overlap.
            while (ready.load() < 2) {}
            for (int i = 0; i < kArmings; ++i) os_set_alarm(&t.alarm, kTicksPerSecond, handler);
        };
        std::thread first(arm, first_handler), second(arm, second_handler);
        first.join();
        second.join();
        // With both threads joined, the record shows which arming came last. The handlers log 1 or
        // 2 and ignore the alarm's own id.
        const int last = t.alarm.handler == first_handler ? 1 : 2;
        advance(1'000'000'000);
        // Every round adds exactly one entry, so the expected size is the round number plus one.
        ASSERT_TRUE(eventually([&] { return log.size() == size_t(round) + 1; })) << "round " << round;
        ASSERT_EQ(log.order.back(), last) << "round " << round;
    }
    TaggedAlarm sentinel{{}, 9, 0};
    os_create_alarm(&sentinel.alarm);
    os_set_alarm(&sentinel.alarm, 0, record_handler); // a second firing would come before it
    ASSERT_TRUE(eventually([&] { return log.size() == size_t(kRounds) + 1; }));
    EXPECT_EQ(log.order.back(), 9);
}

TEST_F(OsAlarm, NullHandlerAndAbsurdDelaysAreSafe) {
    TaggedAlarm n{{}, 1, 0}, far{{}, 2, 0}, past{{}, 3, 0};
    os_create_alarm(&n.alarm);
    os_create_alarm(&far.alarm);
    os_create_alarm(&past.alarm);
    // Due at once, but with nothing to call, so it adds no entry to the log.
    os_set_alarm(&n.alarm, 0, nullptr);
    os_set_alarm(&far.alarm, INT64_MAX, record_handler); // saturates instead of overflowing
    // The most negative delay also counts as due at once, while the largest one stays pending.
    os_set_alarm(&past.alarm, INT64_MIN, record_handler);
    ASSERT_TRUE(eventually([&] { return log.size() == 1; }));
    EXPECT_EQ(log.order, (std::vector<int>{3}));
    // far is still pending and its record is a local, so it is cancelled before the record goes
    // out of scope.
    os_cancel_alarm(&far.alarm);
}

// Does not use the fixture, so no fake clock is installed, and it has to set g_log to its own log.
TEST(OsAlarmRealClock, FiresOnHostTime) {
    Log log;
    g_log = &log;
    TaggedAlarm a{{}, 5, 0};
    os_create_alarm(&a.alarm);
    os_set_alarm(&a.alarm, kTicksPerSecond / 1000, record_handler); // 1 ms
    ASSERT_TRUE(eventually([&] { return log.size() == 1; }));
}

} // namespace
