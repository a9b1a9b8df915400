// Completions recorded by callbacks on any thread, for tests to wait on and inspect.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace orv::test::dvd {

template <typename Record>
class CompletionLog {
public:
    void add(Record record) {
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(record));
        changed_.notify_all();
    }
    void wait(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_.size() >= count; });
    }
    std::vector<Record> snapshot() const {
        std::lock_guard lock(mutex_);
        return done_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Record> done_;
};

} // namespace orv::test::dvd
