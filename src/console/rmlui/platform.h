// Where the interface backend reads the layer's window and its geometry (tests substitute them).
#pragma once

#include "console/config/vantor_types.h"

#include <SDL3/SDL_video.h>

namespace vantor::rmlui {

struct Platform {
    SDL_Window* (*window)() = nullptr;
    VantorWindowSize (*window_size)() = nullptr;
};
// The installed sources (the layer's window by default).
const Platform& platform();
// Replaces the sources (null members restore the layer's) and returns the previous ones.
Platform set_platform(const Platform& p);

inline SDL_Window* layer_window() { return platform().window(); }
inline VantorWindowSize layer_window_size() { return platform().window_size(); }

} // namespace vantor::rmlui
