/*
 * Sends a record to the installed hook or, without one, to standard error, and aborts after a
 * fatal one either way.
 */
#include "framework/logseam/log_seam.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace nimbrel::logseam {

namespace {
constexpr std::string_view kNames[] = {"trace", "debug", "info", "warning", "error", "fatal"};

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}
Hook& hook_slot() {
    static Hook h;
    return h;
}
}  // namespace

Hook set_hook(Hook hook) {
    std::lock_guard lock(hook_mutex());
    std::swap(hook_slot(), hook);
    return hook;
}

void write(Level level, std::string_view category, std::string_view text) {
    Hook hook;
    {
        // The hook is copied and then called unlocked, so it may itself call write or set_hook. A
        // replaced hook can therefore still be running after set_hook returns.
        std::lock_guard lock(hook_mutex());
        hook = hook_slot();
    }
    if (hook) {
        hook(level, category, text);
    } else {
        auto name = kNames[static_cast<int>(level)];
        std::fprintf(stderr, "[%.*s | %.*s] %.*s\n", int(name.size()), name.data(), int(category.size()),
                     category.data(), int(text.size()), text.data());
    }
    if (level == Level::fatal) std::abort();
}

}  // namespace nimbrel::logseam
