// What the console-interface layer calls of the RmlUi glue.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gfx/layer_hooks.h"
#include "console/gpu/viewport.h"

#include <SDL3/SDL_events.h>
#include <webgpu/webgpu.h>

namespace vantor::rmlui {

struct RenderResult {
    WGPUBindGroup layer = nullptr; // null when nothing was drawn
    bool flag = false;
};

bool is_initialized();
void initialize(const VantorWindowSize& size);
RenderResult render(const gpu::Viewport& viewport, const gfx::RenderTargetRecord& target);
void handle_window_event(const SDL_Event& event);
void shutdown();
// Installs the interface pipeline's hooks with the graphics runtime (before it starts).
void connect_runtime();

} // namespace vantor::rmlui
