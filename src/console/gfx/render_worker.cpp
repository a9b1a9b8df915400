/*
 * Runs posted jobs one after another on a single thread, fed by a mutex-guarded ring. post()
 * queues a job or runs it on the spot, and thread_main() pops queued jobs, runs them and signals
 * their fences. The pending counter covers a queued job from just before its push until it has
 * run. sync() posts an empty job with a fence, so its signal means that the jobs queued earlier
 * are done.
 */
#include "console/gfx/render_worker.h"

#include "console/log/log.h"
#include "console/thread/thread_setup.h"
#include "framework/crash/thread_start.h"

#include <atomic>
#include <thread>

namespace vantor::gfx::render_worker {

namespace {

struct Worker {
    JobQueue queue{kQueueCapacity};
    std::atomic<bool> running{false};
    std::atomic<int64_t> pending{0};
    std::atomic<std::thread::id> thread_id{};
    std::jthread thread;
    std::atomic<int64_t> watchdog_ns{5'000'000'000};
};

Worker& worker() {
    static Worker w;
    return w;
}

void run(Job& job) {
    if (job.task) job.task();
    signal(job.fence);
}

// A popped job goes before a stop request, which is looked at only when a pop comes back empty.
// The 1 ms timeout bounds how long an idle worker takes to notice that request.
void thread_main(std::stop_token stop) {
    Worker& w = worker();
    w.thread_id = std::this_thread::get_id();
    for (;;) {
        bool closed_and_empty = false;
        std::optional<Job> job = w.queue.pop_for(std::chrono::milliseconds(1), closed_and_empty);
        if (job) {
            run(*job);
            w.pending.fetch_sub(1);
            if (job->kind == JobKind::Stop) break;
            continue;
        }
        if (closed_and_empty || stop.stop_requested()) break;
    }
    w.thread_id = std::thread::id{};
}

} // namespace

// The flag is set under the mutex, so a waiter cannot test it, miss the notify and then sleep.
void signal(const std::shared_ptr<SyncState>& state) {
    if (!state) return;
    {
        std::lock_guard lock(state->mutex);
        state->done = true;
    }
    state->cv.notify_all();
}

bool JobQueue::push(Job&& job, Job* refused) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return closed_ || count_ < capacity_; });
    if (closed_) {
        if (refused) *refused = std::move(job);
        return false;
    }
    // The index wraps: with 256 slots, head_ at 250 and 10 jobs queued, the new job goes to slot
    // 260 % 256 = 4.
    jobs_[(head_ + count_++) % capacity_] = std::move(job);
    lock.unlock();
    not_empty_.notify_one();
    return true;
}

// An empty result means a timeout or a closed queue, and closed_and_empty tells them apart. A
// closed queue still hands out the jobs it holds; the flag turns true on the call that finds none
// left.
std::optional<Job> JobQueue::pop_for(std::chrono::milliseconds timeout, bool& closed_and_empty) {
    std::unique_lock lock(mutex_);
    not_empty_.wait_for(lock, timeout, [&] { return closed_ || count_ != 0; });
    closed_and_empty = closed_ && count_ == 0;
    if (count_ == 0) return std::nullopt;
    Job job = std::move(jobs_[head_]);
    jobs_[head_] = Job{};
    head_ = (head_ + 1) % capacity_;
    --count_;
    lock.unlock();
    not_full_.notify_one();
    return job;
}

void JobQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    not_empty_.notify_all();
    not_full_.notify_all();
}

void JobQueue::reset() {
    std::vector<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        for (; count_ != 0; --count_, head_ = (head_ + 1) % capacity_) dropped.push_back(std::move(jobs_[head_]));
        for (Job& slot : jobs_) slot = Job{};
        head_ = 0;
        closed_ = false;
    }
    not_full_.notify_all();
    // A dropped job never runs, but whoever waits on its fence is let go.
    for (Job& job : dropped) signal(job.fence);
}

size_t JobQueue::size() {
    std::lock_guard lock(mutex_);
    return count_;
}

void post(Job job) {
    Worker& w = worker();
    // Queuing from the worker could block for good on a full ring, since the worker is the one
    // that empties it.
    if (is_worker_thread() || !w.running.load()) {
        run(job);
        return;
    }
    // Counted before the push, so is_idle() cannot report an idle worker while this job sits in
    // the queue.
    w.pending.fetch_add(1);
    Job refused;
    if (!w.queue.push(std::move(job), &refused)) {
        w.pending.fetch_sub(1);
        // Posted after the queue closed: the job is dropped, its waiter released.
        signal(refused.fence);
    }
}

void submit_begin_frame(uint64_t frame, std::function<void()> task) {
    post(Job{JobKind::BeginFrame, frame, 0, std::move(task), nullptr});
}
void submit_op(uint64_t frame, uint32_t op_index, std::function<void()> task) {
    post(Job{JobKind::Op, frame, op_index, std::move(task), nullptr});
}
void submit_end_frame(uint64_t frame, std::function<void()> task) {
    post(Job{JobKind::EndFrame, frame, 0, std::move(task), nullptr});
}
void submit_task(std::function<void()> task) { post(Job{JobKind::Task, 0, 0, std::move(task), nullptr}); }

void start() {
    Worker& w = worker();
    if (w.running.exchange(true)) return;
    w.queue.reset();
    w.pending = 0;
    w.thread = nimbrel::crash::start_jthread([](std::stop_token stop) {
        thread::setup_current({"Vantor render worker", 1, 1});
        thread_main(stop);
    });
}

void stop() {
    Worker& w = worker();
    if (!w.running.load()) return;
    // The Stop job queues behind earlier work, so the join waits for that work to run. A job that
    // slipped in behind it is dropped by reset(), which signals its fence and reopens the queue
    // for the next start().
    post(Job{JobKind::Stop, 0, 0, {}, nullptr});
    if (w.thread.joinable()) w.thread.join();
    w.running = false;
    w.queue.close();
    w.queue.reset();
    w.pending = 0;
}

bool running() { return worker().running.load(); }

void sync() {
    if (is_worker_thread()) return;
    // One fence per thread, reused: a thread waits on one sync at a time, and its job signals once.
    thread_local const std::shared_ptr<SyncState> state = std::make_shared<SyncState>();
    {
        // Cleared before the post, since a job run inline signals before post() returns; the loop
        // below then does not wait at all.
        std::lock_guard lock(state->mutex);
        state->done = false;
    }
    post(Job{JobKind::Task, 0, 0, {}, state});
    std::unique_lock lock(state->mutex);
    auto threshold = watchdog_threshold();
    auto start = std::chrono::steady_clock::now();
    bool warned = false;
    while (!state->done) {
        if (state->cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return state->done; })) break;
        if (!warned && std::chrono::steady_clock::now() - start > threshold) {
            warned = true;
            log_at(modules::gfx, VANTOR_LOG_WARNING, "Render worker sync still waiting after {} ms ({} jobs queued)",
                   std::chrono::duration_cast<std::chrono::milliseconds>(threshold).count(), queued());
        }
    }
}

bool is_worker_thread() {
    std::thread::id id = worker().thread_id.load();
    return id != std::thread::id{} && id == std::this_thread::get_id();
}

// Includes the job being run, unlike queued(), which stops counting a job once it is popped.
bool is_idle() { return worker().pending.load() == 0; }
size_t queued() { return worker().queue.size(); }

void set_watchdog_threshold(std::chrono::nanoseconds threshold) { worker().watchdog_ns = threshold.count(); }
std::chrono::nanoseconds watchdog_threshold() { return std::chrono::nanoseconds(worker().watchdog_ns.load()); }

} // namespace vantor::gfx::render_worker
