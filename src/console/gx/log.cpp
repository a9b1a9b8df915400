/*
 * Sends finished log lines to the installed sink or, when there is none, to stderr. The sink and
 * the minimum level are atomics, so either can be replaced while other threads log.
 */
#include "console/gx/log.h"

#include <cstdio>

namespace vantor::gx {
namespace {
std::atomic<LogSink> g_sink{nullptr};
std::atomic<int32_t> g_minimum_level{kInfo};

const char* level_name(int32_t level) {
  switch (level) {
    case kDebug: return "debug";
    case kInfo: return "info";
    case kWarning: return "warning";
    case kError: return "error";
    case kFatal: return "fatal";
    default: return "unknown";
  }
}
}  // namespace

LogSink set_log_sink(LogSink sink) { return g_sink.exchange(sink); }
void set_minimum_log_level(int32_t level) { g_minimum_level.store(level, std::memory_order_relaxed); }
int32_t minimum_log_level() { return g_minimum_level.load(std::memory_order_relaxed); }

// The minimum level is not consulted here, so filtering is left to the caller.
void log_line(int32_t level, const char* module, std::string_view message) {
  if (module == nullptr) module = "";
  if (LogSink sink = g_sink.load()) {
    sink(level, module, message.data(), static_cast<uint32_t>(message.size()));
    return;
  }
  fmt::print(stderr, "[{}] [{}] {}\n", level_name(level), module, message);
}

void fatal_line(const char* module, std::string_view message) {
  log_line(kFatal, module, message);
  // std::abort need not flush stdio, so the last line is pushed out first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace vantor::gx
