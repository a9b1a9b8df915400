// Log levels: names, parsing, console colours and fmt support.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace nimbrel::log {

enum class Level : std::int32_t {
    trace = 0,
    debug = 1,
    info = 2,
    warning = 3,
    error = 4,
    fatal = 5,
};

// "TRACE" ... "FATAL"; "??" for a value outside the enumeration.
std::string_view level_name(Level level);

// Case-insensitive level name; "WARN" is accepted for warning.
std::optional<Level> parse_level(std::string_view text);

// The console colour sequence of a level.
std::string_view level_color(Level level);

} // namespace nimbrel::log

template <>
struct fmt::formatter<nimbrel::log::Level> : fmt::formatter<std::string_view> {
    template <typename FormatContext>
    auto format(nimbrel::log::Level level, FormatContext& ctx) const {
        return fmt::formatter<std::string_view>::format(nimbrel::log::level_name(level), ctx);
    }
};
