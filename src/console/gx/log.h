// Logging of the GX front end through the layer's log, under the module names of the front end.
#pragma once

#include <cstdint>

#include "console/log/log.h"

namespace vantor::gx {

enum LogLevel : int32_t {
    kDebug = VANTOR_LOG_DEBUG,
    kInfo = VANTOR_LOG_INFO,
    kWarning = VANTOR_LOG_WARNING,
    kError = VANTOR_LOG_ERROR,
    kFatal = VANTOR_LOG_FATAL,
};

inline constexpr const Module& kModuleGx = modules::gx;
inline constexpr const Module& kModuleFifo = modules::gx_fifo;
inline constexpr const Module& kModuleReader = modules::reader;

using LogSink = VantorLogSink;

// Installs the layer's sink and returns the previous one.
inline LogSink set_log_sink(LogSink sink) {
    LogSink previous = vantor::log_sink();
    vantor::set_log_sink(sink);
    return previous;
}

using vantor::log_at;
using vantor::log_enabled;
using vantor::log_fatal;
using vantor::minimum_log_level;
using vantor::set_minimum_log_level;

} // namespace vantor::gx
