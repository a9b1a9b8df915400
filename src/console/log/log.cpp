/*
 * Delivers finished log lines to an installed sink or, without one, to standard error, and holds
 * the sink and minimum level as atomics. The minimum is not checked here: log_at does that before
 * formatting, so a direct call to log is delivered at any level.
 */
#include "console/log/log.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vantor {

namespace {
std::atomic<VantorLogSink> g_sink{nullptr};
std::atomic<int32_t> g_minimum{VANTOR_LOG_DEBUG};
} // namespace

std::string_view level_name(int32_t level) {
    switch (level) {
    case VANTOR_LOG_DEBUG: return "debug";
    case VANTOR_LOG_INFO: return "info";
    case VANTOR_LOG_WARNING: return "warning";
    case VANTOR_LOG_ERROR: return "error";
    case VANTOR_LOG_FATAL: return "fatal";
    default: return "unknown";
    }
}

void log(int32_t level, const char* module, const char* message, size_t length) {
    if (!module) module = "";
    if (!message) length = 0;
    // Loaded once, so the pointer tested is the one called even if another thread swaps the sink.
    if (VantorLogSink sink = g_sink.load(std::memory_order_acquire)) {
        // Lengths beyond 32 bits are capped, not wrapped.
        sink(level, module, message, static_cast<uint32_t>(std::min<size_t>(length, UINT32_MAX)));
        return;
    }
    fmt::print(stderr, "[{}] [{}] {}\n", level_name(level), module, std::string_view(message ? message : "", length));
    std::fflush(stderr);
}

void set_log_sink(VantorLogSink sink) { g_sink.store(sink, std::memory_order_release); }
VantorLogSink log_sink() { return g_sink.load(std::memory_order_acquire); }
// Relaxed is enough for a lone number that publishes no other data.
void set_minimum_log_level(int32_t level) { g_minimum.store(level, std::memory_order_relaxed); }
int32_t minimum_log_level() { return g_minimum.load(std::memory_order_relaxed); }

void abort_after_fatal() { std::abort(); }

} // namespace vantor
