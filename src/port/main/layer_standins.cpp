// No-op stand-ins for the parts of the console-interface layer that are not in the program
// yet: the graphics runtime, the GX front end, the Dear ImGui and RmlUi back ends and the GPU
// blob cache. Without a graphics runtime no frame can begin, so nothing is drawn; the window,
// device, event pump and input work as usual. Each group goes when its library lands.
#include "console/gfx/layer_hooks.h"
#include "console/gpu/blob_cache.h"
#include "console/gx/layer_hooks.h"
#include "console/imgui/layer_hooks.h"
#include "console/rmlui/layer_hooks.h"

namespace vantor::gfx {

void initialize() {}
bool begin_frame() { return false; }
void finish() {}
void push_ui_draw_data(std::shared_ptr<ImDrawData>, WGPUBindGroup layer, bool) {
    if (layer) wgpuBindGroupRelease(layer);
}
void end_frame(SubmitCallback) {}
void shutdown() {}
namespace render_worker {
void sync() {}
}  // namespace render_worker

namespace {
VantorWindowSize g_metrics{};
}  // namespace

OutputLayout get_output_layout() { return {}; }
VantorWindowSize get_layout_metrics() { return g_metrics; }
VantorWindowSize current_layout_metrics() { return g_metrics; }
VantorWindowSize compute_layout_for_window(const VantorWindowSize& metrics) {
    g_metrics = metrics;
    return metrics;
}
void reset_output_layout(const VantorSurfaceConfig&) { g_metrics = {}; }
bool set_aspect_flag(bool) { return false; }
bool set_resolution_scale(float) { return false; }
void set_window_size(uint32_t width, uint32_t height, float scale) {
    g_metrics.width = width;
    g_metrics.height = height;
    g_metrics.scale = scale;
}
void update_output_layout(OutputLayout& out, bool) { out = {}; }
void release_render_targets() {}

namespace present {
namespace {
// The window's surface, kept so that the device set-up succeeds; nothing presents to it yet.
WGPUSurface g_surface = nullptr;
}  // namespace
Target* primary_target() { return nullptr; }
bool primary_target_ready() { return false; }
bool ensure_primary_target() { return false; }
void refresh_window_targets() {}
void set_target_window_metrics(Target*, uint32_t, uint32_t, uint32_t, uint32_t, float) {}
bool create_primary_target(const VantorSurfaceConfig&) { return false; }
void set_target_size(Target*, uint32_t, uint32_t, float) {}
bool replace_primary_target(WGPUSurface& surface, const VantorSurfaceConfig&) {
    if (g_surface) wgpuSurfaceRelease(g_surface);
    g_surface = surface;
    surface = nullptr;
    return true;
}
void destroy_all_targets() {
    if (g_surface) wgpuSurfaceRelease(g_surface);
    g_surface = nullptr;
}
void set_primary_vsync(bool) {}
}  // namespace present

}  // namespace vantor::gfx

namespace vantor::gx {
namespace fifo {
void init(int) {}
void begin_frame() {}
void flush() {}
void end_frame() {}
void shutdown() {}
}  // namespace fifo
void begin_frame() {}
void resolve_textures() {}
}  // namespace vantor::gx

namespace vantor::imgui {
bool is_initialized() { return false; }
void initialize() {}
void add_input_layer() {}
void new_frame(const VantorWindowSize&) {}
std::shared_ptr<ImDrawData> render() { return nullptr; }
void process_event(const SDL_Event&) {}
void shutdown() {}
}  // namespace vantor::imgui

namespace vantor::rmlui {
bool is_initialized() { return false; }
void initialize(const VantorWindowSize&) {}
RenderResult render(const gpu::Viewport&, const gfx::RenderTargetRecord&) { return {}; }
void handle_window_event(const SDL_Event&) {}
void shutdown() {}
}  // namespace vantor::rmlui

namespace vantor::gpu::cache {
size_t load(const void*, size_t, void*, size_t) { return 0; }
void store(const void*, size_t, const void*, size_t) {}
void shutdown() {}
}  // namespace vantor::gpu::cache
