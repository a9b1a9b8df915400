// The pixels an X11 window shows, as the X server holds them.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

namespace orv::test {

struct WindowPixels {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb; // row by row
};

// Reads the window's contents through its own display connection; empty when it is not an X11
// window or the server refused.
WindowPixels read_x11_window(SDL_Window* window);
// The same for any window of a display connection (an X11 `Display*` and window id); empty when
// the window is not viewable.
WindowPixels read_x11_window(void* display, unsigned long window);

} // namespace orv::test
