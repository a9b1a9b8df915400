/*
 * Drives a thread pool whose enqueue takes a callable paired with an optional signal block and
 * starts workers on demand. Tasks run on other threads, so each test steers them with latches: a
 * task counts down, the test waits, then reads the pool's counters. A latch proves that a task
 * reached a point, not that its worker has gone idle or ended, so those later states are polled
 * with wait_for. Most tests set a very long idle timeout to keep worker counts still while they
 * are compared.
 */
#include "framework/task/worker_pool.h"

#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <stdexcept>
#include <system_error>

namespace {

using namespace nimbrel::task;
using nimbrel::detail::TaskSignals;
using orv::test::wait_for;

// Linux lists one directory per thread under /proc/self/task. The count includes the calling
// thread, so it is meaningful only against a baseline taken earlier.
std::size_t process_threads() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// With an hour to wait, no idle worker times out during a test, so counts change for the reason
// under test alone.
PoolOptions long_idle() {
    PoolOptions o;
    o.idle_timeout = std::chrono::hours(1);
    return o;
}

TEST(WorkerPool, DefaultsAreEightWorkersAndThirtySecondsIdle) {
    PoolOptions o;
    EXPECT_EQ(o.max_workers, 8u);
    EXPECT_EQ(o.idle_timeout, std::chrono::seconds(30));
}

TEST(WorkerPool, StartsWorkersOnlyWhenQueuedWorkOutnumbersIdleWorkers) {
    WorkerPool pool(long_idle());
    EXPECT_EQ(pool.live_workers(), 0u);
    std::latch first(1);
    ASSERT_TRUE(pool.enqueue({[&](TaskSignals*) { first.count_down(); }, nullptr}));
    // Read without waiting: the record must exist by the time enqueue returns, even if the thread
    // has not run yet.
    EXPECT_EQ(pool.worker_records(), 1u);
    first.wait();
    // The latch opens inside the task, before the worker is idle again. Without this poll the
    // second enqueue could find no idle worker and start another, and the expected count of 1
    // would fail at random.
    ASSERT_TRUE(wait_for([&] { return pool.idle_workers() == 1; }));

    std::latch second(1);
    ASSERT_TRUE(pool.enqueue({[&](TaskSignals*) { second.count_down(); }, nullptr}));
    second.wait();
    EXPECT_EQ(pool.worker_records(), 1u);
    EXPECT_EQ(pool.live_workers(), 1u);
}

TEST(WorkerPool, NeverRunsMoreThanEightWorkers) {
    WorkerPool pool(long_idle());
    std::latch started(8), release(1), done(9);
    std::atomic<int> running{0}, peak{0};
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(pool.enqueue({[&](TaskSignals*) {
                                      int now = ++running;
                                      // Raises peak to the highest value seen. A failed exchange
                                      // reloads p, so if 6 is stored while this thread holds 5,
                                      // the next check 5 > 6 ends the loop and the 6 stays.
                                      for (int p = peak; now > p && !peak.compare_exchange_weak(p, now);) {}
                                      started.count_down();
                                      release.wait();
                                      // Runs before this worker can take another task, so the
                                      // ninth task counts at most eight running, itself included.
                                      --running;
                                      done.count_down();
                                  },
                                  nullptr}));
    }
    // Eight tasks are now held at release, which leaves the ninth in the queue and makes both
    // counts below stable.
    started.wait();
    EXPECT_EQ(pool.live_workers(), 8u);
    EXPECT_EQ(pool.queued(), 1u);
    release.count_down();
    done.wait();
    EXPECT_EQ(peak.load(), 8);
}

TEST(WorkerPool, RunsTasksInSubmissionOrder) {
    PoolOptions o = long_idle();
    // With one worker, run order equals dequeue order. Several workers could append out of order
    // even from a first-in, first-out queue.
    o.max_workers = 1;
    WorkerPool pool(o);
    std::mutex m;
    std::vector<int> order;
    std::latch done(20);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pool.enqueue({[&, i](TaskSignals*) {
                                      std::lock_guard lock(m);
                                      order.push_back(i);
                                      done.count_down();
                                  },
                                  nullptr}));
    done.wait();
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST(WorkerPool, IdleWorkersEndAndLeaveNoThreads) {
    // Taken before the pool exists, so threads of the test process itself cancel out.
    const std::size_t baseline = process_threads();
    PoolOptions o;
    o.idle_timeout = std::chrono::milliseconds(5);
    WorkerPool pool(o);
    std::latch done(3);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.enqueue({[&](TaskSignals*) { done.count_down(); }, nullptr}));
    done.wait();
    // The pool counts a worker as gone slightly before the system drops its thread, hence a second
    // poll on the thread count.
    ASSERT_TRUE(wait_for([&] { return pool.live_workers() == 0; }));
    // Ended workers are joined by the next submission, which starts a fresh one.
    ASSERT_TRUE(wait_for([&] { return process_threads() == baseline; }));
    std::latch again(1);
    ASSERT_TRUE(pool.enqueue({[&](TaskSignals*) { again.count_down(); }, nullptr}));
    // The records of the earlier workers must be cleared within this enqueue; otherwise they would
    // add to the new one.
    EXPECT_EQ(pool.worker_records(), 1u);
    again.wait();
    ASSERT_TRUE(wait_for([&] { return pool.live_workers() == 0; }));
}

TEST(WorkerPool, FailingTaskIsLoggedAndItsWorkerGoesOn) {
    orv::test::LogCapture log;
    PoolOptions o = long_idle();
    o.max_workers = 1;
    WorkerPool pool(o);
    std::latch done(1);
    // An exception leaving a thread function would terminate the process, so the worker has to
    // catch it, including thrown values not derived from std::exception.
    ASSERT_TRUE(pool.enqueue({[](TaskSignals*) { throw std::runtime_error("boom"); }, nullptr}));
    ASSERT_TRUE(pool.enqueue({[](TaskSignals*) { throw 42; }, nullptr}));
    // An empty Work is accepted here and fails when run. Just the prefix of its log line is
    // checked below.
    ASSERT_TRUE(pool.enqueue({Work{}, nullptr}));
    ASSERT_TRUE(pool.enqueue({[&](TaskSignals*) { done.count_down(); }, nullptr}));
    // The fourth task follows the three failures on the same worker, so their log entries exist,
    // in order, once this returns.
    done.wait();
    EXPECT_EQ(pool.live_workers(), 1u);
    EXPECT_EQ(pool.worker_records(), 1u);
    auto texts = log.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "worker_main: boom");
    EXPECT_EQ(texts[1], "worker_main: unknown exception");
    EXPECT_EQ(texts[2].rfind("worker_main: ", 0), 0u);
    EXPECT_EQ(log.records()[0].category, "nimbrel::task");
}

TEST(WorkerPool, RefusesWhenNoWorkerCanStart) {
    orv::test::LogCapture log;
    PoolOptions o = long_idle();
    // Stands in for thread creation and throws the type std::thread itself throws when the system
    // has no threads left. With no worker to run it, the task must be taken back out of the queue.
    o.start_thread = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    WorkerPool pool(o);
    auto signals = std::make_shared<TaskSignals>();
    EXPECT_FALSE(pool.enqueue({[](TaskSignals*) {}, signals}));
    EXPECT_EQ(pool.queued(), 0u);
    EXPECT_EQ(pool.live_workers(), 0u);
    EXPECT_EQ(pool.worker_records(), 0u);
    ASSERT_FALSE(log.texts().empty());
    EXPECT_EQ(log.texts()[0].rfind("Could not start task worker: ", 0), 0u);
}

TEST(WorkerPool, TaskWaitsForALiveWorkerWhenAnotherCannotStart) {
    std::atomic<int> starts{0};
    PoolOptions o = long_idle();
    o.start_thread = [&](std::function<void()> body) -> std::thread {
        // The post-increment yields 0 for the first start, which succeeds, and 1 for the second,
        // which throws.
        if (starts++ > 0) throw std::runtime_error("no more threads");
        return std::thread(std::move(body));
    };
    WorkerPool pool(o);
    std::latch busy(1), release(1), done(1);
    ASSERT_TRUE(pool.enqueue({[&](TaskSignals*) {
                                  busy.count_down();
                                  release.wait();
                              },
                              nullptr}));
    busy.wait();
    {
        orv::test::LogCapture log;
        // Accepted despite the failed start, because the busy worker will reach this task once it
        // is released.
        ASSERT_TRUE(pool.enqueue({[&](TaskSignals*) { done.count_down(); }, nullptr}));
        EXPECT_TRUE(log.contains("Could not start task worker: no more threads"));
    }
    EXPECT_EQ(pool.queued(), 1u);
    release.count_down();
    done.wait();
}

TEST(WorkerPool, StopCancelsAndDrainsQueuedWorkThenRefuses) {
    PoolOptions o = long_idle();
    o.max_workers = 1;
    WorkerPool pool(o);
    std::latch busy(1), release(1);
    std::vector<std::shared_ptr<TaskSignals>> signals;
    std::atomic<int> ran_cancelled{0};
    signals.push_back(std::make_shared<TaskSignals>());
    ASSERT_TRUE(pool.enqueue({[&](TaskSignals* s) {
                                  busy.count_down();
                                  release.wait();
                                  if (s->cancel_requested) ++ran_cancelled;
                              },
                              signals.back()}));
    busy.wait();
    for (int i = 0; i < 4; ++i) {
        signals.push_back(std::make_shared<TaskSignals>());
        ASSERT_TRUE(pool.enqueue({[&](TaskSignals* s) {
                                      if (s->cancel_requested) ++ran_cancelled;
                                  },
                                  signals.back()}));
    }
    // stop() waits for the running task, which waits for release. Called on this thread it would
    // block before release could be opened.
    std::thread stopper([&] { pool.stop(); });
    // Opening release after the flag is set guarantees that the first task sees its cancellation.
    // The queued four still run and see theirs, giving 1 + 4 = 5.
    ASSERT_TRUE(wait_for([&] { return signals[0]->cancel_requested.load(); }));
    release.count_down();
    stopper.join();
    EXPECT_EQ(ran_cancelled.load(), 5);
    EXPECT_EQ(pool.live_workers(), 0u);
    EXPECT_EQ(pool.worker_records(), 0u);
    for (auto& s : signals) EXPECT_TRUE(s->cancel_requested);
    pool.stop(); // a second stop returns at once
    EXPECT_FALSE(pool.enqueue({[](TaskSignals*) {}, nullptr}));
}

TEST(WorkerPool, WorkWithoutSignalBlockReceivesNull) {
    WorkerPool pool(long_idle());
    std::latch done(1);
    // A non-null start value, not dereferenced, shows that the null seen later came from the
    // task's argument.
    TaskSignals* seen = reinterpret_cast<TaskSignals*>(1);
    ASSERT_TRUE(pool.enqueue({[&](TaskSignals* s) {
                                  seen = s;
                                  done.count_down();
                              },
                              nullptr}));
    done.wait();
    EXPECT_EQ(seen, nullptr);
}

TEST(WorkerPool, TaskMaySubmitMoreWork) {
    WorkerPool pool(long_idle());
    std::latch done(1);
    ASSERT_TRUE(pool.enqueue({[&](TaskSignals*) {
                                  // Submitting from inside a task would hang if the pool held its
                                  // lock while running tasks.
                                  pool.enqueue({[&](TaskSignals*) { done.count_down(); }, nullptr});
                              },
                              nullptr}));
    done.wait();
}

} // namespace
