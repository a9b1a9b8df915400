// The render worker's queue and thread: posting order, inline posts, fences, back-pressure,
// stopping, and jobs posted after the queue closed.
#include <gtest/gtest.h>

#include "console/gfx/render_worker.h"
#include "console/gfx/runtime.h"
#include "console/log/log.h"

#include <string>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace vantor::gfx;
namespace rw = vantor::gfx::render_worker;

namespace {

// A gate a job blocks on until the test opens it.
struct Gate {
    // Guards both flags. One condition variable serves the job and the test, which is why every
    // change notifies all waiters.
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    bool entered = false;
    // Runs on the worker: it reports its arrival, then blocks. The wait gives the mutex up, so
    // release() can get in, and a gate opened beforehand lets the job straight through.
    void wait() {
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    // Once this returns, the worker has taken the job off the queue and is stuck inside it, so
    // queue counts no longer move by themselves.
    void wait_entered() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return entered; });
    }
    // Nothing closes the gate again, so each one serves a single use.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// The worker counts a job as pending until just after it signals the job's fence.
bool becomes_idle() {
    // Bounded, so a worker that never goes idle fails the test instead of hanging it.
    for (int i = 0; i < 100000; ++i) {
        if (rw::is_idle()) return true;
        std::this_thread::yield();
    }
    return false;
}

class WorkerTest : public testing::Test {
protected:
    void SetUp() override { rw::start(); }
    void TearDown() override { rw::stop(); }
};

} // namespace

TEST_F(WorkerTest, JobsRunInOrderAndNestedPostsRunInline) {
    std::vector<int> order;
    std::mutex m;
    auto note = [&](int v) {
        std::lock_guard lock(m);
        order.push_back(v);
    };
    // The nested post runs inside this job, so 2 lands between 1 and 3 even if the job that notes
    // 4 is already waiting.
    rw::submit_task([&] {
        note(1);
        EXPECT_TRUE(rw::is_worker_thread());
        rw::submit_task([&] { note(2); }); // ahead of everything still queued
        rw::sync();                        // on the worker: returns at once
        note(3);
    });
    rw::submit_task([&] { note(4); });
    rw::sync();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(rw::is_worker_thread());
    EXPECT_TRUE(becomes_idle());
}

TEST_F(WorkerTest, SyncWaitsForJobsFromEveryThread) {
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) rw::submit_task([&] { done.fetch_add(1); });
        });
    // Joining first puts all 4 * 50 = 200 posts ahead of the fence that sync() waits for.
    for (auto& p : producers) p.join();
    rw::sync();
    EXPECT_EQ(done.load(), 200);
}

TEST_F(WorkerTest, FullQueueBlocksProducerUntilWorkerTakesAJob) {
    Gate gate;
    rw::submit_task([&] { gate.wait(); });
    // Without this wait the gate job could still occupy a slot, and filling the queue below would
    // block the test thread itself.
    gate.wait_entered();
    // The queue is empty by now, but the job being run still counts as pending.
    EXPECT_FALSE(rw::is_idle());
    for (size_t i = 0; i < rw::kQueueCapacity; ++i) rw::submit_task({});
    EXPECT_EQ(rw::queued(), rw::kQueueCapacity);
    std::atomic<bool> posted{false};
    std::thread producer([&] {
        rw::submit_task({});
        posted = true;
    });
    // The producer cannot finish while the queue is full; give it a moment to block.
    for (int i = 0; i < 20 && !posted; ++i) std::this_thread::yield();
    EXPECT_FALSE(posted.load());
    // Ends the running job; the worker then takes the next one, which frees the slot the producer
    // is waiting for.
    gate.release();
    producer.join();
    EXPECT_TRUE(posted.load());
    rw::sync();
    EXPECT_TRUE(becomes_idle());
}

TEST(Worker, StoppedWorkerRunsJobsInlineAndRestartsClean) {
    rw::stop(); // stopping a stopped worker does nothing
    bool ran = false;
    rw::submit_task([&] { ran = true; });
    // A plain bool is enough, because without a worker the job has already run on this thread when
    // submit_task returns.
    EXPECT_TRUE(ran);
    rw::sync();
    rw::start();
    // Starting a running worker must be harmless; the count below shows that the job still runs
    // exactly once.
    rw::start();
    std::atomic<int> count{0};
    rw::submit_task([&] { ++count; });
    rw::stop(); // runs everything ahead of the stop job
    EXPECT_EQ(count.load(), 1);
    EXPECT_TRUE(becomes_idle());
    rw::start();
    EXPECT_EQ(rw::queued(), 0u);
    rw::stop();
}

TEST(JobQueue, ClosedQueueRefusesJobsAndReleasesTheirWaiters) {
    rw::JobQueue queue(4);
    auto fence = std::make_shared<rw::SyncState>();
    queue.close();
    rw::Job refused;
    // A refused job is handed back through the second argument together with its fence, so the
    // caller can signal it and nobody waits forever.
    EXPECT_FALSE(queue.push(rw::Job{rw::JobKind::Task, 0, 0, {}, fence}, &refused));
    rw::signal(refused.fence);
    EXPECT_TRUE(fence->done);
    bool closed_and_empty = false;
    // With a zero timeout an empty result could also mean that nothing came in time; the flag
    // tells a closed, drained queue apart from that.
    EXPECT_FALSE(queue.pop_for(std::chrono::milliseconds(0), closed_and_empty));
    EXPECT_TRUE(closed_and_empty);
    // Reset drops queued jobs without running them, but their fences are signalled.
    queue.reset();
    auto queued_fence = std::make_shared<rw::SyncState>();
    bool ran = false;
    // The fence can only be signalled by the second reset if this push was accepted, so the first
    // reset must have reopened the queue.
    queue.push(rw::Job{rw::JobKind::Task, 0, 0, [&] { ran = true; }, queued_fence});
    queue.reset();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(queued_fence->done);
}

TEST(Worker, SyncDuringStopDoesNotHang) {
    rw::start();
    Gate gate;
    rw::submit_task([&] { gate.wait(); });
    gate.wait_entered();
    // Stop and sync race on purpose; either may reach the queue first and both have to return.
    std::thread stopper([] { rw::stop(); });
    std::thread syncer([] { rw::sync(); });
    gate.release();
    stopper.join();
    syncer.join(); // its fence was either run before the stop job or released by the reset
    EXPECT_FALSE(rw::running());
}

namespace {
std::mutex g_log_mutex;
std::vector<std::string> g_log;
// Copies by length, so the message need not end in a zero byte. Lines are kept for the whole run,
// across tests.
void capture(int32_t, const char*, const char* message, uint32_t length) {
    std::lock_guard lock(g_log_mutex);
    g_log.emplace_back(message, length);
}
bool logged(const std::string& needle) {
    std::lock_guard lock(g_log_mutex);
    for (const auto& l : g_log)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}
} // namespace

TEST(Worker, LongSyncLogsAWatchdogLine) {
    vantor::set_log_sink(&capture);
    // At one nanosecond practically any wait counts as too long, so the line appears without a
    // real delay.
    rw::set_watchdog_threshold(std::chrono::nanoseconds(1));
    rw::start();
    Gate gate;
    rw::submit_task([&] { gate.wait(); });
    gate.wait_entered();
    // The gate opens only after the line was logged, so sync() cannot finish before the watchdog
    // has spoken.
    std::thread releaser([&] {
        while (!logged("Render worker sync still waiting")) std::this_thread::yield();
        gate.release();
    });
    rw::sync();
    releaser.join();
    rw::stop();
    // The threshold is global and has to be restored for later tests.
    rw::set_watchdog_threshold(std::chrono::seconds(5));
    vantor::set_log_sink(nullptr);
    EXPECT_TRUE(logged("Render worker sync still waiting"));
}

TEST(Worker, EventProcessingIsQueuedOnceAndRunsAtOnceOnTheWorker) {
    rw::start();
    Gate gate;
    rw::submit_task([&] { gate.wait(); });
    gate.wait_entered();
    // The worker is held in the gate, so the count can change only through the posts made here.
    // Two requests then add a single entry.
    size_t before = rw::queued();
    vantor::gfx::enqueue_process_events();
    vantor::gfx::enqueue_process_events();
    EXPECT_EQ(rw::queued(), before + 1);
    rw::submit_task([&] {
        size_t q = rw::queued();
        vantor::gfx::enqueue_process_events(); // on the worker: processed at once, nothing posted
        EXPECT_EQ(rw::queued(), q);
    });
    gate.release();
    rw::sync();
    rw::stop();
}

TEST(Staging, CancelledMappingWarnsAndLeavesTheBufferUnmapped) {
    vantor::set_log_sink(&capture);
    // Lowers the filter so that the message under test is sure to reach the sink.
    vantor::set_minimum_log_level(VANTOR_LOG_DEBUG);
    vantor::gfx::on_staging_mapped_status(3, false, 2, "cancelled here");
    EXPECT_TRUE(logged("Buffer mapping CallbackCancelled: cancelled here"));
    EXPECT_EQ(vantor::gfx::staging_state(3), vantor::gfx::StagingState::Unmapped);
    // Brings the buffer to Mapped first, so the Unmapped state after status 4 is a real change and
    // not a leftover of the cancelled case.
    vantor::gfx::on_staging_mapped_status(3, false, 1, "");
    EXPECT_EQ(vantor::gfx::staging_state(3), vantor::gfx::StagingState::Mapped);
    vantor::gfx::on_staging_mapped_status(3, false, 4, "aborted");
    EXPECT_EQ(vantor::gfx::staging_state(3), vantor::gfx::StagingState::Unmapped);
    vantor::set_log_sink(nullptr);
}
