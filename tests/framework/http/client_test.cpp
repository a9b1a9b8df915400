/*
 * Tests how start answers when a request never reaches the network: refused for its URL, dropped
 * while queued, or turned away by a pool that is stopping. A refusal gives a task that is ready at
 * once, so callers handle it like any other result. The last two tests hold pool workers with
 * latches to fix the order of events, which would otherwise depend on timing.
 */
#include "framework/http/client.h"

#include "framework/task/task_pool.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace nimbrel::http;
using nimbrel::detail::TaskSignals;
using nimbrel::detail::TaskStatus;

TEST(Start, RefusedRequestsAreReadyAtOnce) {
    struct Case {
        const char* url;
        Error error;
        const char* message;
    };
    for (const Case c : {Case{"", Error::InvalidUrl, "Invalid URL"},
                         Case{"http://127.0.0.1/", Error::UnsupportedScheme, "Only https:// URLs are supported"}}) {
        SCOPED_TRACE(c.url);
        auto task = start(Request{.url = c.url});
        ASSERT_TRUE(task.is_ready());
        const Result r = *task.take();
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.message, c.message);
    }
    EXPECT_TRUE(has_backend());
}

TEST(Start, TaskDroppedBeforeAWorkerRunsItIsCanceledWithoutTraffic) {
    // Occupy every worker so that the request waits in the queue. The workers outlive the
    // test body, so what they touch is shared with them.
    struct Gate {
        std::latch release{1};
        std::atomic<int> running{0};
    };
    auto gate = std::make_shared<Gate>();
    // This count has to match the number of workers. With fewer workers the wait for 8 would time
    // out, and with more the request could start at once.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(nimbrel::task::submit_task(
            [gate](TaskSignals*) {
                gate->running.fetch_add(1);
                gate->release.wait();
            },
            nullptr));
    }
    ASSERT_TRUE(orv::test::wait_for([&] { return gate->running.load() == 8; }));

    // Port 1 refuses connections: contacting it would fail with "Failed to connect".
    auto task = start(Request{.url = "https://127.0.0.1:1/"});
    // Kept because the result can no longer be reached through the task once it is dropped.
    auto state = task.state();
    EXPECT_FALSE(task.is_ready());
    // Must come before the gate opens, or a freed worker could start the request first.
    task = {};
    gate->release.count_down();
    // The value is read only after the status has left Pending.
    ASSERT_TRUE(orv::test::wait_for([&] { return state->status.load() != TaskStatus::Pending; }));
    EXPECT_EQ(state->value->error, Error::Canceled);
    EXPECT_EQ(state->value->message, "Request canceled");
}

TEST(Start, PoolShuttingDownRefusesTheRequest) {
    std::latch release(1);
    std::atomic<bool> stop_began{false};
    auto signals = std::make_shared<TaskSignals>();
    // This task keeps the shutdown in progress: it waits for the cancel request, reports it and
    // then blocks until released.
    ASSERT_TRUE(nimbrel::task::submit_task(
        [&](TaskSignals* s) {
            while (!s->cancel_requested.load()) std::this_thread::yield();
            stop_began = true;
            release.wait();
        },
        signals));
    std::thread stopper([] { nimbrel::task::shutdown_pool(); });
    ASSERT_TRUE(orv::test::wait_for([&] { return stop_began.load(); }));

    auto task = start(Request{.url = "https://127.0.0.1:1/"});
    ASSERT_TRUE(task.is_ready());
    const Result r = *task.take();
    EXPECT_EQ(r.error, Error::TransportFailed);
    EXPECT_EQ(r.message, "HTTP worker pool could not accept the request");
    // Released before the join, since a shutdown that waits for its running task could not return
    // otherwise.
    release.count_down();
    stopper.join();
}

} // namespace
