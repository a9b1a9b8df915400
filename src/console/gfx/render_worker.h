// The render worker: one thread that runs the runtime's GPU jobs in posting order from a
// bounded queue. Jobs posted from the worker itself, or while it is stopped, run inline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantor::gfx::render_worker {

enum class JobKind : uint8_t { BeginFrame = 0, Op = 1, EndFrame = 2, Task = 3, Stop = 4 };

struct SyncState {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};
void signal(const std::shared_ptr<SyncState>& state);

struct Job {
    JobKind kind = JobKind::Task;
    uint64_t frame = 0; // packet serial of the frame whose work this is
    uint32_t op_index = 0;
    std::function<void()> task;
    std::shared_ptr<SyncState> fence;
};

// A ring of `capacity` job slots made once, so that posting allocates nothing.
class JobQueue {
public:
    explicit JobQueue(size_t capacity) : capacity_(capacity), jobs_(capacity) {}
    // Waits while full. A closed queue refuses the job and hands it back through `refused`.
    bool push(Job&& job, Job* refused = nullptr);
    std::optional<Job> pop_for(std::chrono::milliseconds timeout, bool& closed_and_empty);
    void close();
    // Drops queued jobs, signalling their fences, and reopens the queue.
    void reset();
    size_t size();
    size_t capacity() const { return capacity_; }

private:
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable not_empty_, not_full_;
    std::vector<Job> jobs_;
    size_t head_ = 0;  // the oldest queued job
    size_t count_ = 0; // jobs queued
    bool closed_ = false;
};

inline constexpr size_t kQueueCapacity = 256;

void start();
void stop();
bool running();
void post(Job job);
void submit_begin_frame(uint64_t frame, std::function<void()> task);
void submit_op(uint64_t frame, uint32_t op_index, std::function<void()> task);
void submit_end_frame(uint64_t frame, std::function<void()> task);
void submit_task(std::function<void()> task);
// Returns once every job posted before the call has run.
void sync();
bool is_worker_thread();
bool is_idle();
size_t queued();

// How long a blocking wait runs before it logs a watchdog line, and the wait itself: calls
// `ready` until it returns true, sleeping `step` between calls; `what` names the wait.
void set_watchdog_threshold(std::chrono::nanoseconds threshold);
std::chrono::nanoseconds watchdog_threshold();

} // namespace vantor::gfx::render_worker
