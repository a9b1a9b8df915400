/*
 * Replaces the graphics runtime with functions that mostly append their own name to the shared
 * call list and return what the test put in GfxState. A few also act: set_window_size writes to
 * the metrics that later layout queries return, and update_output_layout resizes the render
 * targets. The present functions take ownership of a real surface, which is kept here rather than
 * in GfxState, so resetting the fakes does not release it.
 */
#include "console/gfx/layer_hooks.h"
#include "console/gpu/render_targets.h"
#include "fakes/calls.h"

#include <webgpu/webgpu.h>

using orv::fakes::gfx;
using orv::fakes::record;

namespace vantor::gfx {

void connect_services() {}
void initialize() { record("gfx::initialize"); }
bool begin_frame() {
    record("gfx::begin_frame");
    return orv::fakes::gfx().begin_frame_result;
}
void finish() { record("gfx::finish"); }
void push_ui_draw_data(std::shared_ptr<ImDrawData> data, WGPUBindGroup layer, bool) {
    record("gfx::push_ui_draw_data");
    // Only the pointer is tested. The data must not be dereferenced, because the fake
    // imgui::render returns a pointer that has no ImDrawData behind it.
    orv::fakes::gfx().pushed_draw_data = data != nullptr;
    // The caller hands over one reference to the bind group, so it has to be dropped here; a null
    // layer is allowed.
    if (layer) wgpuBindGroupRelease(layer);
}
void end_frame(SubmitCallback) { record("gfx::end_frame"); }
void shutdown() { record("gfx::shutdown"); }
namespace render_worker {
void sync() { record("gfx::render_worker::sync"); }
} // namespace render_worker

OutputLayout get_output_layout() { return orv::fakes::gfx().layout; }
VantorWindowSize get_layout_metrics() { return orv::fakes::gfx().metrics; }
VantorWindowSize current_layout_metrics() { return orv::fakes::gfx().metrics; }
VantorWindowSize compute_layout_for_window(const VantorWindowSize& m) {
    // Only the framebuffer size is replaced, by a fixed 640x480; for example, a 1280x960 window
    // keeps its window size and scale.
    VantorWindowSize out = m;
    out.fbWidth = 640;
    out.fbHeight = 480;
    return out;
}
void reset_output_layout(const VantorSurfaceConfig&) { record("gfx::reset_output_layout"); }
bool set_aspect_flag(bool) { return true; }
bool set_resolution_scale(float) { return true; }
bool set_widest_aspect(float) { return true; }
void set_window_size(uint32_t w, uint32_t h, float s) {
    record("gfx::set_window_size");
    orv::fakes::gfx().metrics.width = w;
    orv::fakes::gfx().metrics.height = h;
    orv::fakes::gfx().metrics.scale = s;
}
void update_output_layout(OutputLayout&, bool) {
    record("gfx::update_output_layout");
    // Both arguments are ignored; the size comes from GfxState, so a test picks it through
    // render_width and render_height.
    gpu::resize_render_targets(orv::fakes::gfx().render_width, orv::fakes::gfx().render_height);
}
void release_render_targets() { record("gfx::release_render_targets"); }

namespace present {
namespace {
WGPUSurface g_surface = nullptr;
}
TargetId primary_target() { return orv::fakes::gfx().primary_target ? 1 : 0; }
bool primary_target_ready() { return orv::fakes::gfx().primary_target_ready; }
bool ensure_primary_target() { return orv::fakes::gfx().ensure_result; }
void refresh_window_targets() { record("gfx::present::refresh_window_targets"); }
void set_target_window_metrics(TargetId, uint32_t, uint32_t, uint32_t, uint32_t, float) {}
bool create_primary_target(const VantorSurfaceConfig&) {
    record("gfx::present::create_primary_target");
    return true;
}
void set_target_size(TargetId, uint32_t, uint32_t, float) { record("gfx::present::set_target_size"); }
// On success the surface reference moves into g_surface, any surface held before is released, and
// the caller's handle is nulled so that it cannot release the same reference. On refusal the
// caller's handle is left untouched and remains its own to release.
bool replace_primary_target(WGPUSurface& surface, const VantorSurfaceConfig&) {
    record("gfx::present::replace_primary_target");
    if (!orv::fakes::gfx().take_surfaces) return false;
    if (g_surface) wgpuSurfaceRelease(g_surface);
    g_surface = surface;
    surface = nullptr;
    return true;
}
void destroy_all_targets() {
    record("gfx::present::destroy_all_targets");
    if (g_surface) wgpuSurfaceRelease(g_surface);
    // Clearing the handle keeps a second call, or a later replace_primary_target, from releasing
    // the surface twice.
    g_surface = nullptr;
}
void set_primary_vsync(bool) { record("gfx::present::set_primary_vsync"); }
} // namespace present

} // namespace vantor::gfx
