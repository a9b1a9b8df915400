// Internal state of the logger, shared by the core and the file side.
#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/log/log.h"

namespace nimbrel::log {

using ListenerList = std::vector<std::shared_ptr<Listener>>;

struct Logger {
    std::mutex mutex;
    Config config;
    std::shared_ptr<const Interceptor> interceptor;
    Level default_level = Level::info;
    std::vector<std::pair<std::string, Level>> overrides;
    std::FILE* file = nullptr;
    std::string file_path;
    std::deque<OwnedMessage> ring;
    std::deque<OwnedMessage> early;
    // Copy-on-write so that a record takes one pointer copy, not a vector copy.
    std::shared_ptr<const ListenerList> listeners = std::make_shared<const ListenerList>();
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
