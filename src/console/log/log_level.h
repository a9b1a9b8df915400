// Log levels and the sink type shared by the layer and the program that embeds it.
#pragma once

#include <cstdint>

enum VantorLogLevel : int32_t {
    VANTOR_LOG_DEBUG = 0,
    VANTOR_LOG_INFO = 1,
    VANTOR_LOG_WARNING = 2,
    VANTOR_LOG_ERROR = 3,
    VANTOR_LOG_FATAL = 4,
};

// Receives every line the layer logs: level, module name (NUL-terminated), message text
// (not NUL-terminated, no line end) and its length in bytes.
typedef void (*VantorLogSink)(int32_t level, const char* module, const char* message, uint32_t length);
