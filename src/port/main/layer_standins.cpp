// No-op stand-ins for the parts of the console-interface layer that are not in the program
// yet: the Dear ImGui and RmlUi back ends. Each group goes when its library lands.
#include "console/imgui/layer_hooks.h"
#include "console/rmlui/layer_hooks.h"

namespace vantor::imgui {
bool is_initialized() { return false; }
void initialize() {}
void add_input_layer() {}
void new_frame(const VantorWindowSize&) {}
std::shared_ptr<ImDrawData> render() { return nullptr; }
void process_event(const SDL_Event&) {}
void shutdown() {}
} // namespace vantor::imgui

namespace vantor::rmlui {
bool is_initialized() { return false; }
void initialize(const VantorWindowSize&) {}
RenderResult render(const gpu::Viewport&, const gfx::RenderTargetRecord&) { return {}; }
void handle_window_event(const SDL_Event&) {}
void shutdown() {}
} // namespace vantor::rmlui
