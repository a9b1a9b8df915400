// Compile scheduling with injected jobs: queues and priorities, the frame budget without a
// compile thread, the compile thread's order, blocking requests, prune arming and shutdown.
#include "console/gfx/pipeline_cache/compile_scheduler.h"

#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace vantor::gfx::pipeline_cache;

namespace {

struct Fake {
    int count = 1; // pipelines produced: 0 failed, 2 with an alpha prepass
    uint64_t id = 0;
    int pipeline_count() const { return count; }
    bool usable() const { return count > 0; }
};

using Scheduler = CompileScheduler<Fake>;

// Records the order of compiles; a job may wait on a gate first.
struct Jobs {
    std::mutex mutex;
    std::vector<uint64_t> order;
    std::shared_future<void> gate;
    std::atomic<int> gated_running{0};

    Scheduler::Job make(uint64_t key, int count = 1, bool gated = false) {
        return [this, key, count, gated] {
            if (gated) {
                ++gated_running;
                gate.wait();
            }
            std::lock_guard lock(mutex);
            order.push_back(key);
            return Fake{count, key};
        };
    }
    std::vector<uint64_t> compiled() {
        std::lock_guard lock(mutex);
        return order;
    }
};

struct Counters {
    std::atomic<uint32_t> queued{0}, created{0};
    std::atomic<int> prunes{0};
    std::mutex mutex;
    std::vector<uint64_t> failed;

    Scheduler::Hooks hooks() {
        Scheduler::Hooks h;
        h.queued = &queued;
        h.created = &created;
        h.prune = [this] { ++prunes; };
        h.failed = [this](uint64_t key) {
            std::lock_guard lock(mutex);
            failed.push_back(key);
        };
        return h;
    }
};

TEST(CompileSchedulerTest, InlineBudgetRows) {
    struct Row {
        const char* name;
        std::vector<std::pair<int, RequestPriority>> requests; // pipeline count, priority
        size_t compiled_inline;                                // compiled before end_frame
        size_t compiled_after_end_frame;
    };
    const RequestPriority N = RequestPriority::Normal, B = RequestPriority::Blocking, P = RequestPriority::Precompile;
    std::vector<Row> rows = {
        {"five fit, the sixth waits", {{1, N}, {1, N}, {1, N}, {1, N}, {1, N}, {1, N}}, 5, 5},
        {"prepass pipelines count twice", {{2, N}, {2, N}, {1, N}, {1, N}}, 3, 3},
        {"a failed compile counts one", {{0, N}, {0, N}, {0, N}, {0, N}, {0, N}, {1, N}}, 5, 5},
        {"blocking exceeds the budget", {{1, N}, {1, N}, {1, N}, {1, N}, {1, N}, {1, B}, {1, B}}, 7, 7},
        {"precompile work also inline", {{1, P}, {1, P}, {1, P}}, 3, 3},
        {"end_frame drains within the budget", {{2, N}, {2, N}, {2, N}, {1, P}, {1, P}}, 3, 3},
    };
    for (const Row& row : rows) {
        Jobs jobs;
        Counters counters;
        Scheduler s;
        s.start(false, counters.hooks());
        uint64_t key = 1;
        for (auto [count, priority] : row.requests) {
            const uint64_t k = key++;
            s.lookup_or_compile(k, jobs.make(k, count), priority);
        }
        EXPECT_EQ(jobs.compiled().size(), row.compiled_inline) << row.name;
        s.end_frame(); // the budget is spent: nothing more this frame
        EXPECT_EQ(jobs.compiled().size(), row.compiled_after_end_frame) << row.name;
        s.begin_frame();
        s.end_frame();
        EXPECT_EQ(jobs.compiled().size(), row.requests.size()) << row.name;
        EXPECT_EQ(counters.queued.load(), 0u) << row.name;
    }
}

TEST(CompileSchedulerTest, EndFrameRunsQueuedWorkWithinTheBudget) {
    Jobs jobs;
    Counters counters;
    Scheduler s;
    s.start(false, counters.hooks());
    for (uint64_t k = 1; k <= 5; ++k) s.lookup_or_compile(k, jobs.make(k), RequestPriority::Normal);
    for (uint64_t k = 6; k <= 13; ++k) s.lookup_or_compile(k, jobs.make(k), RequestPriority::Precompile);
    EXPECT_EQ(counters.queued.load(), 8u);
    s.begin_frame();
    s.end_frame();
    EXPECT_EQ(jobs.compiled().size(), 10u);
    EXPECT_EQ(counters.queued.load(), 3u);
    EXPECT_EQ(counters.created.load(), 10u);
    // A blocking request for a queued key takes it out of the queue and compiles it now.
    s.lookup_or_compile(13, jobs.make(13), RequestPriority::Blocking);
    EXPECT_EQ(jobs.compiled().back(), 13u);
    EXPECT_EQ(counters.queued.load(), 2u);
    // A second request for a compiled key compiles nothing.
    s.lookup_or_compile(13, jobs.make(13), RequestPriority::Blocking);
    EXPECT_EQ(jobs.compiled().size(), 11u);
}

TEST(CompileSchedulerTest, FailedCompilesStayAndAreReportedOnce) {
    Jobs jobs;
    Counters counters;
    Scheduler s;
    s.start(false, counters.hooks());
    s.lookup_or_compile(7, jobs.make(7, 0), RequestPriority::Normal);
    s.lookup_or_compile(7, jobs.make(7, 0), RequestPriority::Blocking); // found: neither compiles nor waits
    Fake out;
    EXPECT_FALSE(s.find_compiled(7, out));
    EXPECT_TRUE(s.is_compiled(7));
    EXPECT_EQ(jobs.compiled().size(), 1u);
    EXPECT_EQ(counters.failed, std::vector<uint64_t>{7});
    EXPECT_EQ(counters.created.load(), 0u);
    s.lookup_or_compile(8, jobs.make(8, 2), RequestPriority::Normal);
    ASSERT_TRUE(s.find_compiled(8, out));
    EXPECT_EQ(out.id, 8u);
    EXPECT_EQ(counters.created.load(), 2u);
}

// A scheduler with a compile thread that is busy with a gated job (key `busy`) until `open`.
struct BusyThread {
    Jobs jobs;
    std::promise<void> gate;
    Counters counters;
    Scheduler s;

    bool start(uint64_t busy) {
        jobs.gate = gate.get_future().share();
        s.start(true, counters.hooks());
        s.lookup_or_compile(busy, jobs.make(busy, 1, true), RequestPriority::Normal);
        return orv::test::wait_for([&] { return jobs.gated_running.load() == 1; });
    }
    void open() { gate.set_value(); }
};

TEST(CompileSchedulerTest, CompileThreadServesHighQueueFirst) {
    BusyThread b;
    ASSERT_TRUE(b.start(100));
    auto& [jobs, gate, counters, s] = b;
    s.lookup_or_compile(1, jobs.make(1), RequestPriority::Precompile);
    s.lookup_or_compile(2, jobs.make(2), RequestPriority::Precompile);
    s.lookup_or_compile(3, jobs.make(3), RequestPriority::Normal);
    s.lookup_or_compile(4, jobs.make(4), RequestPriority::Precompile);
    s.lookup_or_compile(2, jobs.make(2), RequestPriority::Normal);     // to the back of the high queue
    s.lookup_or_compile(4, jobs.make(4), RequestPriority::Precompile); // stays
    // Blocking requests from other threads go to the front; the latest first.
    std::atomic<int> returned{0};
    std::thread b1([&] {
        s.lookup_or_compile(1, jobs.make(1), RequestPriority::Blocking);
        EXPECT_TRUE(s.is_compiled(1));
        ++returned;
    });
    ASSERT_TRUE(orv::test::wait_for([&] { return s.blocked_requests() == 1; }));
    std::thread b2([&] {
        s.lookup_or_compile(5, jobs.make(5), RequestPriority::Blocking);
        ++returned;
    });
    ASSERT_TRUE(orv::test::wait_for([&] { return s.blocked_requests() == 2; }));
    EXPECT_EQ(counters.queued.load(), 6u);
    EXPECT_EQ(returned.load(), 0);
    b.open();
    b1.join();
    b2.join();
    ASSERT_TRUE(orv::test::wait_for([&] { return counters.queued.load() == 0u; }));
    auto order = jobs.compiled();
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], 100u);
    // 5 and 1 were put in front (5 last, so first), then 3 and 2 in high-queue order, then 4.
    std::vector<uint64_t> rest(order.begin() + 1, order.end());
    EXPECT_EQ(rest, (std::vector<uint64_t>{5, 1, 3, 2, 4}));
    EXPECT_EQ(counters.created.load(), 6u);
}

TEST(CompileSchedulerTest, PruneRunsOnceWhenArmedWorkDrains) {
    Jobs jobs;
    Counters counters;
    Scheduler s;
    s.start(true, counters.hooks());
    for (uint64_t k = 1; k <= 20; ++k) s.lookup_or_compile(k, jobs.make(k), RequestPriority::Precompile);
    s.arm_prune();
    ASSERT_TRUE(orv::test::wait_for([&] { return jobs.compiled().size() == 20; }));
    // Armed after the thread may have drained already: the prune then waits for the next drain.
    s.lookup_or_compile(21, jobs.make(21), RequestPriority::Blocking);
    ASSERT_TRUE(orv::test::wait_for([&] { return counters.prunes.load() == 1; }));
    s.lookup_or_compile(22, jobs.make(22), RequestPriority::Blocking);
    s.stop();
    EXPECT_EQ(counters.prunes.load(), 1);
}

TEST(CompileSchedulerTest, StopDiscardsQueuedWorkAndReleasesWaiters) {
    BusyThread b;
    ASSERT_TRUE(b.start(1));
    auto& [jobs, gate, counters, s] = b;
    for (uint64_t k = 2; k <= 6; ++k) s.lookup_or_compile(k, jobs.make(k), RequestPriority::Normal);
    std::thread waiter([&] { s.lookup_or_compile(9, jobs.make(9), RequestPriority::Blocking); });
    ASSERT_TRUE(orv::test::wait_for([&] { return counters.queued.load() == 7u; }));
    std::thread stopper([&] { s.stop(); });
    ASSERT_TRUE(orv::test::wait_for([&] { return s.stopping(); }));
    b.open();
    stopper.join();
    waiter.join();
    EXPECT_LE(jobs.compiled().size(), 1u); // only the job that was running
    EXPECT_EQ(counters.queued.load(), 0u);
    EXPECT_EQ(counters.created.load(), 0u);
    EXPECT_FALSE(s.is_compiled(2));
}

} // namespace
