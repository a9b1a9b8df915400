// The layer's SDL window: SDL set-up with the layer's hints, the one application window (or
// none), the renderer of the null backend, window operations, geometry and the event pump.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gpu/handle.h"

#include <SDL3/SDL.h>

namespace vantor::window {

bool initialize();
bool add_event_watch();
bool create_window(VantorBackend backend);
bool create_renderer();
void destroy_window();
void show();
// The window was made and not shown yet: it is shown with its first frame.
bool awaiting_first_frame();
void center();
void set_title(const char* title);
void set_position(int32_t x, int32_t y);
void set_size(int32_t width, int32_t height);
void set_fullscreen(bool fullscreen);
bool is_fullscreen();
void set_icon();
SDL_Window* get_sdl_window();
SDL_Renderer* get_sdl_renderer();
gpu::Handle<WGPUSurface> create_surface(const gpu::Handle<WGPUInstance>& instance, const char* label);
VantorWindowSize get_window_size();
VantorWindowSize fetch_window_metrics();
void apply_display_scale();
bool set_background_joystick_events(bool enabled);
void set_aspect_flag(bool flag);
void set_widest_aspect(float aspect);
void set_resolution_scale(float scale);
void set_visible(bool visible);
bool is_usable();
bool recreation_pending();
void set_recreation_pending(bool pending);
int32_t surface_kind();
void set_surface_kind(int32_t kind);
void shutdown();

// The window size that creation asks for, from the start-up record.
struct CreateSize {
    int32_t width, height;
};
CreateSize creation_size(const VantorConfig& config);

// Event pump.
void set_framebuffer_event_type(uint32_t type);
uint32_t framebuffer_event_type();
const VantorEvent* poll_events();
void translate_event(SDL_Event& event);
bool is_paused();
void notify_framebuffer_changed();
void queue_size_change(const VantorWindowSize& before, const VantorWindowSize& after);
// Resets the pause state and focus latch and drops pending records (shut-down).
void reset_pump_state();

} // namespace vantor::window

extern "C" {
bool vantor_set_surface(const VantorSurfaceConfig* surface);
void vantor_set_surface_size(uint32_t width, uint32_t height, float scale);
}
