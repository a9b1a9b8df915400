// What the console-interface layer calls of the graphics runtime: bring-up and shut-down,
// the frame calls, the output layout and the presentation targets.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gfx/output_layout.h"
#include "console/gfx/present_types.h"

#include <webgpu/webgpu.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ImDrawData;

namespace vantor::gfx {

using CompletionCallbacks = std::vector<std::function<void()>>;
// Finishes the frame's encoder, submits it and runs the completion callbacks in order.
using SubmitCallback = std::function<void(WGPUCommandEncoder encoder, CompletionCallbacks callbacks)>;

// Installs the graphics services (pipeline cache, conversions, readback) unless others were
// installed already; called before initialize.
void connect_services();
void initialize();
bool begin_frame();
void finish();
// Queues the primary present with the frame's Dear ImGui data and interface overlay (taken over).
void push_ui_draw_data(std::shared_ptr<ImDrawData> imgui_draw_data, WGPUBindGroup ui_layer, bool ui_flag);
void end_frame(SubmitCallback submit);
void shutdown();
namespace render_worker {
void sync();
}

namespace present {
TargetId primary_target();
bool primary_target_ready();
bool ensure_primary_target();
// Drops the targets bound to the window (it can no longer be presented to).
void refresh_window_targets();
void set_target_window_metrics(TargetId target, uint32_t width, uint32_t height, uint32_t pixel_width,
                               uint32_t pixel_height, float scale);
bool create_primary_target(const VantorSurfaceConfig& surface);
void set_target_size(TargetId target, uint32_t width, uint32_t height, float scale);
// Takes the surface over (the caller's handle is emptied).
bool replace_primary_target(WGPUSurface& surface, const VantorSurfaceConfig& surface_config);
void destroy_all_targets();
void set_primary_vsync(bool vsync);
} // namespace present

} // namespace vantor::gfx
