// Recording fakes of the subsystems the console layer calls: every call is appended to one
// list, and each fake's answers can be set by the test.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gfx/layer_hooks.h"

#include <string>
#include <vector>

namespace orv::fakes {

std::vector<std::string>& calls();
void record(std::string call);
void reset();

// Answers of the graphics-runtime fake.
struct GfxState {
    bool begin_frame_result = true;
    bool primary_target = true; // a primary present target exists
    bool primary_target_ready = true;
    bool ensure_result = true;
    bool take_surfaces = true;   // replace_primary_target takes the surface over
    uint32_t render_width = 640; // size passed to resize_render_targets by update_output_layout
    uint32_t render_height = 480;
    vantor::gfx::OutputLayout layout;
    VantorWindowSize metrics{1280, 960, 640, 480, 1280, 960, 1.0f};
    bool pushed_draw_data = false; // last push_ui_draw_data carried Dear ImGui data
};
GfxState& gfx();

struct UiState {
    bool imgui_initialized = false;
    bool imgui_initialize_fails = false; // initialize makes no context
    bool rmlui_initialized = false;
};
UiState& ui();

struct InputState {
    int32_t added_result = 3;
};
InputState& input();

} // namespace orv::fakes
