// Compile scheduling by key: a compiled map, a pending set and two queues (high and normal),
// served by a compile thread or, without one, inline within a per-frame budget and at frame
// end. The compile product is a template parameter so that jobs can be injected; it needs
// `int pipeline_count() const` and `bool usable() const`.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "framework/crash/thread_start.h"

namespace vantor::gfx::pipeline_cache {

// How urgently a key is wanted. When queued, Precompile goes to the normal queue, Normal to the
// back of the high queue and Blocking to its front. Blocking is the one that makes the caller wait
// and may exceed the frame budget.
enum class RequestPriority : uint8_t { Precompile = 0, Normal = 1, Blocking = 2 };

inline constexpr uint64_t kFrameBudget = 5;

// A key that is pending or compiled is not compiled again. One whose compile gave nothing usable
// stays in compiled_ as well, so it is not retried before stop() clears the map. Requests return
// the key in either case; find_compiled tells whether there is a pipeline to use.
template <typename Result>
class CompileScheduler {
public:
    using Job = std::function<Result()>;
    // The counters are written until stop() has run, which the destructor also calls, so they have
    // to outlive the scheduler. Null counters are replaced by its own.
    struct Hooks {
        std::atomic<uint32_t>* queued = nullptr;  // compiles queued and not finished
        std::atomic<uint32_t>* created = nullptr; // pipelines created
        std::function<void()> prune;              // run once when the queue drains while armed
        std::function<void(uint64_t key)> failed; // a compile produced no usable pipeline
    };

    CompileScheduler() = default;
    ~CompileScheduler() { stop(); }
    CompileScheduler(const CompileScheduler&) = delete;
    CompileScheduler& operator=(const CompileScheduler&) = delete;

    // Starts the component, with a compile thread or without one.
    void start(bool threaded, Hooks hooks) {
        hooks_ = std::move(hooks);
        if (!hooks_.queued) hooks_.queued = &own_queued_;
        if (!hooks_.created) hooks_.created = &own_created_;
        stop_.store(false);
        prune_pending_.store(false);
        // Set before the thread exists, since compile_loop reads it to choose between waiting for
        // work and returning when none is left.
        threaded_ = threaded;
        if (threaded) {
            try {
                thread_ = nimbrel::crash::start_thread([this] { compile_loop(); });
            } catch (const std::system_error&) {
                threaded_ = false;
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                        "pipeline compile thread");
            }
        }
    }

    // Stops the thread, wakes waiters, discards queued work and forgets every compile.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stop_.store(true);
        }
        wake_.notify_all();
        done_.notify_all();
        if (thread_.joinable()) thread_.join();
        // Filled under the lock but destroyed when stop() returns, so destructors of results and
        // jobs do not run with mutex_ held.
        std::unordered_map<uint64_t, Result> compiled;
        std::deque<Entry> high, normal;
        {
            std::lock_guard lock(mutex_);
            threaded_ = false;
            budget_ = 0;
            compiled.swap(compiled_);
            high.swap(high_);
            normal.swap(normal_);
            pending_.clear();
        }
        prune_pending_.store(false);
        if (hooks_.queued) hooks_.queued->store(0);
        if (hooks_.created) hooks_.created->store(0);
    }

    bool threaded() const { return threaded_; }
    bool stopping() const { return stop_.load(); }
    void arm_prune() { prune_pending_.store(true); }
    bool prune_armed() const { return prune_pending_.load(); }

    // An unknown key is compiled on the spot or queued; one still waiting in a queue can be taken
    // over or moved ahead. A Blocking call returns once the key has a result, or without one when
    // stop() releases it.
    uint64_t lookup_or_compile(uint64_t key, Job job, RequestPriority priority) {
        std::unique_lock lock(mutex_);
        if (compiled_.contains(key)) return key;
        bool produced = false;
        if (!pending_.contains(key)) {
            if (!threaded_ && (priority == RequestPriority::Blocking || budget_ < kFrameBudget)) {
                // The job runs with mutex_ held, here and in the take_queued branch, so it must
                // not call back into the scheduler.
                Result result = job();
                int n = result.pipeline_count();
                bool usable = store_locked(key, std::move(result));
                // A result without pipelines still costs 1. From a budget of 4, a job with 3
                // pipelines brings it to 7, and further non-blocking requests are queued until
                // begin_frame() resets it.
                budget_ += std::max(n, 1);
                lock.unlock();
                note_compiled(false, n, key, usable);
                return key;
            }
            if (priority == RequestPriority::Precompile)
                normal_.push_back({key, std::move(job)});
            else if (priority == RequestPriority::Normal)
                high_.push_back({key, std::move(job)});
            else
                high_.push_front({key, std::move(job)});
            pending_.insert(key);
            hooks_.queued->fetch_add(1);
            lock.unlock();
            wake_.notify_one();
        } else if (priority == RequestPriority::Blocking && !threaded_) {
            Job taken;
            if (take_queued(key, taken)) {
                Result result = taken();
                int n = result.pipeline_count();
                bool usable = store_locked(key, std::move(result));
                budget_ += std::max(n, 1);
                lock.unlock();
                note_compiled(true, n, key, usable);
                produced = true;
            } else {
                // The key is pending but in neither queue, so compile_loop is running its job on
                // another thread; the wait below picks up that result.
                lock.unlock();
            }
        } else {
            promote_queued(key, priority);
            lock.unlock();
            if (priority != RequestPriority::Precompile) wake_.notify_one();
        }
        if (priority == RequestPriority::Blocking && !produced) {
            std::unique_lock wait(mutex_);
            ++blocked_;
            // stop_ is part of the condition because stop() discards queued jobs, whose keys would
            // otherwise be waited for without end.
            done_.wait(wait, [&] { return compiled_.contains(key) || stop_.load(); });
            --blocked_;
        }
        return key;
    }

    // Copies the compiled pipeline of `key` when it is usable.
    bool find_compiled(uint64_t key, Result& out) const {
        std::lock_guard lock(mutex_);
        auto it = compiled_.find(key);
        if (it == compiled_.end() || !it->second.usable()) return false;
        if (&out != &it->second) out = it->second;
        return true;
    }

    bool is_compiled(uint64_t key) const {
        std::lock_guard lock(mutex_);
        return compiled_.contains(key);
    }
    size_t compiled_count() const {
        std::lock_guard lock(mutex_);
        return compiled_.size();
    }
    // Requesters waiting for a Blocking compile.
    size_t blocked_requests() const {
        std::lock_guard lock(mutex_);
        return blocked_;
    }
    uint64_t budget() const {
        std::lock_guard lock(mutex_);
        return budget_;
    }

    void begin_frame() {
        if (threaded_) return;
        std::lock_guard lock(mutex_);
        budget_ = 0;
    }
    // Without a compile thread, compiles queued work within the frame budget.
    void end_frame() {
        if (!threaded_) compile_loop();
    }

private:
    struct Entry {
        uint64_t key;
        Job job;
    };

    // Stores a result unless the key has one already; returns whether it is usable.
    bool store_locked(uint64_t key, Result result) {
        auto [it, inserted] = compiled_.try_emplace(key, std::move(result));
        return it->second.usable();
    }

    // Also removes the pending mark, so the caller has to store the result before releasing the
    // lock; otherwise another request could queue the key again.
    bool take_queued(uint64_t key, Job& out) {
        for (auto* queue : {&high_, &normal_}) {
            auto it = std::find_if(queue->begin(), queue->end(), [&](const Entry& e) { return e.key == key; });
            if (it != queue->end()) {
                out = std::move(it->job);
                queue->erase(it);
                pending_.erase(key);
                return true;
            }
        }
        return false;
    }

    // Searches the normal queue alone. An entry already in the high queue keeps its place, and a
    // job that is already running is not found.
    void promote_queued(uint64_t key, RequestPriority priority) {
        if (priority == RequestPriority::Precompile) return;
        auto it = std::find_if(normal_.begin(), normal_.end(), [&](const Entry& e) { return e.key == key; });
        if (it == normal_.end()) return;
        Entry entry = std::move(*it);
        normal_.erase(it);
        if (priority == RequestPriority::Blocking)
            high_.push_front(std::move(entry));
        else
            high_.push_back(std::move(entry));
    }

    // Call it without mutex_, which it takes itself. from_queue is false for a job compiled
    // without being queued, since that one was not added to the queued counter.
    void note_compiled(bool from_queue, int n, uint64_t key, bool usable) {
        hooks_.created->fetch_add(static_cast<uint32_t>(n));
        if (!usable && hooks_.failed) hooks_.failed(key);
        // fetch_sub returns the old value, so 1 marks the last unfinished compile. With two
        // queued, the first sees 2 and leaves the prune armed; the second sees 1, disarms it and
        // prunes. Testing the count first keeps the arm from being used up early.
        if (from_queue && hooks_.queued->fetch_sub(1) == 1 && prune_pending_.exchange(false) && hooks_.prune) {
            hooks_.prune();
        }
        {
            // Taking the lock orders the broadcast after a waiter's check.
            std::lock_guard lock(mutex_);
        }
        done_.notify_all();
    }

    // Serves both modes: the compile thread stays in it until stop_ is set, while end_frame() runs
    // it on the calling thread until the queues are empty or the budget is spent.
    void compile_loop() {
        bool more = false;
        for (;;) {
            std::unique_lock lock(mutex_);
            if (!threaded_) {
                if (budget_ >= kFrameBudget) return;
                if (high_.empty() && normal_.empty()) return;
            } else if (!more) {
                wake_.wait(lock, [&] { return !high_.empty() || !normal_.empty() || stop_.load(); });
            }
            if (stop_.load()) return;
            if (high_.empty() && normal_.empty()) {
                more = false;
                continue;
            }
            auto& queue = high_.empty() ? normal_ : high_;
            Entry entry = std::move(queue.front());
            queue.pop_front();
            // Unlocked during the compile so that other threads can go on requesting. The key
            // stays in pending_ meanwhile, which keeps it from being queued twice.
            lock.unlock();

            Result result = entry.job();
            int n = result.pipeline_count();

            lock.lock();
            bool usable = store_locked(entry.key, std::move(result));
            pending_.erase(entry.key);
            more = !high_.empty() || !normal_.empty();
            if (!threaded_) budget_ += std::max(n, 1);
            lock.unlock();
            note_compiled(true, n, entry.key, usable);
        }
    }

    // Guards compiled_, pending_, both queues, budget_ and blocked_.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::unordered_map<uint64_t, Result> compiled_;
    // Holds a key from queueing until its result is stored, so a running job is included.
    std::unordered_set<uint64_t> pending_;
    std::deque<Entry> high_, normal_;
    bool threaded_ = false;
    uint64_t budget_ = 0;
    size_t blocked_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> prune_pending_{false};
    std::thread thread_;
    Hooks hooks_;
    std::atomic<uint32_t> own_queued_{0}, own_created_{0};
};

} // namespace vantor::gfx::pipeline_cache
