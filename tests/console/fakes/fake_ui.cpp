/*
 * Replaces both interface layers with recorders whose initialized flags live in UiState, where a
 * test can preset them. initialize changes the flags; the shutdown functions only record, so a
 * flag stays set until the test or reset clears it.
 */
#include "console/imgui/layer_hooks.h"
#include "console/rmlui/layer_hooks.h"
#include "fakes/calls.h"

using orv::fakes::record;
using orv::fakes::ui;

namespace vantor::imgui {
bool is_initialized() { return ui().imgui_initialized; }
void initialize() {
    record("imgui::initialize");
    // A requested failure leaves the flag false, which is how callers can see that no context was
    // made.
    ui().imgui_initialized = !ui().imgui_initialize_fails;
}
void add_input_layer() { record("imgui::add_input_layer"); }
void new_frame(const VantorWindowSize&) { record("imgui::new_frame"); }
std::shared_ptr<ImDrawData> render() {
    record("imgui::render");
    // Gives callers a non-null pointer without a Dear ImGui context. The object is really an int,
    // so the deleter casts back to int before deleting, and nobody may read it as ImDrawData.
    return std::shared_ptr<ImDrawData>(reinterpret_cast<ImDrawData*>(new int(0)),
                                       [](ImDrawData* p) { delete reinterpret_cast<int*>(p); });
}
void process_event(const SDL_Event&) {}
void shutdown() { record("imgui::shutdown"); }
} // namespace vantor::imgui

namespace vantor::rmlui {
bool is_initialized() { return ui().rmlui_initialized; }
void initialize(const VantorWindowSize&) {
    record("rmlui::initialize");
    ui().rmlui_initialized = true;
}
RenderResult render(const gpu::Viewport& v, const gfx::RenderTargetRecord&) {
    // The viewport is cut to whole numbers: x 0, y 60.5, width 640, height 360 records
    // "rmlui::render 0,60 640x360".
    record("rmlui::render " + std::to_string(int(v.x)) + "," + std::to_string(int(v.y)) + " " +
           std::to_string(int(v.width)) + "x" + std::to_string(int(v.height)));
    return {};
}
void handle_window_event(const SDL_Event&) {}
void shutdown() { record("rmlui::shutdown"); }
} // namespace vantor::rmlui
