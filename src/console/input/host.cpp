#include "console/input/host.h"

#include <cstdio>
#include <cstdlib>

namespace vantor::input::host {
namespace {
Hooks g_hooks;
constexpr const char* kLevelNames[] = {"debug", "info", "warning", "error", "fatal"};
}  // namespace

void install(const Hooks& hooks) { g_hooks = hooks; }
const Hooks& hooks() { return g_hooks; }

SDL_Window* window() { return g_hooks.window ? g_hooks.window() : nullptr; }
WindowSize window_size() { return g_hooks.window_size ? g_hooks.window_size() : WindowSize{}; }

void lock_mouse_cursor(bool lock) {
    if (g_hooks.lock_mouse_cursor) g_hooks.lock_mouse_cursor(lock);
}

bool log_enabled(std::int32_t level) { return level >= g_hooks.minimum_log_level; }

void log(std::int32_t level, std::string_view module, std::string_view text) {
    if (g_hooks.log) {
        g_hooks.log(level, module, text);
        return;
    }
    const char* name = level >= 0 && level <= 4 ? kLevelNames[level] : "?";
    std::fprintf(stderr, "[%s] [%.*s] %.*s\n", name, static_cast<int>(module.size()), module.data(),
                 static_cast<int>(text.size()), text.data());
}

void log_fatal(std::string_view module, std::string_view text) {
    log(Fatal, module, text);
    std::abort();
}

}  // namespace vantor::input::host
