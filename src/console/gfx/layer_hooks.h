// What the console-interface layer calls of the graphics runtime: bring-up and shut-down,
// the frame calls, the output layout and the presentation targets.
#pragma once

#include "console/config/vantor_types.h"

#include <webgpu/webgpu.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ImDrawData;

namespace vantor::gfx {

// One of the two render-target records of a layout.
struct RenderTargetRecord {
    uint32_t content_width = 0;
    uint32_t content_height = 0;
};

// The fields of the presentation layout the layer reads.
struct OutputLayout {
    bool has_render_target = false;
    uint32_t output_width = 0;
    uint32_t output_height = 0;
    RenderTargetRecord targets[2];
    uint32_t current = 0;  // below 2: targets[0], else targets[1]

    const RenderTargetRecord& current_target() const { return current < 2 ? targets[0] : targets[1]; }
};

using CompletionCallbacks = std::vector<std::function<void()>>;
// Finishes the frame's encoder, submits it and runs the completion callbacks in order.
using SubmitCallback = std::function<void(WGPUCommandEncoder encoder, CompletionCallbacks callbacks)>;

void initialize();
bool begin_frame();
void finish();
void push_ui_draw_data(std::shared_ptr<ImDrawData> imgui_draw_data, WGPUBindGroup ui_layer, bool ui_flag);
void end_frame(SubmitCallback submit);
void shutdown();
namespace render_worker {
void sync();
}

OutputLayout get_output_layout();
VantorWindowSize get_layout_metrics();
VantorWindowSize current_layout_metrics();
VantorWindowSize compute_layout_for_window(const VantorWindowSize& window_metrics);
void reset_output_layout(const VantorSurfaceConfig& surface);
bool set_aspect_flag(bool flag);
bool set_resolution_scale(float scale);
void set_window_size(uint32_t width, uint32_t height, float scale);
void update_output_layout(OutputLayout& out, bool keep);
void release_render_targets();

namespace present {
struct Target;
Target* primary_target();
bool primary_target_ready();
bool ensure_primary_target();
void refresh_window_targets();
void set_target_window_metrics(Target* target, uint32_t width, uint32_t height, uint32_t pixel_width,
                               uint32_t pixel_height, float scale);
bool create_primary_target(const VantorSurfaceConfig& surface);
void set_target_size(Target* target, uint32_t width, uint32_t height, float scale);
// Takes the surface over (the caller's handle is emptied).
bool replace_primary_target(WGPUSurface& surface, const VantorSurfaceConfig& surface_config);
void destroy_all_targets();
void set_primary_vsync(bool vsync);
}  // namespace present

}  // namespace vantor::gfx
