// A pool of worker threads that run queued work in submission order. Workers start on
// demand (never more than `max_workers`), end after `idle_timeout` without work, and are
// joined lazily by the next submission or by `stop`.
#pragma once

#include "framework/task/task_signals.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nimbrel::task {

// The log category of the module's messages.
inline constexpr const char* kTaskLogCategory = "nimbrel::task";

using Work = std::function<void(detail::TaskSignals*)>;

struct QueuedTask {
    Work work;
    std::shared_ptr<detail::TaskSignals> signals; // may be empty: the work then gets null
};

struct PoolOptions {
    std::size_t max_workers = 8;
    std::chrono::steady_clock::duration idle_timeout = std::chrono::seconds(30);
    // Starts a thread running the given body; may throw std::system_error. Empty: the program's
    // thread start (crash::start_thread).
    std::function<std::thread(std::function<void()>)> start_thread;
};

class WorkerPool {
public:
    explicit WorkerPool(PoolOptions options = {});
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the task; false when the pool is stopping or no worker can run it.
    bool enqueue(QueuedTask task);
    // Raises every live task's cancellation flag, runs what is queued and joins the
    // workers. Must not be called from one of the pool's own workers.
    void stop();

    std::size_t live_workers() const;
    std::size_t idle_workers() const;
    std::size_t worker_records() const; // started and not yet joined
    std::size_t queued() const;

private:
    struct WorkerThread {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    bool start_worker();  // pool mutex held
    void reap_finished(); // pool mutex held
    void worker_main(WorkerThread* record);
    static void run(QueuedTask& task, const char* where);

    PoolOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable work_available_;
    std::condition_variable worker_exited_;
    std::deque<QueuedTask> queue_;
    std::vector<std::weak_ptr<detail::TaskSignals>> cancel_list_;
    std::list<std::unique_ptr<WorkerThread>> workers_;
    std::size_t live_workers_ = 0;
    std::size_t idle_workers_ = 0;
    bool stopping_ = false;
};

} // namespace nimbrel::task
