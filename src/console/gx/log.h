// Logging of the GX front end. Lines go to a sink (the layer's log once it is wired in) or
// to standard error; lines below the minimum level are neither formatted nor passed on.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

namespace vantor::gx {

enum LogLevel : int32_t { kDebug = 0, kInfo = 1, kWarning = 2, kError = 3, kFatal = 4 };

inline constexpr const char* kModuleGx = "vantor::gx";
inline constexpr const char* kModuleFifo = "vantor::gx::fifo";
inline constexpr const char* kModuleReader = "vantor::reader";

using LogSink = void (*)(int32_t level, const char* module, const char* message, uint32_t length);

// Installs the sink (null = standard error) and returns the previous one.
LogSink set_log_sink(LogSink sink);
void set_minimum_log_level(int32_t level);
int32_t minimum_log_level();

inline bool log_enabled(int32_t level) { return level >= minimum_log_level(); }

void log_line(int32_t level, const char* module, std::string_view message);
[[noreturn]] void fatal_line(const char* module, std::string_view message);

template <typename... Args>
void log_at(const char* module, int32_t level, fmt::format_string<Args...> format, Args&&... args) {
  if (!log_enabled(level)) return;
  log_line(level, module, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
[[noreturn]] void log_fatal(const char* module, fmt::format_string<Args...> format, Args&&... args) {
  fatal_line(module, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace vantor::gx
