// Narrow logging door for the framework components in this folder family until the
// framework log is linked in: same call shape as nimbrel::log::log (category, level,
// format, arguments). Records go to standard error, or to a hook that tests install.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string_view>

namespace nimbrel::logseam {

enum class Level { trace, debug, info, warning, error, fatal };

using Hook = std::function<void(Level, std::string_view category, std::string_view text)>;

// Replaces the hook (empty restores standard error); returns the previous one.
Hook set_hook(Hook hook);
void write(Level level, std::string_view category, std::string_view text);

template <typename... Args>
void log(const char* category, Level level, fmt::format_string<Args...> format, Args&&... args) {
    write(level, category, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace nimbrel::logseam
