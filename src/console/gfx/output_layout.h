// The output layout: the size the game's picture is rendered at, the window's logical and
// pixel size, the EFB render textures with their render-target layout, and the primary
// target's snapshot.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gfx/present_types.h"
#include "console/gfx/types.h"
#include "console/gpu/render_targets.h"

#include <cstdint>

namespace vantor::gfx {

// The content size of a render target the interface renders over.
struct RenderTargetRecord {
    uint32_t content_width = 0;
    uint32_t content_height = 0;
};

struct OutputLayout {
    // width/height logical; fbWidth/fbHeight the render size; nativeFbWidth/Height the pixels.
    VantorWindowSize metrics{};
    // Render texture (multisampled), its single-sample resolve target, depth, scene normals.
    gpu::TextureWithView render_targets[4];
    RenderTargetLayout efb_layout;
    present::TargetSnapshot primary;

    // What the layer reads: whether the EFB exists, the primary output's pixel size and the
    // render target the interface draws over.
    bool has_render_target = false;
    uint32_t output_width = 0;
    uint32_t output_height = 0;
    RenderTargetRecord targets[2];
    uint32_t current = 0;
    const RenderTargetRecord& current_target() const { return current < 2 ? targets[0] : targets[1]; }
};

// Pixel size and scale to metrics (an invalid scale becomes 1.0; render size 0).
VantorWindowSize metrics_from_pixels(uint32_t width, uint32_t height, float scale);
// Fills in the render size (and a missing logical size) for a video mode of vw × vh. A window
// wider than `widest_aspect` (width / height; 0 for none) gets a render size of that aspect.
VantorWindowSize compute_output_layout(VantorWindowSize m, uint32_t vw, uint32_t vh, float resolution_scale,
                                       bool keep_aspect, float widest_aspect = 0);
VantorWindowSize current_layout_metrics();
void update_output_layout(OutputLayout& out, bool store);
OutputLayout build_output_layout();
OutputLayout get_output_layout();
VantorWindowSize get_layout_metrics();
VantorWindowSize compute_layout_for_window(const VantorWindowSize& window_metrics);
void reset_output_layout(const VantorSurfaceConfig& surface);
void set_window_size(uint32_t width, uint32_t height, float scale);
bool set_aspect_flag(bool flag);
// The widest picture the render size takes (width / height; 0 or an invalid value for none);
// whether it changed.
bool set_widest_aspect(float aspect);
bool set_resolution_scale(float scale);
void release_render_targets();
// Largest render size the device accepts (0 = unknown: no clamp).
void set_max_texture_dimension(uint32_t limit);

} // namespace vantor::gfx
