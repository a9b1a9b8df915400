/*
 * Runs queued tasks on threads that are started as needed, up to max_workers, and end after idling
 * for idle_timeout. enqueue adds a task and, when the idle workers cannot cover the queue, a
 * thread; worker_main takes tasks in order and runs them unlocked. mutex_ guards the queue, the
 * counters and the worker records. stop requests cancellation, waits for the workers to drain the
 * queue and end, then joins them.
 */
#include "framework/task/worker_pool.h"

#include "framework/crash/thread_start.h"
#include "framework/log/log.h"

#include <exception>
#include <system_error>

namespace nimbrel::task {

namespace {
using nimbrel::log::Level;
} // namespace

WorkerPool::WorkerPool(PoolOptions options) : options_(std::move(options)) {}

WorkerPool::~WorkerPool() { stop(); }

std::size_t WorkerPool::live_workers() const {
    std::lock_guard lock(mutex_);
    return live_workers_;
}

std::size_t WorkerPool::idle_workers() const {
    std::lock_guard lock(mutex_);
    return idle_workers_;
}

std::size_t WorkerPool::worker_records() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

std::size_t WorkerPool::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool WorkerPool::enqueue(QueuedTask task) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        return false; // `task` is released on return, outside the lock
    }
    reap_finished();

    // Signals expire once their last owner lets go; pruning here keeps the list from growing with
    // every task queued.
    std::erase_if(cancel_list_, [](const auto& weak) { return weak.expired(); });
    cancel_list_.push_back(task.signals);

    queue_.push_back(std::move(task));
    // A notified worker counts as idle until it wakes, with its task still queued, hence the
    // comparison of sizes. With one idle worker and one task waiting, a second task makes 2 > 1
    // and calls for another thread.
    if (queue_.size() > idle_workers_ && live_workers_ < options_.max_workers) {
        if (!start_worker() && live_workers_ == 0) {
            // With a live worker the task would stay queued for it. The mutex has been held since
            // the push, so the back is still this task.
            QueuedTask refused = std::move(queue_.back());
            queue_.pop_back();
            lock.unlock();
            return false;
        }
    }
    work_available_.notify_one();
    return true;
}

void WorkerPool::reap_finished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if ((*it)->finished.load()) {
            // finished is set under mutex_, which the caller holds, so the worker is past its last
            // use of that mutex and the join does not deadlock.
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

bool WorkerPool::start_worker() {
    workers_.push_back(std::make_unique<WorkerThread>());
    WorkerThread* record = workers_.back().get();
    // Counted before the thread exists and undone on failure. The new thread blocks on mutex_,
    // held by enqueue, until record->thread is assigned.
    ++live_workers_;
    try {
        std::function<void()> body = [this, record] { worker_main(record); };
        record->thread =
            options_.start_thread ? options_.start_thread(std::move(body)) : crash::start_thread(std::move(body));
        return true;
    } catch (const std::exception& e) {
        nimbrel::log::log(kTaskLogCategory, Level::error, "Could not start task worker: {}", e.what());
    } catch (...) {
        nimbrel::log::log(kTaskLogCategory, Level::error, "Could not start task worker: unknown exception");
    }
    --live_workers_;
    workers_.pop_back();
    return false;
}

void WorkerPool::run(QueuedTask& task, const char* where) {
    try {
        if (!task.work) throw std::bad_function_call();
        task.work(task.signals.get());
    } catch (const std::exception& e) {
        nimbrel::log::log(kTaskLogCategory, Level::error, "{}: {}", where, e.what());
    } catch (...) {
        nimbrel::log::log(kTaskLogCategory, Level::error, "{}: unknown exception", where);
    }
}

void WorkerPool::worker_main(WorkerThread* record) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_workers_;
        auto ready = [this] { return stopping_ || !queue_.empty(); };
        auto now = std::chrono::steady_clock::now();
        // A huge timeout would overflow now + idle_timeout, so it waits without a deadline.
        if (options_.idle_timeout >= std::chrono::steady_clock::time_point::max() - now) {
            work_available_.wait(lock, ready);
        } else {
            work_available_.wait_until(lock, now + options_.idle_timeout, ready);
        }
        --idle_workers_;
        // Only an empty queue ends the worker, so tasks queued before stop are still run.
        if (queue_.empty()) break; // stopped, or idle for the whole timeout

        QueuedTask task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // A failing task is logged and the worker goes on, so queued work never strands.
        run(task, "worker_main");
        // Destroys the captures before the mutex is taken again, so a destructor among them may
        // call enqueue.
        task = {};
        lock.lock();
    }
    --live_workers_;
    record->finished.store(true);
    worker_exited_.notify_all();
}

void WorkerPool::stop() {
    try {
        std::unique_lock lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        // The weak list also reaches running tasks, which are no longer in the queue.
        for (const auto& weak : cancel_list_)
            if (auto signals = weak.lock()) signals->cancel_requested.store(true);
        work_available_.notify_all();
        // A task must not call stop: it would wait here for its own worker to end.
        worker_exited_.wait(lock, [this] { return live_workers_ == 0; });
        auto workers = std::move(workers_);
        workers_.clear();
        // Work that no worker took (none was live) still runs here, cancelled, so that
        // whoever waits on it gets an answer.
        std::deque<QueuedTask> leftover = std::move(queue_);
        queue_.clear();
        lock.unlock();
        for (auto& worker : workers)
            if (worker->thread.joinable()) worker->thread.join();
        for (auto& task : leftover) {
            if (task.signals) task.signals->cancel_requested.store(true);
            run(task, "stop");
        }
    } catch (const std::exception& e) {
        nimbrel::log::log(kTaskLogCategory, Level::fatal, "{}: {}", "stop", e.what());
    } catch (...) {
        nimbrel::log::log(kTaskLogCategory, Level::fatal, "{}: unknown exception", "stop");
    }
}

} // namespace nimbrel::task
