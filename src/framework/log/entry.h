// Plain-function doors into the logger: integer levels, C strings, printf-style formats,
// and the log sink handed to the console-interface layer.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "framework/log/level.h"

namespace nimbrel::log {

// Integer levels 0..5 as Level (trace..fatal); anything else is info.
std::int32_t level_from_int(std::int32_t level);
// Layer levels 0 debug .. 4 fatal as Level; anything else is info.
std::int32_t from_vantor_level(std::int32_t level);
// Level as layer level (trace and debug → 0); anything else is 1.
std::int32_t to_vantor_level(std::int32_t level);

// A null category becomes "app"; fatal ends the process.
void write_c(Level level, const char* category, std::string_view text);
void vlogf(std::int32_t level, const char* category, const char* format, std::va_list args);
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void logf(std::int32_t level, const char* category, const char* format, ...);
void write_cstr(std::int32_t level, const char* category, const char* text);

// The layer's log sink: (layer level, module name, message, message length in bytes).
using VantorLogSink = void (*)(std::int32_t level, const char* module, const char* message, std::uint32_t length);
void vantor_log_callback(std::int32_t level, const char* module, const char* message, std::uint32_t length);
VantorLogSink vantor_log_callback_ptr();

} // namespace nimbrel::log
