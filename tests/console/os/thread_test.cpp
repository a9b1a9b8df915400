/*
 * Runs real native threads through creation, suspend and resume counting, join, detach and cancel,
 * and checks the thread record after each step. The entry procedures report progress through
 * atomics in a shared struct, and the tests poll those with a bounded wait before acting, so no
 * check depends on how fast a thread gets going. A created thread does not run until its suspend
 * count drops to 0, so the tests that need it running resume it first. The later tests free or
 * reuse a record while its native thread may still exist, which is where the order of calls
 * matters most.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "console/os/os_test_util.h"
#include "console/os/thread.h"

namespace {

using os_test::eventually;

// Holds a started thread at a known point until the test sets open. seen_current can be a plain
// pointer because it is written before calls is raised and read only after the join.
struct Gate {
    std::atomic<int> calls{0};
    std::atomic<bool> open{false};
    std::atomic<bool> finished{false};
    OSThreadObject* seen_current = nullptr;
};

void* gated_entry(void* arg) {
    auto* gate = static_cast<Gate*>(arg);
    // Stored before the increment below, so a test that has seen calls reach 1 may also rely on
    // this value.
    gate->seen_current = os_get_current_thread();
    gate->calls.fetch_add(1);
    while (!gate->open.load()) std::this_thread::yield();
    gate->finished.store(true);
    // A recognisable value: a join has to deliver it, and a cancelled record must not receive it.
    return reinterpret_cast<void*>(uintptr_t{0x1234});
}

void* noop_entry(void*) { return nullptr; }

// The record's fields are plain integers that the native thread changes while the test polls, so
// they are read through atomic_ref to avoid a data race.
uint16_t state_of(OSThreadObject* t) { return std::atomic_ref<uint16_t>(t->state).load(); }
int32_t count_of(OSThreadObject* t) { return std::atomic_ref<int32_t>(t->suspend_count).load(); }

TEST(OsThread, CreateRefusalsAndPriorityBounds) {
    OSThreadObject t{};
    struct Case {
        OSThreadObject* record;
        OSThreadEntry entry;
        uint32_t priority;
        int32_t expected;
    };
    // Priorities 0 and 31 are the accepted ends of the range. 32 is one past it, and -1 becomes
    // 4294967295 as an unsigned value, so it is refused as too large instead of passing as a
    // negative number.
    const Case cases[] = {
        {&t, noop_entry, 31, 1}, {&t, noop_entry, 0, 1},
        {&t, noop_entry, 32, 0}, {&t, noop_entry, static_cast<uint32_t>(-1), 0},
        {&t, nullptr, 16, 0},    {nullptr, noop_entry, 16, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os_create_thread(c.record, c.entry, nullptr, nullptr, 0, c.priority, 0), c.expected) << c.priority;
    }
    // The last accepted creation fixed the record's fields.
    ASSERT_EQ(os_create_thread(&t, noop_entry, nullptr, reinterpret_cast<uint8_t*>(0x8000), 0x1000, 7, 3), 1);
    EXPECT_EQ(t.state, OS_THREAD_STATE_READY);
    // Attributes were passed as 3 but read back as 1, so the second bit is dropped.
    EXPECT_EQ(t.attributes, 1);
    // A new thread starts out suspended once; the first resume takes this to 0 and starts it.
    EXPECT_EQ(t.suspend_count, 1);
    EXPECT_EQ(t.priority, 7);
    EXPECT_EQ(t.base_priority, 7);
    EXPECT_EQ(t.stack_base, reinterpret_cast<uint8_t*>(0x8000));
    // The caller passes the high end of the stack, and the end is found by subtracting the size:
    // 0x8000 - 0x1000 = 0x7000.
    EXPECT_EQ(t.stack_end, reinterpret_cast<uint8_t*>(0x7000));
    EXPECT_EQ(os_is_thread_terminated(&t), 0);
}

// Both calls return the count as it was before the change. Here it goes 1 to 2 (returns 1), 2 to 1
// (returns 2), then 1 to 0 (returns 1), and only the step to 0 starts the thread.
TEST(OsThread, SuspendResumeCountTable) {
    Gate gate;
    // Opened in advance so that the entry procedure runs straight through once it is started.
    gate.open = true;
    auto t = std::make_unique<OSThreadObject>();
    ASSERT_EQ(os_create_thread(t.get(), gated_entry, &gate, nullptr, 0, 16, 0), 1);
    EXPECT_EQ(os_suspend_thread(t.get()), 1); // count 2: not started
    EXPECT_EQ(os_resume_thread(t.get()), 2);  // count 1: still not started
    EXPECT_EQ(gate.calls.load(), 0);
    EXPECT_EQ(t->state, OS_THREAD_STATE_READY);
    EXPECT_EQ(os_resume_thread(t.get()), 1); // count 0: starts
    void* result = nullptr;
    EXPECT_EQ(os_join_thread(t.get(), &result), 1);
    EXPECT_EQ(gate.calls.load(), 1);
    EXPECT_EQ(result, reinterpret_cast<void*>(uintptr_t{0x1234}));
    // The join has returned, so the plain reads of the record from here on do not race with the
    // thread.
    EXPECT_EQ(t->state, OS_THREAD_STATE_FINISHED);
    EXPECT_EQ(os_is_thread_terminated(t.get()), 1);
    EXPECT_EQ(gate.seen_current, t.get());
    EXPECT_EQ(os_resume_thread(t.get()), 0); // already at 0: nothing changes
    EXPECT_EQ(t->suspend_count, 0);
    EXPECT_EQ(os_resume_thread(nullptr), 0);
    EXPECT_EQ(os_suspend_thread(nullptr), 0);
    EXPECT_EQ(os_join_thread(nullptr, nullptr), 0);
    // A null record counts as terminated, whereas the other calls report 0 for null.
    EXPECT_EQ(os_is_thread_terminated(nullptr), 1);
}

// Threads that were not made by os_create_thread share one default record, so a plain std::thread
// sees the same pointer as the main thread.
TEST(OsThread, LiveCountAndCurrentThreadRecords) {
    OSThreadObject* main_record = os_get_current_thread();
    ASSERT_NE(main_record, nullptr);
    EXPECT_EQ(main_record->priority, 16);
    EXPECT_EQ(main_record->state, OS_THREAD_STATE_RUNNING);
    OSThreadObject* from_host = nullptr;
    std::thread([&] { from_host = os_get_current_thread(); }).join();
    EXPECT_EQ(from_host, main_record);

    // Compared as a difference, because a test in this process may leave a parked thread behind
    // that still counts.
    const int32_t before = os_count_active_threads();
    Gate gate;
    OSThreadObject t{};
    ASSERT_EQ(os_create_thread(&t, gated_entry, &gate, nullptr, 0, 16, 0), 1);
    // Creation alone raises the count, before the thread has been resumed.
    EXPECT_EQ(os_count_active_threads(), before + 1);
    os_resume_thread(&t);
    ASSERT_TRUE(eventually([&] { return gate.calls.load() == 1; }));
    gate.open = true;
    os_join_thread(&t, nullptr);
    EXPECT_EQ(os_count_active_threads(), before);
}

// phase is 1 once the thread has entered, 2 when the test lets it go on after an early resume, and
// 3 after its self-suspension has returned. resumed_early must be set before the thread is
// started.
struct SelfSuspender {
    OSThreadObject record{};
    std::atomic<int> phase{0};
    std::atomic<bool> resumed_early{false};
};

void* self_suspending_entry(void* arg) {
    auto* s = static_cast<SelfSuspender*>(arg);
    s->phase = 1;
    if (s->resumed_early.load()) {
        while (s->phase.load() != 2) std::this_thread::yield(); // wait until the early resume happened
    }
    os_suspend_thread(os_get_current_thread());
    s->phase = 3;
    return nullptr;
}

TEST(OsThread, SelfSuspensionWaitsForResume) {
    SelfSuspender s;
    ASSERT_EQ(os_create_thread(&s.record, self_suspending_entry, &s, nullptr, 0, 16, 0), 1);
    os_resume_thread(&s.record);
    ASSERT_TRUE(eventually([&] { return state_of(&s.record) == OS_THREAD_STATE_WAITING; }));
    // Still 1, because 3 is written only after the suspend call returns.
    EXPECT_EQ(s.phase.load(), 1);
    // The self-suspension raised the count from 0 to 1, and the resume reports that earlier value.
    EXPECT_EQ(os_resume_thread(&s.record), 1);
    os_join_thread(&s.record, nullptr);
    EXPECT_EQ(s.phase.load(), 3);
    EXPECT_EQ(s.record.state, OS_THREAD_STATE_FINISHED);
}

TEST(OsThread, ResumeBeforeSelfSuspensionIsNotLost) {
    SelfSuspender s;
    s.resumed_early = true;
    ASSERT_EQ(os_create_thread(&s.record, self_suspending_entry, &s, nullptr, 0, 16, 0), 1);
    os_resume_thread(&s.record);
    ASSERT_TRUE(eventually([&] { return s.phase.load() == 1; }));
    // Returns 0 as a resume without effect would, yet it has to be remembered: the self-suspension
    // that follows must use it up and return at once, leaving the count at 0.
    EXPECT_EQ(os_resume_thread(&s.record), 0); // arrives while the thread still runs
    // Set only after the resume has returned, which guarantees that the resume came first.
    s.phase = 2;
    os_join_thread(&s.record, nullptr); // would hang if the resume were lost
    EXPECT_EQ(s.phase.load(), 3);
    EXPECT_EQ(s.record.suspend_count, 0);
}

TEST(OsThread, HostThreadWithDefaultRecordIsWokenButNothingStarts) {
    OSThreadObject* shared = os_get_current_thread();
    std::atomic<int> step{0};
    std::thread host([&] {
        step = 1;
        os_suspend_thread(os_get_current_thread()); // the default record: no entry procedure
        step = 2;
    });
    // step alone is not enough, since it is set before the suspend call; the count of 1 shows that
    // the suspension has been recorded.
    ASSERT_TRUE(eventually([&] { return step.load() == 1 && count_of(shared) == 1; }));
    const int32_t live = os_count_active_threads();
    EXPECT_EQ(os_resume_thread(shared), 1);
    host.join();
    EXPECT_EQ(step.load(), 2);
    // Taking the count to 0 normally starts a thread that has not run yet. The default record has
    // no entry procedure, so the resume must only wake the sleeper and leave the live count as it
    // was.
    EXPECT_EQ(os_count_active_threads(), live);
    // The default record outlives this test, and another test expects to find it running.
    std::atomic_ref<uint16_t>(shared->state).store(OS_THREAD_STATE_RUNNING);
}

TEST(OsThread, CancelSetsFinishedAndTheThreadRunsOn) {
    Gate gate;
    OSThreadObject t{};
    ASSERT_EQ(os_create_thread(&t, gated_entry, &gate, nullptr, 0, 16, 1), 1);
    os_resume_thread(&t);
    ASSERT_TRUE(eventually([&] { return gate.calls.load() == 1; }));
    os_cancel_thread(&t);
    // The record says finished at once, although the native thread is still spinning at the gate.
    EXPECT_EQ(state_of(&t), OS_THREAD_STATE_FINISHED);
    EXPECT_EQ(os_is_thread_terminated(&t), 1);
    const int32_t live = os_count_active_threads();
    gate.open = true;
    // The live count follows the native thread, not the record, so it drops only after the gate
    // has opened and the entry procedure has returned.
    ASSERT_TRUE(eventually([&] { return os_count_active_threads() == live - 1; }));
    EXPECT_TRUE(gate.finished.load());
    EXPECT_EQ(std::atomic_ref<void*>(t.exit_value).load(), nullptr); // a cancelled record is not written any more
}

// The engine's tear-down: not terminated, so detach and cancel, then free record and stack.
TEST(OsThread, CancelThenFreeNeverWritesTheFreedRecord) {
    Gate gate;
    auto* record = new OSThreadObject{};
    ASSERT_EQ(os_create_thread(record, gated_entry, &gate, nullptr, 0, 16, 1), 1);
    os_resume_thread(record);
    ASSERT_TRUE(eventually([&] { return gate.calls.load() == 1; }));
    // Taken while the thread is held at the gate. The wait at the end for one less also keeps the
    // gate, a local of this test, alive until the thread is done with it.
    const int32_t live = os_count_active_threads();
    ASSERT_EQ(os_is_thread_terminated(record), 0);
    os_detach_thread(record);
    os_cancel_thread(record);
    delete record; // AddressSanitizer reports any later write from the native thread
    gate.open = true;
    ASSERT_TRUE(eventually([&] { return os_count_active_threads() == live - 1; }));
}

// A cancelled thread that runs on and then suspends itself must not touch its freed record.
TEST(OsThread, CancelThenFreeThenSelfSuspendNeverTouchesTheRecord) {
    struct Late {
        std::atomic<bool> started{false};
        std::atomic<bool> open{false};
        std::atomic<bool> suspending{false};
    };
    static Late late; // outlives the parked native thread
    // Captures nothing, so it converts to a plain function pointer; it can still use late because
    // that is static.
    auto entry = [](void*) -> void* {
        late.started = true;
        while (!late.open.load()) std::this_thread::yield();
        late.suspending = true;
        os_suspend_thread(os_get_current_thread()); // AddressSanitizer reports a read of the freed record
        late.suspending = false;                    // never reached: the cancelled thread parks
        return nullptr;
    };
    auto* record = new OSThreadObject{};
    ASSERT_EQ(os_create_thread(record, entry, nullptr, nullptr, 0, 16, 1), 1);
    os_resume_thread(record);
    ASSERT_TRUE(eventually([&] { return late.started.load(); }));
    os_cancel_thread(record);
    delete record;
    late.open = true;
    ASSERT_TRUE(eventually([&] { return late.suspending.load(); }));
    // Gives a suspend call that wrongly returned time to clear the flag; without the pause the
    // check could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(late.suspending.load());
}

TEST(OsThread, CancelWhileSuspendedThenFree) {
    auto* s = new SelfSuspender;
    ASSERT_EQ(os_create_thread(&s->record, self_suspending_entry, s, nullptr, 0, 16, 1), 1);
    os_resume_thread(&s->record);
    ASSERT_TRUE(eventually([&] { return state_of(&s->record) == OS_THREAD_STATE_WAITING; }));
    os_cancel_thread(&s->record);
    // Read before the delete, because phase lives in the same allocation as the record.
    const int32_t phase = s->phase.load();
    delete s; // the suspended native thread stays parked and never touches it again
    EXPECT_EQ(phase, 1);
}

TEST(OsThread, RecreatingAFinishedDetachedThreadStartsAgain) {
    Gate first, second;
    first.open = second.open = true;
    OSThreadObject t{};
    ASSERT_EQ(os_create_thread(&t, gated_entry, &first, nullptr, 0, 16, 1), 1);
    os_resume_thread(&t);
    // The thread was created detached, so the test polls the state instead of joining. Once the
    // record reads finished it may be created again.
    ASSERT_TRUE(eventually([&] { return state_of(&t) == OS_THREAD_STATE_FINISHED; }));
    ASSERT_EQ(os_create_thread(&t, gated_entry, &second, nullptr, 0, 16, 1), 1);
    EXPECT_EQ(t.state, OS_THREAD_STATE_READY);
    os_resume_thread(&t);
    ASSERT_TRUE(eventually([&] { return state_of(&t) == OS_THREAD_STATE_FINISHED; }));
    // One call each shows that the second creation replaced both the argument and the start state,
    // and that the first entry was not run again.
    EXPECT_EQ(first.calls.load(), 1);
    EXPECT_EQ(second.calls.load(), 1);
}

TEST(OsThreadDeathTest, JoiningOwnThreadIsFatal) {
    // This style runs the test binary again for the child instead of only forking, since a fork
    // copies just the calling thread of a process that may have several.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            static OSThreadObject t{};
            os_create_thread(
                &t, [](void*) -> void* { return os_join_thread(os_get_current_thread(), nullptr), nullptr; }, nullptr,
                nullptr, 0, 16, 0);
            os_resume_thread(&t);
            for (;;) std::this_thread::yield(); // the thread ends the process
        },
        "cannot join itself");
}

} // namespace
