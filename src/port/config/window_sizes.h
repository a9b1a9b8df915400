// The standard window sizes: what the first start's window size snaps to and what the settings
// window offers as presets, in their stored order.
#pragma once

#include <array>

namespace hmts::config {

struct WindowSize {
    int width;
    int height;
};

inline constexpr std::array<WindowSize, 14> kWindowSizes{{
    {640, 480},
    {800, 600},
    {960, 720},
    {1024, 768},
    {1152, 864},
    {1280, 960},
    {1400, 1050},
    {1600, 1200},
    {1280, 720},
    {1366, 768},
    {1600, 900},
    {1920, 1080},
    {2560, 1440},
    {3840, 2160},
}};

} // namespace hmts::config
