/*
 * Fits the picture by width first and by height when that is too tall, then centres the
 * whole-pixel rectangle.
 */
#include "console/gpu/viewport.h"

#include <algorithm>
#include <cmath>

namespace vantor::gpu {

Viewport fit_viewport(uint32_t w, uint32_t h, uint32_t cw, uint32_t ch) {
    if (w == 0 || h == 0 || cw == 0 || ch == 0) return Viewport{};
    long fit_h = std::lround(static_cast<double>(w) * ch / cw);
    fit_h = std::clamp<long>(fit_h, 1, h);
    long fit_w = w;
    // For 640x480 content in 1920x1080, fit_h is 1440 clamped to 1080, so fit_w becomes 1440 and x
    // 240.
    if (fit_h == static_cast<long>(h)) fit_w = std::clamp<long>(std::lround(static_cast<double>(h) * cw / ch), 1, w);
    return Viewport{static_cast<float>((w - fit_w) / 2),
                    static_cast<float>((h - fit_h) / 2),
                    static_cast<float>(fit_w),
                    static_cast<float>(fit_h),
                    0.0f,
                    1.0f};
}

} // namespace vantor::gpu
