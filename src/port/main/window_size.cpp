/*
 * Chooses a window size from the desktop mode and usable area of the primary display. The query
 * starts SDL's video subsystem, and a flag records that hold until it is released. The fitting is
 * plain arithmetic, so it needs no running SDL.
 */
#include "port/main/window_size.h"

#include "framework/log/log.h"
#include "port/config/window_sizes.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hmts::video {

using Size = config::WindowSize;

namespace {
bool g_video_held = false; // started by the default-size query and not yet released
} // namespace

void fit_window_size(int mode_width, int mode_height, int usable_width, int usable_height, int size[2]) {
    const double aspect = static_cast<double>(mode_width) / static_cast<double>(mode_height);
    const double max_w = usable_width * 0.9;
    const double max_h = usable_height * 0.9;
    double h = max_w / aspect;
    double w = max_w;
    if (h > max_h) {
        h = max_h;
        w = max_h * aspect;
    }
    // A 1366x768 desktop with 1366x728 usable allows 1229.4x655.2; height binds, giving
    // 1165.4x655.2, rounded to 1160x648. The minimums apply per axis, so a tiny display can lose
    // its aspect here.
    int width = std::max(640, (static_cast<int>(w) / 8) * 8);
    int height = std::max(480, (static_cast<int>(h) / 8) * 8);
    const Size* best = nullptr;
    for (const Size& s : config::kWindowSizes) {
        // The tolerance lets near matches count: 1366x768 is 1.7786 against 1.7778 for 16:9.
        if (std::abs(static_cast<double>(s.width) / s.height - aspect) >= 0.01) continue;
        if (s.width > max_w || s.height > max_h) continue;
        if (!best ||
            static_cast<std::int64_t>(s.width) * s.height > static_cast<std::int64_t>(best->width) * best->height)
            best = &s;
    }
    if (best) {
        width = best->width;
        height = best->height;
    }
    size[0] = width;
    size[1] = height;
}

bool default_window_size(int size[2]) {
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
        nimbrel::log::log("hmts::video", nimbrel::log::Level::warning,
                          "Unable to query the display for a default window size: {}", SDL_GetError());
        return false;
    }
    // Set before the lookups, so a query that fails still gets its hold released.
    g_video_held = true;
    bool ok = false;
    SDL_DisplayID display = SDL_GetPrimaryDisplay();
    const SDL_DisplayMode* mode = display ? SDL_GetDesktopDisplayMode(display) : nullptr;
    SDL_Rect usable{};
    if (mode && mode->w > 0 && mode->h > 0 && SDL_GetDisplayUsableBounds(display, &usable)) {
        fit_window_size(mode->w, mode->h, usable.w, usable.h, size);
        ok = true;
    }
    return ok;
}

void release_video() {
    // SDL counts starts, so a second call must not quit again.
    if (!g_video_held) return;
    g_video_held = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace hmts::video
