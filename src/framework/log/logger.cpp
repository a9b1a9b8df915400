/*
 * Holds the logger's state and carries each record from the level check to its sinks. A record is
 * cleaned, then buffered if init has not run; otherwise it passes the repeat filter and the
 * interceptor, goes to console, file and ring under the lock, and reaches the listeners after
 * unlocking. Functions ending in _locked expect the caller to hold the logger's mutex.
 * Interceptors, listeners and the fatal hook run without it, on copies or shared pointers taken
 * beforehand, so they may log themselves.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "framework/log/logger.h"
#include "framework/log/record_text.h"

namespace nimbrel::log {
namespace {

// Lock-free counterpart of lg.initialized for enabled(). Until it is set, every level is accepted,
// because the configured threshold is not yet known.
std::atomic<bool> g_initialized{false};
// The lowest level that the default or any override accepts; a record below it can be rejected
// without the lock.
std::atomic<std::int32_t> g_min_level{0};
// True while no category override exists: then min_level is the default level and a level
// at or above it is accepted without the lock.
std::atomic<bool> g_no_overrides{true};

// Depth of listener/interceptor calls on this thread. Records logged from inside them skip
// the listeners and the interceptor, so a listener that logs cannot recurse forever.
thread_local int t_callback_depth = 0;

struct CallbackScope {
    CallbackScope() { ++t_callback_depth; }
    ~CallbackScope() { --t_callback_depth; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

bool at_least(Level level, Level threshold) {
    return static_cast<std::int32_t>(level) >= static_cast<std::int32_t>(threshold);
}

// The longest matching prefix wins, whatever the order of registration. With "net" at error and
// "net::http" at debug, category "net::http::client" gets debug, since 9 characters beat 3. The
// match is by plain characters, so "net" also covers "network", and an empty prefix covers every
// category.
Level category_level_locked(const Logger& lg, std::string_view category) {
    const std::pair<std::string, Level>* best = nullptr;
    for (const auto& entry : lg.overrides) {
        if (entry.first.size() <= category.size() && category.compare(0, entry.first.size(), entry.first) == 0 &&
            (best == nullptr || entry.first.size() > best->first.size())) {
            best = &entry;
        }
    }
    return best ? best->second : lg.default_level;
}

// Must run after each change to the default level or the overrides, otherwise enabled() keeps
// deciding on stale values. With default warning (3) and one override at debug (1), the minimum
// becomes 1.
void recompute_min_level_locked(const Logger& lg) {
    std::int32_t lowest = static_cast<std::int32_t>(lg.default_level);
    for (const auto& entry : lg.overrides) lowest = std::min(lowest, static_cast<std::int32_t>(entry.second));
    g_min_level.store(lowest, std::memory_order_release);
    g_no_overrides.store(lg.overrides.empty(), std::memory_order_release);
}

constexpr std::chrono::seconds kFileFlushInterval{1};

bool is_error_stream_level(Level level) { return level == Level::error || level == Level::fatal; }

// Every console line is flushed as it is written, so the terminal (or a pipe) follows the run.
void console_write(const Logger& lg, const Message& msg) {
    std::FILE* out = is_error_stream_level(msg.level) ? stderr : stdout;
    std::string_view name = level_name(msg.level);
    std::string line;
    // The 32 spare bytes cover the colour codes, brackets, separator and newline, at most 18
    // bytes, so the line is built with one allocation. It is then written by a single fwrite.
    line.reserve(name.size() + msg.category.size() + msg.text.size() + 32);
    if (lg.color) line += level_color(msg.level);
    line += '[';
    line += name;
    line += " | ";
    line += msg.category;
    line += lg.color ? "]\x1b[0m " : "] ";
    line += msg.text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

// The file is flushed by a record at or above the flush level, and by any record written a second
// or more after the last flush.
void file_write_locked(Logger& lg, const Message& msg, bool flush_now) {
    if (lg.file == nullptr) return;
    std::string_view name = level_name(msg.level);
    std::string line;
    line.reserve(name.size() + msg.category.size() + msg.text.size() + 8);
    line += '[';
    line += name;
    line += " | ";
    line += msg.category;
    line += "] ";
    line += msg.text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), lg.file);
    // The steady clock keeps the interval right when the wall clock is changed.
    const auto now = std::chrono::steady_clock::now();
    if (flush_now || now - lg.file_flushed_at >= kFileFlushInterval) {
        std::fflush(lg.file);
        lg.file_flushed_at = now;
        lg.file_unflushed = false;
    } else {
        // Tells flush_file_if_due that a record is waiting, in case no later record arrives to
        // trigger the flush.
        lg.file_unflushed = true;
    }
}

void ring_push_locked(Logger& lg, const Message& msg) { lg.ring.push(msg.level, msg.category, msg.text); }

// Console (optional), file and ring; the caller notifies listeners after unlocking.
void dispatch_locked(Logger& lg, const Message& msg, bool to_console) {
    if (to_console && lg.config.console) console_write(lg, msg);
    file_write_locked(lg, msg, at_least(msg.level, lg.config.flush_level));
    ring_push_locked(lg, msg);
}

// Call without the lock. The shared list keeps its listeners alive during the loop, even if one is
// removed meanwhile, so a listener may still receive a record shortly after its removal.
void notify_listeners(const std::shared_ptr<const ListenerList>& listeners, const Message& msg, Level flush_level) {
    if (listeners->empty() || t_callback_depth > 0) return;
    CallbackScope scope;
    bool flush_now = at_least(msg.level, flush_level);
    for (const auto& listener : *listeners) {
        listener->write(msg);
        if (flush_now) listener->flush();
    }
}

// The console shows these records at once, while the copies wait for init to replay them to the
// other sinks. Beyond early_capacity the oldest are dropped.
void buffer_early_locked(Logger& lg, const Message& msg) {
    if (lg.config.console) console_write(lg, msg);
    lg.early.push_back(OwnedMessage{msg.level, std::string(msg.category), std::string(msg.text)});
    while (lg.early.size() > early_capacity) lg.early.pop_front();
}

void flush_streams_locked(Logger& lg) {
    if (lg.config.console) {
        std::fflush(stdout);
        std::fflush(stderr);
    }
    if (lg.file != nullptr) {
        std::fflush(lg.file);
        lg.file_flushed_at = std::chrono::steady_clock::now();
        lg.file_unflushed = false;
    }
}

// The depth check stops a listener that calls flush() from its own flush from recursing.
void flush_listeners(const std::shared_ptr<const ListenerList>& listeners) {
    if (t_callback_depth > 0) return;
    CallbackScope scope;
    for (const auto& listener : *listeners) listener->flush();
}

} // namespace

Logger& logger() {
    static Logger* instance = new Logger(); // never destroyed: logging works until exit
    return *instance;
}

// Runs the cheap tests first and takes the lock only when overrides exist. With default warning
// (3) and "net" at debug (1), an info record (2) passes the minimum of 1; the locked lookup then
// accepts it for "net" and rejects it for "ui". Fatal is tested first, so no setting can silence
// it.
bool enabled(Level level, std::string_view category) {
    if (level == Level::fatal) return true;
    if (!g_initialized.load(std::memory_order_acquire)) return true;
    if (static_cast<std::int32_t>(level) < g_min_level.load(std::memory_order_acquire)) return false;
    if (g_no_overrides.load(std::memory_order_acquire)) return true;
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    return at_least(level, category_level_locked(lg, category));
}

namespace {

// Applies no level check; callers ask enabled() first.
void write_record(Level level, std::string_view category, std::string_view text, bool limit_repeats) {
    std::string cleaned;
    // `cleaned` owns the replacement text and must outlive `msg`, which only views it.
    if (clean_record_text(text, cleaned)) text = cleaned;
    Logger& lg = logger();
    std::unique_lock lock(lg.mutex);
    if (!lg.initialized) {
        buffer_early_locked(lg, Message{level, category, text});
        return;
    }
    std::string note;
    // A refused repeat ends here, before the interceptor or any sink sees it. On admission a
    // non-empty note is appended to the text.
    if (limit_repeats && !lg.repeats.admit(level, category, text, RepeatFilter::Clock::now(), note)) return;
    if (!note.empty()) {
        // The right-hand side is a complete new string before the assignment, which matters
        // because `text` may be viewing `cleaned` already.
        cleaned = std::string(text) + note;
        text = cleaned;
    }
    Message msg{level, category, text};
    if (level != Level::fatal && lg.interceptor && t_callback_depth == 0) {
        // This shared pointer keeps the function alive if another thread calls init and replaces
        // it during the unlocked call.
        std::shared_ptr<const Interceptor> interceptor = lg.interceptor;
        lock.unlock();
        bool consumed;
        {
            CallbackScope scope;
            consumed = (*interceptor)(msg);
        }
        if (consumed) return;
        lock.lock();
    }
    dispatch_locked(lg, msg, true);
    if (lg.listeners->empty()) return;
    // List and flush level are read under the lock, because both may change once it is released.
    std::shared_ptr<const ListenerList> listeners = lg.listeners;
    Level flush_level = lg.config.flush_level;
    lock.unlock();
    notify_listeners(listeners, msg, flush_level);
}

} // namespace

void write(Level level, std::string_view category, std::string_view text) {
    write_record(level, category, text, false);
}

void detail::write_formatted(Level level, std::string_view category, fmt::string_view format, fmt::format_args args,
                             bool limit_repeats) {
    // One buffer per nesting level: a listener that logs while its record's text is still in
    // use formats into the next one.
    constexpr int kDepth = 4;
    thread_local fmt::memory_buffer buffers[kDepth];
    thread_local int depth = 0;
    // Beyond four nested records the text gets its own string, since reusing a buffer would
    // overwrite text still in use further up the stack.
    if (depth >= kDepth) {
        write_record(level, category, fmt::vformat(format, args), limit_repeats);
        return;
    }
    fmt::memory_buffer& buffer = buffers[depth];
    buffer.clear();
    fmt::vformat_to(std::back_inserter(buffer), format, args);
    ++depth;
    // The destructor restores the depth even when an interceptor or a listener throws.
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{depth};
    write_record(level, category, std::string_view(buffer.data(), buffer.size()), limit_repeats);
}

void detail::forget_repeats() {
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    lg.repeats.clear();
}

// Skips both the level check and the interceptor, so a fatal record cannot be filtered or
// consumed. Sinks are written and flushed before the hook runs, because abort does not promise to
// flush open streams.
void fatal(std::string_view category, std::string_view text) {
    static thread_local bool in_fatal = false;
    if (in_fatal) std::abort(); // the fatal hook or a listener failed fatally itself
    in_fatal = true;

    std::string cleaned;
    if (clean_record_text(text, cleaned)) text = cleaned;
    Message msg{Level::fatal, category, text};
    Logger& lg = logger();
    std::unique_lock lock(lg.mutex);
    bool initialized = lg.initialized;
    if (initialized) {
        dispatch_locked(lg, msg, true);
    } else {
        buffer_early_locked(lg, msg);
    }
    flush_streams_locked(lg);
    // Copied under the lock and called after unlocking, so the hook can log without deadlocking.
    FatalHook hook = lg.config.fatal_hook;
    std::shared_ptr<const ListenerList> listeners = lg.listeners;
    Level flush_level = lg.config.flush_level;
    lock.unlock();
    if (initialized) {
        notify_listeners(listeners, msg, flush_level);
        flush_listeners(listeners);
    }
    if (hook) hook(text);
    std::abort();
}

// May be called again: the old file is closed and the settings replaced, while category overrides,
// listeners and the ring carry over. Early records are replayed on the first call only.
void init(const Config& config) {
    Logger& lg = logger();
    std::deque<OwnedMessage> early;
    std::shared_ptr<const Interceptor> interceptor;
    {
        std::lock_guard lock(lg.mutex);
        detail::close_file_locked(lg);
        lg.config = config;
        if (lg.config.app_name.empty()) lg.config.app_name = "nimbrel";
        lg.interceptor = config.interceptor ? std::make_shared<const Interceptor>(config.interceptor) : nullptr;
        interceptor = lg.interceptor;
        lg.default_level = config.level;
        lg.ring.set_capacity(static_cast<std::size_t>(config.memory_capacity));
        // Needs the new default level, so it must follow that assignment.
        recompute_min_level_locked(lg);
        lg.color = ::isatty(STDOUT_FILENO) == 1;
        lg.repeats.clear();
        if (!lg.initialized) {
            early.swap(lg.early);
            lg.initialized = true;
        }
        // Comes after the config is stored, since file naming and pruning read the app name and
        // limits from there.
        if (!lg.config.directory.empty()) detail::open_file_locked(lg);
    }
    // Set after the thresholds are stored, so a thread that sees true also sees a valid minimum
    // level.
    g_initialized.store(true, std::memory_order_release);

    for (const OwnedMessage& record : early) {
        Message msg{record.level, record.category, record.text};
        {
            std::lock_guard lock(lg.mutex);
            // Early records were accepted at every level, so the configured levels are applied
            // now. With default info, a buffered debug record is dropped here.
            if (!at_least(record.level, category_level_locked(lg, record.category))) continue;
        }
        if (interceptor) {
            CallbackScope scope;
            if ((*interceptor)(msg)) continue;
        }
        std::shared_ptr<const ListenerList> listeners;
        Level flush_level;
        {
            std::lock_guard lock(lg.mutex);
            // No console output this time, because buffer_early_locked has handled that already.
            dispatch_locked(lg, msg, false);
            listeners = lg.listeners;
            flush_level = lg.config.flush_level;
        }
        notify_listeners(listeners, msg, flush_level);
    }

    std::lock_guard lock(lg.mutex);
    // Goes to the file alone and is flushed at once; without an open file it does nothing.
    file_write_locked(lg, Message{Level::info, "nimbrel::log", "File logging initialized"}, true);
}

// The logger stays usable: later records still reach console, ring and listeners, while file
// writes return early on the null file.
void shutdown() {
    Logger& lg = logger();
    std::shared_ptr<const ListenerList> listeners;
    {
        std::lock_guard lock(lg.mutex);
        // Repeats held back since they were last written are told before the file closes.
        lg.repeats.drain([&](Level level, std::string_view category, std::string_view text) {
            // The lock is held here, so the held-back repeats go through dispatch_locked and
            // listeners are not told of them.
            dispatch_locked(lg, Message{level, category, text}, true);
        });
        flush_streams_locked(lg);
        detail::close_file_locked(lg);
        listeners = lg.listeners;
    }
    flush_listeners(listeners);
}

void flush() {
    Logger& lg = logger();
    std::shared_ptr<const ListenerList> listeners;
    {
        std::lock_guard lock(lg.mutex);
        flush_streams_locked(lg);
        listeners = lg.listeners;
    }
    flush_listeners(listeners);
}

// Does nothing when the file is closed or no record is waiting, so a call every frame is cheap.
void flush_file_if_due() {
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    if (lg.file == nullptr || !lg.file_unflushed) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lg.file_flushed_at < kFileFlushInterval) return;
    std::fflush(lg.file);
    lg.file_flushed_at = now;
    lg.file_unflushed = false;
}

void set_default_level(Level level) {
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    lg.default_level = level;
    recompute_min_level_locked(lg);
}

Level default_level() {
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    return lg.default_level;
}

// An existing prefix is updated in place, so each prefix occurs once and the longest-match lookup
// has no ties.
void set_category_level(std::string_view prefix, Level level) {
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    bool replaced = false;
    for (auto& entry : lg.overrides) {
        if (entry.first == prefix) {
            entry.second = level;
            replaced = true;
            break;
        }
    }
    if (!replaced) lg.overrides.emplace_back(std::string(prefix), level);
    recompute_min_level_locked(lg);
}

void clear_category_levels() {
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    lg.overrides.clear();
    recompute_min_level_locked(lg);
}

// Builds a new list and swaps the pointer instead of changing the shared one, because other
// threads may be walking the old list without the lock. A listener added twice is called twice.
void add_listener(std::shared_ptr<Listener> listener) {
    if (!listener) return;
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    auto next = std::make_shared<ListenerList>(*lg.listeners);
    next->push_back(std::move(listener));
    lg.listeners = std::move(next);
}

void remove_listener(const std::shared_ptr<Listener>& listener) {
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    auto next = std::make_shared<ListenerList>(*lg.listeners);
    std::erase(*next, listener);
    lg.listeners = std::move(next);
}

// Copying the ring first lets `fn` log, which pushes into the ring, without deadlock or a changing
// sequence.
void for_each_recent(const std::function<void(const Message&)>& fn) {
    std::vector<OwnedMessage> snapshot;
    {
        Logger& lg = logger();
        std::lock_guard lock(lg.mutex);
        snapshot.reserve(lg.ring.size());
        for (std::size_t i = 0; i < lg.ring.size(); ++i) snapshot.push_back(lg.ring[i]);
    }
    for (const OwnedMessage& record : snapshot) fn(Message{record.level, record.category, record.text});
}

const char* file_path() {
    Logger& lg = logger();
    std::lock_guard lock(lg.mutex);
    return lg.file != nullptr ? lg.file_path.c_str() : nullptr;
}

int file_descriptor() { return detail::file_fd.load(std::memory_order_acquire); }

} // namespace nimbrel::log
