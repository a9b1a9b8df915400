#pragma once
// What input routing needs of the console-interface layer: its window, window geometry, log and
// the Dear ImGui cursor lock. The layer installs these at start-up; without them the window is
// absent, the geometry zero, the cursor lock a no-op and log lines go to the layer's log.

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

struct SDL_Window;

namespace vantor::input::host {

struct WindowSize {
    std::uint32_t window_width = 0;
    std::uint32_t window_height = 0;
    std::uint32_t fb_width = 0;
    std::uint32_t fb_height = 0;
};

enum LogLevel : std::int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };

struct Hooks {
    SDL_Window* (*window)() = nullptr;
    WindowSize (*window_size)() = nullptr;
    void (*lock_mouse_cursor)(bool lock) = nullptr;
    void (*log)(std::int32_t level, std::string_view module, std::string_view text) = nullptr;
    std::int32_t minimum_log_level = Info;
};

void install(const Hooks& hooks);
const Hooks& hooks();

SDL_Window* window();
WindowSize window_size();
void lock_mouse_cursor(bool lock);
void log(std::int32_t level, std::string_view module, std::string_view text);
bool log_enabled(std::int32_t level);

template <typename... Args>
void log_at(std::int32_t level, std::string_view module, fmt::format_string<Args...> format, Args&&... args) {
    if (!log_enabled(level)) return;
    log(level, module, fmt::format(format, std::forward<Args>(args)...));
}

[[noreturn]] void log_fatal(std::string_view module, std::string_view text);

} // namespace vantor::input::host
