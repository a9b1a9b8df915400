// The process-wide logger: levelled, categorised records to the console, a log file,
// an in-memory ring of recent records and registered listeners.
//
// Call sites ask `enabled` before formatting; use the `log` template below, which does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "framework/log/level.h"

namespace nimbrel::log {

// One record as sinks see it; valid only during the call that receives it. No trailing newline.
struct Message {
    Level level = Level::info;
    std::string_view category;
    std::string_view text;
};

// Owning copy of a record (early buffer, ring).
struct OwnedMessage {
    Level level = Level::info;
    std::string category;
    std::string text;
};

// A sink that other components may register. Listeners are called without the logger's
// lock held, possibly from several threads at once; records they log themselves reach the
// console, file and ring but not the listeners again.
class Listener {
public:
    virtual ~Listener() = default;
    virtual void write(const Message& message) = 0;
    virtual void flush() = 0;
};

using Interceptor = std::function<bool(const Message&)>;
using FatalHook = std::function<void(std::string_view)>;

struct Config {
    Level level = Level::info;
    // Records at or above it flush the file and the listeners at once. Console lines are flushed
    // one by one, and the file also a second or more after its last flush (`flush_file_if_due`).
    Level flush_level = Level::warning;
    bool console = true;
    std::filesystem::path directory;
    std::string app_name = "nimbrel";
    std::vector<std::string> extra_prefixes;
    std::uint32_t max_files = 10;
    std::uint64_t max_total_bytes = 104857600;
    std::uint64_t memory_capacity = 1024;
    Interceptor interceptor; // true: the record is consumed before any sink sees it
    FatalHook fatal_hook;    // runs after a fatal record is flushed, before the abort
};

// Records kept before the first `init`.
inline constexpr std::size_t early_capacity = 1024;

bool enabled(Level level, std::string_view category);
void write(Level level, std::string_view category, std::string_view text);
[[noreturn]] void fatal(std::string_view category, std::string_view text);

void init(const Config& config);
void shutdown();
void flush();
// Flushes the file when records have waited unflushed for a second or more; the program calls it
// every frame, so the file is never more than a second behind a running program.
void flush_file_if_due();

void set_default_level(Level level);
Level default_level();
void set_category_level(std::string_view prefix, Level level);
void clear_category_levels();

void add_listener(std::shared_ptr<Listener> listener);
// Removes every registration of this listener.
void remove_listener(const std::shared_ptr<Listener>& listener);

// Calls `fn` for each record of the ring, oldest first, on a snapshot taken under the lock;
// `fn` itself runs without the lock and may log.
void for_each_recent(const std::function<void(const Message&)>& fn);

// UTF-8 path of the open log file, or null when none is open; valid until the file closes.
const char* file_path();
// Descriptor of the open log file, -1 when none; lock-free (used by the crash handler).
int file_descriptor();

namespace detail {
// Formats into a per-thread buffer (no allocation once it has grown) and writes the record; with
// `limit_repeats`, through the logger's repeat filter.
void write_formatted(Level level, std::string_view category, fmt::string_view format, fmt::format_args args,
                     bool limit_repeats = false);
// Forgets the repeats held back and when each record was last written (tests that count them).
void forget_repeats();
} // namespace detail

template <typename... Args>
void log(std::string_view category, Level level, fmt::format_string<Args...> format, Args&&... args) {
    if (level == Level::fatal) {
        fatal(category, fmt::format(format, std::forward<Args>(args)...));
    }
    if (!enabled(level, category)) return;
    detail::write_formatted(level, category, format, fmt::make_format_args(args...));
}

// For a warning or an error that can come every frame: the same record (level, category and text)
// is written at most once a second, and the copy written next says how many were held back since;
// those still held at shutdown are told then.
template <typename... Args>
void log_limited(std::string_view category, Level level, fmt::format_string<Args...> format, Args&&... args) {
    if (!enabled(level, category)) return;
    detail::write_formatted(level, category, format, fmt::make_format_args(args...), true);
}

template <typename... Args>
[[noreturn]] void log_fatal(std::string_view category, fmt::format_string<Args...> format, Args&&... args) {
    fatal(category, fmt::format(format, std::forward<Args>(args)...));
}

} // namespace nimbrel::log
