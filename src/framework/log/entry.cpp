/*
 * Adapts callers that have integer levels, C strings or printf formats to the string-view logger.
 * Levels are mapped and null pointers replaced first; vlogf, logf and write_cstr then pass through
 * write_c, while the layer's callback calls fatal and write directly. The level check comes before
 * any formatting, so a rejected printf record costs neither a measuring pass nor a buffer.
 */
#include "framework/log/entry.h"

#include <cstdio>
#include <memory>

#include "framework/log/log.h"

namespace nimbrel::log {

std::int32_t level_from_int(std::int32_t level) {
    return level >= 0 && level <= 5 ? level : static_cast<std::int32_t>(Level::info);
}

std::int32_t from_vantor_level(std::int32_t level) {
    switch (level) {
    case 0: return static_cast<std::int32_t>(Level::debug);
    case 1: return static_cast<std::int32_t>(Level::info);
    case 2: return static_cast<std::int32_t>(Level::warning);
    case 3: return static_cast<std::int32_t>(Level::error);
    case 4: return static_cast<std::int32_t>(Level::fatal);
    default: return static_cast<std::int32_t>(Level::info);
    }
}

std::int32_t to_vantor_level(std::int32_t level) {
    switch (static_cast<Level>(level)) {
    case Level::trace:
    case Level::debug: return 0;
    case Level::info: return 1;
    case Level::warning: return 2;
    case Level::error: return 3;
    case Level::fatal: return 4;
    }
    // Reached when the integer names no Level, since the switch has no default. Trace and debug
    // share 0, so a trace level sent through both mappings comes back as debug.
    return 1;
}

// write does not filter by level, so the enabled check has to be made here. fatal does not return,
// which leaves that check to the other levels.
void write_c(Level level, const char* category, std::string_view text) {
    std::string_view cat = category != nullptr ? category : "app";
    if (level == Level::fatal) fatal(cat, text);
    if (enabled(level, cat)) write(level, cat, text);
}

void vlogf(std::int32_t level, const char* category, const char* format, std::va_list args) {
    Level mapped = static_cast<Level>(level_from_int(level));
    if (format == nullptr) {
        write_c(mapped, category, {});
        return;
    }
    if (mapped != Level::fatal && !enabled(mapped, category != nullptr ? category : "app")) return;

    // Measuring consumes the list, so it works on a copy; the real pass uses the original.
    std::va_list measure;
    va_copy(measure, args);
    int count = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (count < 0) {
        write_c(Level::error, "nimbrel::log", "Log message formatting failed");
        return;
    }
    // The count leaves out the terminating NUL: "n=%d" with 42 measures 4, the buffer gets 5 bytes
    // and the view covers 4.
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(count) + 1);
    std::vsnprintf(buffer.get(), static_cast<std::size_t>(count) + 1, format, args);
    std::string_view text(buffer.get(), static_cast<std::size_t>(count));
    write_c(mapped, category, text);
}

void logf(std::int32_t level, const char* category, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vlogf(level, category, format, args);
    va_end(args);
}

// A string view must not be built from a null pointer, so null text becomes an empty record.
void write_cstr(std::int32_t level, const char* category, const char* text) {
    write_c(static_cast<Level>(level_from_int(level)), category,
            text != nullptr ? std::string_view(text) : std::string_view());
}

// The text is bounded by its length and needs no terminating NUL. Level 4 maps to fatal and ends
// the process inside the layer's call.
void vantor_log_callback(std::int32_t level, const char* module, const char* message, std::uint32_t length) {
    std::string_view category = module != nullptr ? module : "vantor";
    std::string_view text = message != nullptr ? std::string_view(message, length) : std::string_view();
    Level mapped = static_cast<Level>(from_vantor_level(level));
    if (mapped == Level::fatal) fatal(category, text);
    if (enabled(mapped, category)) write(mapped, category, text);
}

VantorLogSink vantor_log_callback_ptr() { return &vantor_log_callback; }

} // namespace nimbrel::log
