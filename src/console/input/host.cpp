/*
 * Forwards each host request to an installed callback and uses a default when that callback is
 * null. The hook table is a single global, so install replaces all hooks at once.
 */
#include "console/input/host.h"

#include <cstdlib>
#include <string>

#include "console/log/log.h"

namespace vantor::input::host {
namespace {
Hooks g_hooks;
} // namespace

void install(const Hooks& hooks) { g_hooks = hooks; }
const Hooks& hooks() { return g_hooks; }

SDL_Window* window() { return g_hooks.window ? g_hooks.window() : nullptr; }
WindowSize window_size() { return g_hooks.window_size ? g_hooks.window_size() : WindowSize{}; }

void lock_mouse_cursor(bool lock) {
    if (g_hooks.lock_mouse_cursor) g_hooks.lock_mouse_cursor(lock);
}

bool log_enabled(std::int32_t level) {
    // The hook table's threshold counts only when a log hook is set; at its default of Info (1),
    // Debug (0) is dropped.
    return g_hooks.log ? level >= g_hooks.minimum_log_level : vantor::log_enabled(level);
}

void log(std::int32_t level, std::string_view module, std::string_view text) {
    if (g_hooks.log) {
        g_hooks.log(level, module, text);
        return;
    }
    // A string_view need not end in a null byte, so c_str() needs this copy.
    const std::string name(module);
    vantor::log(level, name.c_str(), text.data(), text.size());
}

void log_fatal(std::string_view module, std::string_view text) {
    log(Fatal, module, text);
    std::abort();
}

} // namespace vantor::input::host
