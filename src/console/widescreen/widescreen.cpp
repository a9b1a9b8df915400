/*
 * Derives a horizontal factor from the current render size on each call, keeping no state of its
 * own. Mode 0 squeezes projections of either type; mode 2 squeezes only type 1 projections, plus
 * viewports that do not cover the 640 by 480 screen.
 */
#include "console/widescreen/widescreen.h"

#include <cstring>

#include "console/os/port_globals.h"

namespace {

constexpr float kThresholdAspect = 1.34333336f; // 4/3 + 0.01
constexpr float kConsoleAspect = 1.33333337f;   // 4/3
constexpr float kHudHalfWidth = 160.0f;

bool full_screen(float left, float top, float width, float height) {
    return left < 1.0f && top < 1.0f && width > 639.0f && height > 479.0f;
}

} // namespace

extern "C" {

float pc_widescreen_factor(void) {
    const int32_t width = hmts_render_size[0];
    const int32_t height = hmts_render_size[1];
    if (width <= 0 || height <= 0) return 1.0f;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (aspect <= kThresholdAspect) return 1.0f;
    // For 1920 by 1080 the aspect is 1.778 and the factor 0.75.
    return kConsoleAspect / aspect;
}

float pc_widescreen_hud_offset(void) {
    if (hmts_hud_at_edges == 0) return 0.0f;
    // At factor 0.75 this is (1.333 - 1) * 160, about 53.3 pixels.
    return (1.0f / pc_widescreen_factor() - 1.0f) * kHudHalfWidth;
}

void pc_widescreen_projection(const Mtx44f projection, int32_t type) {
    Mtx44f copy;
    std::memcpy(copy, projection, sizeof copy);
    const float factor = pc_widescreen_factor();
    const int32_t mode = hmts_widescreen_mode;
    if (factor < 1.0f && (mode == 0 || (mode == 2 && type == 1))) copy[0][0] *= factor;
    gx_set_projection(copy, static_cast<uint32_t>(type));
}

void pc_widescreen_viewport(float left, float top, float width, float height, float near_z, float far_z) {
    const float factor = pc_widescreen_factor();
    if (hmts_widescreen_mode == 2 && factor < 1.0f && !full_screen(left, top, width, height)) {
        // Scales about the screen centre: at factor 0.75, left 100 and width 200 become 80 + 75 =
        // 155 and 150.
        left = (1.0f - factor) * 0.5f * 640.0f + factor * left;
        width = width * factor;
    }
    gx_set_viewport(left, top, width, height, near_z, far_z);
}

} // extern "C"
