/*
 * Keeps the two window sources in one function-local static, built on first use; a replacement
 * takes the layer's default for each null member, so neither pointer is ever null.
 */
#include "console/rmlui/platform.h"

#include "console/window/window.h"

namespace vantor::rmlui {

namespace {
Platform defaults() { return {&window::get_sdl_window, &window::get_window_size}; }
Platform& current() {
    static Platform p = defaults();
    return p;
}
} // namespace

const Platform& platform() { return current(); }

Platform set_platform(const Platform& p) {
    Platform previous = current();
    Platform d = defaults();
    current() = {p.window ? p.window : d.window, p.window_size ? p.window_size : d.window_size};
    return previous;
}

} // namespace vantor::rmlui
