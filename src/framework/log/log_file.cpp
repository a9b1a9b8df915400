/*
 * Opens and closes the logger's file, and names, recognises and prunes the files of earlier runs.
 * Opening creates the directory, removes old files and then tries fresh names until one can be
 * created exclusively. Pruning depends on naming: log_name_stamp parses what make_file_name
 * builds, so the two must change together. Failures are printed straight to stderr because this
 * code runs while the logger's lock is held, and a failed open leaves the logger without a file.
 */
#include "framework/log/log_file.h"

#include <algorithm>
#include <cstdio>

#include "framework/log/logger.h"

namespace nimbrel::log {
namespace fs = std::filesystem;

namespace detail {

// Mirrors the descriptor of the open file so that it can be read without the logger's lock; -1
// means no file is open.
std::atomic<int> file_fd{-1};

namespace {
std::atomic<TimeSource> g_time_source{nullptr};

std::time_t now() {
    TimeSource source = g_time_source.load(std::memory_order_acquire);
    return source != nullptr ? source() : std::time(nullptr);
}
} // namespace

void set_time_source(TimeSource source) { g_time_source.store(source, std::memory_order_release); }

// The caller holds the logger's lock. The descriptor is withdrawn before fclose because the system
// may give the same number to another file once it is closed. With no file open, only the path is
// cleared.
void close_file_locked(Logger& lg) {
    if (lg.file != nullptr) {
        file_fd.store(-1, std::memory_order_release);
        std::fflush(lg.file);
        std::fclose(lg.file);
        lg.file = nullptr;
    }
    lg.file_path.clear();
}

// Expects the logger's lock to be held and any earlier file to be closed already, since lg.file is
// overwritten on success.
void open_file_locked(Logger& lg) {
    const fs::path& directory = lg.config.directory;
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        std::fprintf(stderr, "[WARNING | nimbrel::log] Failed to create log directory '%s': %s\n",
                     directory.string().c_str(), ec.message().c_str());
        return;
    }
    // Pruning comes before creation, so the new file is never a candidate, and the selection
    // leaves one place free for it.
    remove_old_files(directory);

    fs::path path;
    // A second start within the same second finds the plain name taken, fails the exclusive open
    // and moves on to the name ending in "-1.log". Other open errors also use up attempts, and the
    // message below names the last path tried.
    for (int attempt = 0; attempt < 10; ++attempt) {
        path = directory / make_file_name(lg.config.app_name, attempt);
        // "x": exclusive creation, so an existing file is never reopened; "e": close on exec.
        std::FILE* file = std::fopen(path.c_str(), "wbxe");
        if (file != nullptr) {
            lg.file = file;
            lg.file_path = path.string();
            lg.file_flushed_at = std::chrono::steady_clock::now();
            file_fd.store(fileno(file), std::memory_order_release);
            return;
        }
    }
    std::fprintf(stderr, "[WARNING | nimbrel::log] Failed to open log file '%s'\n", path.string().c_str());
}

} // namespace detail

std::string make_file_name(std::string_view prefix, int attempt) {
    std::time_t t = detail::now();
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name(prefix);
    name += '-';
    name += stamp;
    if (attempt > 0) {
        name += '-';
        name += std::to_string(attempt);
    }
    name += ".log";
    return name;
}

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
} // namespace

// Parses from the left: prefix, dash, fifteen stamp characters, optional attempt, ".log". For a
// tail of "-12.log" the attempt grows from 0 to 1 to 12. The returned stamp is a view into `name`,
// so the caller must keep that string alive.
std::optional<LogStamp> log_name_stamp(std::string_view name, std::string_view prefix) {
    // The size test comes first so that name[prefix.size()] is in range. Requiring the dash keeps
    // prefix "app" from claiming files of "app2".
    if (name.size() < prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '-') {
        return std::nullopt;
    }
    std::string_view rest = name.substr(prefix.size() + 1);
    if (rest.size() < 15) return std::nullopt;
    for (std::size_t i = 0; i < 15; ++i) {
        // Only the shape is checked, eight digits, a dash and six digits, not whether they form a
        // real date and time.
        if (i == 8 ? rest[i] != '-' : !is_digit(rest[i])) return std::nullopt;
    }
    LogStamp result{rest.substr(0, 15), 0};
    rest.remove_prefix(15);
    if (!rest.empty() && rest.front() == '-') {
        rest.remove_prefix(1);
        std::size_t digits = 0;
        while (digits < rest.size() && is_digit(rest[digits])) {
            std::uint64_t next = result.attempt * 10 + static_cast<std::uint64_t>(rest[digits] - '0');
            result.attempt = next < result.attempt ? UINT64_MAX : next;
            ++digits;
        }
        if (digits == 0) return std::nullopt;
        rest.remove_prefix(digits);
    }
    if (rest != ".log") return std::nullopt;
    return result;
}

bool matches_log_name(std::string_view name, std::string_view prefix) {
    return log_name_stamp(name, prefix).has_value();
}

namespace {

// The result is never empty: a missing app name falls back to "nimbrel", the same default that
// init applies.
std::vector<std::string> own_prefixes(const Config& config) {
    std::vector<std::string> prefixes;
    prefixes.push_back(config.app_name.empty() ? std::string("nimbrel") : config.app_name);
    prefixes.insert(prefixes.end(), config.extra_prefixes.begin(), config.extra_prefixes.end());
    return prefixes;
}

// Start stamp of a file of any own prefix; with several matching prefixes the longest wins.
std::optional<LogStamp> own_stamp(std::string_view name, const std::vector<std::string>& prefixes) {
    std::optional<LogStamp> best;
    std::size_t best_len = 0;
    for (const std::string& prefix : prefixes) {
        auto stamp = log_name_stamp(name, prefix);
        if (stamp && (!best || prefix.size() > best_len)) {
            best = stamp;
            best_len = prefix.size();
        }
    }
    return best;
}

} // namespace

bool is_own_log_file(const fs::path& path) {
    std::string name = path.filename().string();
    for (const std::string& prefix : own_prefixes(logger().config)) {
        if (matches_log_name(name, prefix)) return true;
    }
    return false;
}

// With max_files 4, max_bytes 100 and sizes 50, 40, 30, 20, 10 from newest to oldest, keep starts
// at 3 with a total of 120. That exceeds 100, so the third is dropped, the total becomes 90, and
// the last three files are returned for removal.
std::vector<std::size_t> select_removed_files(const std::vector<OldLogFile>& candidates,
                                              const std::vector<std::string>& prefixes, std::uint32_t max_files,
                                              std::uint64_t max_bytes) {
    struct Entry {
        std::size_t index;
        LogStamp stamp;
    };
    std::vector<Entry> order;
    order.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // A name without a recognised stamp gets an empty one, which sorts behind every real stamp
        // and is therefore removed first.
        order.push_back({i, own_stamp(candidates[i].name, prefixes).value_or(LogStamp{})});
    }
    // Newest first by start time; ties (same second, several prefixes) by attempt, then name.
    std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        // Stamps have a fixed width with the largest unit first, so comparing them as text orders
        // them by time.
        if (a.stamp.stamp != b.stamp.stamp) return a.stamp.stamp > b.stamp.stamp;
        if (a.stamp.attempt != b.stamp.attempt) return a.stamp.attempt > b.stamp.attempt;
        return candidates[a.index].name > candidates[b.index].name;
    });
    // Limits of 0 and 1 both keep nothing, which also stops the unsigned subtraction from wrapping
    // at 0.
    std::size_t keep = max_files <= 1 ? 0 : std::min<std::size_t>(max_files - 1, order.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < keep; ++i) total += candidates[order[i].index].size;
    while (keep > 0 && total > max_bytes) {
        --keep;
        total -= candidates[order[keep].index].size;
    }
    std::vector<std::size_t> removed;
    for (std::size_t i = keep; i < order.size(); ++i) removed.push_back(order[i].index);
    return removed;
}

// Reads the logger's config without locking; open_file_locked calls it with the lock already held.
void remove_old_files(const fs::path& directory) {
    const Config& config = logger().config;
    std::vector<OldLogFile> candidates;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) {
        report_fs_error("inspect log directory", directory, ec);
        return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        if (!is_own_log_file(entry.path())) continue;
        // A separate error code keeps a problem with one entry from being taken for a broken scan
        // after the loop.
        std::error_code sec;
        fs::file_status status = entry.status(sec);
        if (sec) {
            report_fs_error("inspect log file", entry.path(), sec);
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        std::uint64_t size = entry.file_size(sec);
        if (sec) {
            report_fs_error("inspect size of log file", entry.path(), sec);
            continue;
        }
        candidates.push_back({entry.path(), entry.path().filename().string(), size});
    }
    if (ec) {
        // The scan broke off part way: prune nothing rather than judge on a partial list.
        report_fs_error("inspect log directory", directory, ec);
        return;
    }

    for (std::size_t i :
         select_removed_files(candidates, own_prefixes(config), config.max_files, config.max_total_bytes)) {
        std::error_code rec;
        fs::remove(candidates[i].path, rec);
        if (rec) report_fs_error("remove old log file", candidates[i].path, rec);
    }
}

void report_fs_error(std::string_view operation, const fs::path& path, const std::error_code& error) {
    // The operation is printed with an explicit length because a string view need not end in NUL.
    std::fprintf(stderr, "[WARNING | nimbrel::log] Failed to %.*s '%s': %s\n", static_cast<int>(operation.size()),
                 operation.data(), path.string().c_str(), error.message().c_str());
}

} // namespace nimbrel::log
