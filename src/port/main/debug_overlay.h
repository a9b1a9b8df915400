// The developer overlay drawn with Dear ImGui: a "Debug" menu and the Performance, Renderer
// and Input windows. F3 shows and hides it.
#pragma once

#include "console/config/vantor_types.h"

#include <array>
#include <cstdint>

namespace hmts {

extern bool debug_show_performance;
extern bool debug_show_renderer;
extern bool debug_show_input;
extern std::array<float, 180> debug_fps_history;
extern std::uint32_t debug_fps_index;

// The layer's Dear ImGui set-up hook: dark colours and keyboard navigation inside an overlay
// window the player focused, which then has the keyboard to itself.
void imgui_ready(const VantorWindowSize* size);
// Once per frame inside a Dear ImGui frame; does nothing outside one.
void debug_overlay();
const char* widescreen_mode_name(int mode);
// The bar fraction of a signed stick value: -128 gives 0, 0 gives 0.5, 127 gives 1.
float axis_fraction(int value);

} // namespace hmts
