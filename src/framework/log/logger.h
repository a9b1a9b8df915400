// Internal state of the logger, shared by the core and the file side.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/log/log.h"
#include "framework/log/repeats.h"

namespace nimbrel::log {

using ListenerList = std::vector<std::shared_ptr<Listener>>;

// The ring of recent records: fixed slots whose strings are reused, so a record costs no
// allocation once the slots have grown to the usual record size.
class RecordRing {
public:
    void set_capacity(std::size_t capacity) {
        slots_.clear();
        slots_.shrink_to_fit();
        capacity_ = capacity;
        head_ = count_ = 0;
    }
    void clear() { head_ = count_ = 0; }
    void push(Level level, std::string_view category, std::string_view text) {
        if (capacity_ == 0) return;
        std::size_t index = head_ + count_;
        if (index >= capacity_) index -= capacity_;
        if (count_ == capacity_) {
            if (++head_ == capacity_) head_ = 0;
        } else {
            ++count_;
        }
        if (index >= slots_.size()) slots_.resize(index + 1);
        OwnedMessage& slot = slots_[index];
        slot.level = level;
        slot.category.assign(category);
        slot.text.assign(text);
    }
    std::size_t size() const { return count_; }
    // Oldest first.
    const OwnedMessage& operator[](std::size_t i) const {
        const std::size_t index = head_ + i;
        return slots_[index >= capacity_ ? index - capacity_ : index];
    }

private:
    std::vector<OwnedMessage> slots_;
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

struct Logger {
    std::mutex mutex;
    Config config;
    std::shared_ptr<const Interceptor> interceptor;
    Level default_level = Level::info;
    std::vector<std::pair<std::string, Level>> overrides;
    std::FILE* file = nullptr;
    std::string file_path;
    // When the log file was last flushed: a record written a second or more after it flushes it,
    // and so does `flush_file_if_due` while records wait unflushed.
    std::chrono::steady_clock::time_point file_flushed_at;
    bool file_unflushed = false;
    RecordRing ring;
    std::deque<OwnedMessage> early;
    // Copy-on-write so that a record takes one pointer copy, not a vector copy.
    std::shared_ptr<const ListenerList> listeners = std::make_shared<const ListenerList>();
    RepeatFilter repeats;
    bool color = false;
    bool initialized = false;
};

// The one logger; constructed on first use and never destroyed.
Logger& logger();

namespace detail {

extern std::atomic<int> file_fd;

// Opens a new log file in config.directory after pruning; logger mutex held.
void open_file_locked(Logger& lg);
// Closes the log file if open; logger mutex held.
void close_file_locked(Logger& lg);

// Wall clock used for log file names; tests replace it.
using TimeSource = std::time_t (*)();
void set_time_source(TimeSource source);

} // namespace detail
} // namespace nimbrel::log
