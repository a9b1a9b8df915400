/*
 * Converts levels to and from text and picks their terminal colours, with level_name as the single
 * table that parse_level also searches.
 */
#include "framework/log/level.h"

#include <string>

namespace nimbrel::log {

std::string_view level_name(Level level) {
    switch (level) {
    case Level::trace: return "TRACE";
    case Level::debug: return "DEBUG";
    case Level::info: return "INFO";
    case Level::warning: return "WARNING";
    case Level::error: return "ERROR";
    case Level::fatal: return "FATAL";
    }
    return "??";
}

// Only ASCII letters are folded, so the result does not depend on the locale. "warn" becomes
// "WARN" and takes the shortcut; "Error" becomes "ERROR" and matches at i = 4. Surrounding spaces
// are not trimmed, and empty text gives nullopt.
std::optional<Level> parse_level(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "WARN") return Level::warning;
    for (int i = 0; i <= static_cast<int>(Level::fatal); ++i) {
        auto level = static_cast<Level>(i);
        if (upper == level_name(level)) return level;
    }
    return std::nullopt;
}

std::string_view level_color(Level level) {
    switch (level) {
    case Level::trace: return "\x1b[90m";
    case Level::debug: return "\x1b[36m";
    case Level::info: return "\x1b[0m";
    case Level::warning: return "\x1b[33m";
    case Level::error: return "\x1b[31m";
    case Level::fatal: return "\x1b[1;31m";
    }
    return "\x1b[0m";
}

} // namespace nimbrel::log
