// Log file naming, recognition and cleanup of old files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace nimbrel::log {

struct OldLogFile {
    std::filesystem::path path;
    std::string name;
    std::uint64_t size = 0;
};

// prefix-YYYYMMDD-HHMMSS.log, or prefix-YYYYMMDD-HHMMSS-N.log for attempt N > 0, in local time.
std::string make_file_name(std::string_view prefix, int attempt);

// Whether `name` is a log file name of `prefix` in the form above.
bool matches_log_name(std::string_view name, std::string_view prefix);

// Start stamp of a log file name: "YYYYMMDD-HHMMSS" and the attempt number (0 without one).
struct LogStamp {
    std::string_view stamp;
    std::uint64_t attempt = 0;
};
std::optional<LogStamp> log_name_stamp(std::string_view name, std::string_view prefix);

// Whether the file name matches the configured app name or one of the extra prefixes.
bool is_own_log_file(const std::filesystem::path& path);

// Which candidates to remove, as indices, newest first. Kept are the newest by start stamp
// (whatever their prefix), at most `max_files - 1` of them, dropping the oldest kept while
// their total size exceeds `max_bytes`.
std::vector<std::size_t> select_removed_files(const std::vector<OldLogFile>& candidates,
                                              const std::vector<std::string>& prefixes, std::uint32_t max_files,
                                              std::uint64_t max_bytes);

// Removes old own log files from `directory` beyond the configured count and total size.
void remove_old_files(const std::filesystem::path& directory);

// Prints "[WARNING | nimbrel::log] Failed to <operation> '<path>': <message>" on stderr.
void report_fs_error(std::string_view operation, const std::filesystem::path& path, const std::error_code& error);

} // namespace nimbrel::log
