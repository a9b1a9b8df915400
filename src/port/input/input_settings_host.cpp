/*
 * Keeps the installed settings host and answers with a built-in one while none is set; both live
 * in function-local statics, ready at first use.
 */
#include "port/input/input_settings_host.h"

#include <SDL3/SDL.h>

namespace hmts::input {
namespace {
InputSettingsHost*& installed() {
    static InputSettingsHost* host = nullptr;
    return host;
}
} // namespace

bool InputSettingsHost::keyboard_present() { return SDL_HasKeyboard(); }

InputSettingsHost& input_settings_host() {
    static InputSettingsHost fallback;
    InputSettingsHost* host = installed();
    return host ? *host : fallback;
}

void set_input_settings_host(InputSettingsHost* host) { installed() = host; }

} // namespace hmts::input
