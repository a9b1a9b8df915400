/*
 * Checks the life of the process-wide worker pool and the shutdown hooks. Submitting a task
 * creates the pool when there is none, and stopping it allows a later submission to create
 * another. Latches hold the test until its task has run, so the worker counts are read at a known
 * point.
 */
#include "framework/task/task_pool.h"

#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>

namespace {

using namespace nimbrel::task;
using nimbrel::detail::TaskSignals;

TEST(TaskPool, FirstSubmissionCreatesThePoolAndShutdownDiscardsIt) {
    // Clears away a pool that an earlier test in the same process may have left.
    shutdown_pool();
    EXPECT_EQ(live_workers(), 0u);
    std::latch done(1);
    auto signals = std::make_shared<TaskSignals>();
    ASSERT_TRUE(submit_task(
        [&](TaskSignals* s) {
            EXPECT_FALSE(s->cancel_requested);
            done.count_down();
        },
        signals));
    done.wait();
    EXPECT_EQ(live_workers(), 1u);
    shutdown_pool();
    EXPECT_EQ(live_workers(), 0u);
    EXPECT_TRUE(signals->cancel_requested); // stop raised the flag of the still-alive block

    std::latch again(1);
    ASSERT_TRUE(submit_task([&](TaskSignals*) { again.count_down(); }, nullptr));
    again.wait();
    shutdown_pool();
}

TEST(TaskPool, ShutdownRunsHooksInOrderEveryTimeThenStopsThePool) {
    orv::test::LogCapture log;
    // Hooks stay registered for the whole process, so what they touch must outlive the test.
    static std::vector<std::string> calls;
    run_shutdown_hooks(); // nothing registered by this test yet: nothing of ours runs
    add_shutdown_hook([] { calls.push_back("first"); });
    add_shutdown_hook([] { throw std::runtime_error("hook failed"); });
    add_shutdown_hook(nullptr);
    add_shutdown_hook([] {
        calls.push_back("last");
        // A hook added while hooks run waits for the next run, so "late" is absent after shutdown
        // and present after the second run.
        add_shutdown_hook([] { calls.push_back("late"); });
    });
    std::latch done(1);
    ASSERT_TRUE(submit_task([&](TaskSignals*) { done.count_down(); }, nullptr));
    done.wait();
    shutdown();
    EXPECT_EQ(live_workers(), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));
    // The throwing hook is logged and does not keep the later ones from running.
    EXPECT_TRUE(log.contains("run_shutdown_hooks: hook failed"));
    calls.clear();
    run_shutdown_hooks();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last", "late"}));
}

} // namespace
