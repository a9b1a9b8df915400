// Presentation surfaces, the colour format they fix and the present mode chosen from the
// vertical-sync choice.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gpu/handle.h"

#include <span>

namespace vantor::gpu {

// A surface for the configured kind: the layer's SDL window (0) or a native window (1); null
// for no surface (7) and every other kind.
Handle<WGPUSurface> create_surface(const Handle<WGPUInstance>& instance, const VantorSurfaceConfig& config,
                                   const char* label);
// A surface for an SDL window from its X11 (or Wayland) properties.
Handle<WGPUSurface> create_window_surface(const Handle<WGPUInstance>& instance, SDL_Window* window, const char* label);

// First of RGBA8Unorm or BGRA8Unorm in the surface's order; Undefined when neither is offered.
WGPUTextureFormat choose_color_format(std::span<const WGPUTextureFormat> formats);
WGPUPresentMode choose_present_mode(std::span<const WGPUPresentMode> modes, bool vsync);

void set_vsync_flag(bool vsync);
bool vsync_flag();

} // namespace vantor::gpu

extern "C" {
void vantor_set_vsync(bool vsync);
bool vantor_get_vsync();
}
