#include "audio/alsa_messages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

#include "framework/log/log.h"

namespace {

// As libasound declares it (asoundlib.h is not needed beyond this one call).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetErrorHandler = int (*)(AlsaErrorHandler handler);

void* g_library = nullptr;
SetErrorHandler g_set_handler = nullptr;

void alsa_message(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    nimbrel::log::log("hmts::audio", nimbrel::log::Level::debug, "ALSA: {} ({}:{} {}, error {})", text,
                      file ? file : "?", line, function ? function : "?", err);
}

} // namespace

void alsa_messages_to_log(void) {
    // The library SDL's driver loaded (the handler is one per process). It stays loaded for the
    // rest of the run: ALSA keeps its parsed configuration in it, which an unload would drop.
    if (g_library == nullptr) g_library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (g_library == nullptr) return;
    if (g_set_handler == nullptr)
        g_set_handler = reinterpret_cast<SetErrorHandler>(dlsym(g_library, "snd_lib_error_set_handler"));
    if (g_set_handler != nullptr) g_set_handler(&alsa_message);
}

void alsa_messages_restore(void) {
    if (g_set_handler != nullptr) g_set_handler(nullptr);
}
