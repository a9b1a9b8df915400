// Stand-ins for the parts of the console-interface layer that are not in the program yet: the
// Dear ImGui and RmlUi back ends. Each group goes when its library lands.
#include "console/imgui/layer_hooks.h"
#include "console/rmlui/layer_hooks.h"

#include <imgui.h>

namespace vantor::imgui {
// A bare Dear ImGui context, so the ready hook has one to style; no frame is ever begun or drawn.
bool is_initialized() { return ImGui::GetCurrentContext() != nullptr; }
void initialize() {
    if (ImGui::GetCurrentContext()) return;
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
}
void add_input_layer() {}
void new_frame(const VantorWindowSize&) {}
std::shared_ptr<ImDrawData> render() { return nullptr; }
void process_event(const SDL_Event&) {}
void shutdown() {
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
}
} // namespace vantor::imgui

namespace vantor::rmlui {
bool is_initialized() { return false; }
void initialize(const VantorWindowSize&) {}
RenderResult render(const gpu::Viewport&, const gfx::RenderTargetRecord&) { return {}; }
void handle_window_event(const SDL_Event&) {}
void shutdown() {}
} // namespace vantor::rmlui
