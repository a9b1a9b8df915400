// The layer's VI module: the render mode the game configured, the render size it gives, and
// window operations under the VI names.
#pragma once

#include "console/gx/gx_render_mode.h"

#include <cstdint>

extern "C" {
void vi_configure(const GXRenderMode* mode);
void vi_set_render_mode_override(const GXRenderMode* mode);
uint32_t (*vi_get_render_size(uint32_t (*out)[2]))[2];
void vi_configure_pan(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void vi_flush();
void vi_init();
void vi_center_window();
void vi_set_window_title(const char* title);
void vi_set_window_position(int32_t x, int32_t y);
void VISetWindowSize(int32_t width, int32_t height);
void vi_set_window_fullscreen(bool fullscreen);
bool vi_get_window_fullscreen();
void vi_set_render_scale(float scale);
}

namespace vantor::vi {
// Clears the override (tests).
void reset();
} // namespace vantor::vi
