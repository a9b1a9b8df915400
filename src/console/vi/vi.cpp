/*
 * Keeps one optional render mode and derives the render size from it, with 640 by 480 when none is
 * set. The window module hears of a new mode only if the size changes. The other functions forward
 * to that module or do nothing.
 */
#include "console/vi/vi.h"

#include "console/window/window.h"

#include <cstring>

namespace {
struct Override {
    bool set = false;
    GXRenderMode mode{};
};
Override g_override;

void render_size(uint32_t& width, uint32_t& height) {
    if (g_override.set) {
        width = g_override.mode.fbWidth;
        height = g_override.mode.efbHeight;
    } else {
        width = 640;
        height = 480;
    }
}
} // namespace

void vi_configure(const GXRenderMode* mode) { vi_set_render_mode_override(mode); }

void vi_set_render_mode_override(const GXRenderMode* mode) {
    uint32_t w0, h0, w1, h1;
    // The size is taken before and after the change, so a mode with the same fbWidth and efbHeight
    // sends no notification.
    render_size(w0, h0);
    if (mode) {
        std::memcpy(&g_override.mode, mode, sizeof(GXRenderMode));
        g_override.set = true;
    } else {
        g_override.set = false;
    }
    render_size(w1, h1);
    if (w0 != w1 || h0 != h1) vantor::window::notify_framebuffer_changed();
}

// Writes width, then height, and returns the caller's own pointer; null is returned as it came.
uint32_t (*vi_get_render_size(uint32_t (*out)[2]))[2] {
    if (out) render_size((*out)[0], (*out)[1]);
    return out;
}

void vi_configure_pan(uint16_t, uint16_t, uint16_t, uint16_t) {}
void vi_flush() {}
void vi_init() {}
void vi_center_window() { vantor::window::center(); }
void vi_set_window_title(const char* title) { vantor::window::set_title(title); }
void vi_set_window_position(int32_t x, int32_t y) { vantor::window::set_position(x, y); }
void VISetWindowSize(int32_t width, int32_t height) { vantor::window::set_size(width, height); }
void vi_set_window_fullscreen(bool fullscreen) { vantor::window::set_fullscreen(fullscreen); }
bool vi_get_window_fullscreen() { return vantor::window::is_fullscreen(); }
void vi_set_render_scale(float scale) { vantor::window::set_resolution_scale(scale); }

namespace vantor::vi {
void reset() { g_override = Override{}; }
} // namespace vantor::vi
