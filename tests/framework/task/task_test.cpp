/*
 * Checks a move-only style of task whose result is taken once, mapped to another value or
 * cancelled. The tests play the producer: they hold shares of the task's state and signals,
 * complete the state by hand and watch the cancel flag. A value or exception goes from the state
 * to take, or through map into a new task. Dropping the last task that waits for a pending result
 * raises the flag for the producer.
 */
#include "framework/task/task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

using nimbrel::Task;
using nimbrel::detail::make_ready_task;

// A task together with the producer's shares of its state and signals.
struct Produced {
    // Must stay the first member: members are initialised in declaration order, and the two below
    // read from it.
    Task<int> task = Task<int>::create();
    std::shared_ptr<nimbrel::detail::TaskState<int>> state = task.state();
    std::shared_ptr<nimbrel::detail::TaskSignals> signals = task.signals();
};

TEST(Task, EmptyTaskDoesNothing) {
    Task<int> empty;
    EXPECT_FALSE(empty.valid());
    EXPECT_FALSE(empty.is_ready());
    EXPECT_FALSE(empty.take().has_value());
    empty.cancel();
    bool called = false;
    // Mapping an empty task gives another empty task, not a failed one, and the function is not
    // called.
    Task<int> mapped = std::move(empty).map([&](int v) {
        called = true;
        return v;
    });
    EXPECT_FALSE(mapped.valid());
    EXPECT_FALSE(called);
}

TEST(Task, TakeYieldsTheValueOnceAndRethrowsFailuresOnce) {
    Task<std::string> ready = make_ready_task(std::string("done"));
    EXPECT_TRUE(ready.is_ready());
    EXPECT_EQ(ready.take().value(), "done");
    EXPECT_TRUE(ready.is_ready()); // consumed still counts as not pending
    EXPECT_FALSE(ready.take().has_value());

    Produced p;
    EXPECT_FALSE(p.task.is_ready());
    EXPECT_FALSE(p.task.take().has_value());
    // The stored exception counts as the result: the first take throws it, and the next returns
    // nothing, as after a value.
    p.state->set_exception(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_THROW(p.task.take(), std::runtime_error);
    EXPECT_FALSE(p.task.take().has_value());
}

TEST(Task, FirstCompletionWins) {
    struct Case {
        const char* name;
        bool value_first;
    };
    // Later completions are ignored without an error. In the first case 1 is set, then the error,
    // then 2, and take returns 1.
    for (const Case c : {Case{"value then error", true}, Case{"error then value", false}}) {
        SCOPED_TRACE(c.name);
        Produced p;
        auto error = std::make_exception_ptr(std::runtime_error("first"));
        if (c.value_first) {
            p.state->set_value(1);
            p.state->set_exception(error);
            p.state->set_value(2);
            EXPECT_EQ(p.task.take().value(), 1);
        } else {
            p.state->set_exception(error);
            p.state->set_value(2);
            EXPECT_THROW(p.task.take(), std::runtime_error);
        }
    }
}

TEST(Task, MapOnReadyTaskRunsAtOnceOnTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    std::thread::id ran_on;
    Task<std::string> mapped = make_ready_task(21).map([&](int v) {
        ran_on = std::this_thread::get_id();
        return std::to_string(v * 2);
    });
    EXPECT_EQ(ran_on, caller);
    ASSERT_TRUE(mapped.is_ready());
    EXPECT_EQ(mapped.take().value(), "42");
}

TEST(Task, MapOnPendingTaskRunsWhereTheSourceCompletes) {
    Produced p;
    std::thread::id ran_on;
    Task<int> source = std::move(p.task);
    Task<int> mapped = std::move(source).map([&](int v) {
        ran_on = std::this_thread::get_id();
        return v + 1;
    });
    // Mapping moves the state out of the source, so the source is empty even while the result is
    // still pending.
    EXPECT_FALSE(source.valid());
    EXPECT_FALSE(mapped.is_ready());
    std::thread producer([&] { p.state->set_value(1); });
    // Read before the join, because a joined thread no longer reports its id. The join also makes
    // it safe to read ran_on here.
    const auto producer_id = producer.get_id();
    producer.join();
    EXPECT_EQ(ran_on, producer_id);
    ASSERT_TRUE(mapped.is_ready());
    EXPECT_EQ(mapped.take().value(), 2);
    // The mapped task still wants the value, so giving up the source must not cancel the producer.
    EXPECT_FALSE(p.signals->cancel_requested.load());
}

TEST(Task, MapForwardsFailures) {
    // f throws: the mapped task fails with f's exception.
    Task<int> thrown = make_ready_task(1).map([](int) -> int { throw std::invalid_argument("bad"); });
    EXPECT_THROW(thrown.take(), std::invalid_argument);

    // The source failed: f is never called and the source's error comes through.
    Produced p;
    bool called = false;
    Task<int> mapped = std::move(p.task).map([&](int v) {
        called = true;
        return v;
    });
    // Completing the source runs the continuation on this thread before the call returns, so the
    // outcome can be checked at once.
    p.state->set_exception(std::make_exception_ptr(std::out_of_range("source")));
    EXPECT_FALSE(called);
    EXPECT_THROW(mapped.take(), std::out_of_range);
}

TEST(Task, MapOnConsumedTaskFailsWithLogicError) {
    Task<int> task = make_ready_task(3);
    ASSERT_TRUE(task.take().has_value());
    bool called = false;
    Task<int> mapped = std::move(task).map([&](int v) {
        called = true;
        return v;
    });
    // The mistake is not thrown by map itself; it is stored in the mapped task and comes out of
    // its take.
    EXPECT_FALSE(called);
    try {
        mapped.take();
        FAIL() << "expected a logic_error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Cannot map a consumed task");
    }
}

TEST(Task, DroppingAPendingTaskCancelsTheProducer) {
    struct Case {
        const char* name;
        bool complete_first;
        bool expect_cancel;
    };
    for (const Case c : {Case{"pending", false, true}, Case{"ready", true, false}}) {
        SCOPED_TRACE(c.name);
        Produced p;
        {
            // The mapped task dies at the end of this block. While the source is pending, that
            // must raise the flag on the source's own signals; after completion there is nothing
            // left to cancel.
            Task<int> mapped = std::move(p.task).map([](int v) { return v; });
            if (c.complete_first) p.state->set_value(1);
        }
        EXPECT_EQ(p.signals->cancel_requested.load(), c.expect_cancel);
        // The producer still completes; the continuation runs with nobody to take it.
        p.state->set_value(2);
    }
}

TEST(Task, MoveAssignmentCancelsThePendingTaskItReplaces) {
    Produced a;
    Produced b;
    // The task that a held was pending and is dropped, so its producer is cancelled. The one from
    // b lives on in a.task, so its flag stays down until the explicit cancel below.
    a.task = std::move(b.task);
    EXPECT_TRUE(a.signals->cancel_requested.load());
    EXPECT_FALSE(b.signals->cancel_requested.load());
    auto& self = a.task;
    // Moving a task onto itself must neither empty it nor cancel its producer.
    a.task = std::move(self);
    EXPECT_TRUE(a.task.valid());
    EXPECT_FALSE(b.signals->cancel_requested.load());
    a.task.cancel();
    EXPECT_TRUE(b.signals->cancel_requested.load());
}

TEST(Task, CompletionRacingWithMapDeliversExactlyOnce) {
    // Either side may win a round. If the value is set first, map calls the function on this
    // thread; if map comes first, the producer's thread calls it. The counter is atomic for that
    // reason, and many rounds give both orders a chance.
    for (int round = 0; round < 200; ++round) {
        Produced p;
        std::atomic<int> calls{0};
        std::thread producer([&] { p.state->set_value(round); });
        Task<int> mapped = std::move(p.task).map([&](int v) {
            calls.fetch_add(1);
            return v;
        });
        // After the join both the map and the completion are over, so the count is final and take
        // finds the value.
        producer.join();
        EXPECT_EQ(calls.load(), 1);
        EXPECT_EQ(mapped.take().value(), round);
    }
}

} // namespace
