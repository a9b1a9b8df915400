// A few threads that decode blocks ahead of a disc's reader. Threads start with the first
// queued work; on destruction queued work that has not started is dropped and the threads are
// joined after the work they are running.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/crash/thread_start.h"

namespace vantor::discimage {

class DecodePool {
public:
    explicit DecodePool(size_t threads) : wanted_(std::max<size_t>(1, threads)) {}
    ~DecodePool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    size_t threads() const { return wanted_; }

    // Queues a batch of work and wakes as many threads as it needs.
    void post(std::vector<std::function<void()>>&& work) {
        if (work.empty()) return;
        {
            std::lock_guard lock(mutex_);
            for (auto& w : work) queue_.push_back(std::move(w));
            while (threads_.size() < wanted_ && queue_.size() > idle_ + starting_) {
                threads_.push_back(nimbrel::crash::start_thread([this] { run(); }));
                ++starting_;
            }
        }
        if (work.size() == 1)
            wake_.notify_one();
        else
            wake_.notify_all();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        --starting_;
        for (;;) {
            ++idle_;
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (stopping_) return;
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    const size_t wanted_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;     // threads waiting for work
    size_t starting_ = 0; // threads made that have not taken the lock yet
    bool stopping_ = false;
};

} // namespace vantor::discimage
