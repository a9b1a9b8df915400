// The console-interface layer's plain entry points: start up from one record, pump events,
// begin and end each frame, and shut down.
#pragma once

#include "console/config/vantor_types.h"

#include <webgpu/webgpu.h>

#include <cstddef>
#include <span>

extern "C" {
VantorInfo vantor_start_up(int32_t argc, char** argv, const VantorConfig* config);
const VantorEvent* vantor_poll_events();
bool vantor_begin_frame();
void vantor_end_frame();
void vantor_shut_down();
const VantorBackend* vantor_get_backend_fallbacks(size_t* count);
VantorBackend vantor_get_backend();
SDL_Window* vantor_get_window();
VantorWindowSize* vantor_get_window_size(VantorWindowSize* out);
float vantor_get_clock_speed();
void vantor_set_clock_speed(float speed);
bool vantor_set_background_joystick_events(bool enabled);
void vantor_set_log_level(VantorLogLevel level);
void vantor_set_pause_when_unfocused(bool pause);
void vantor_set_sampler_mode(int32_t mode);
bool vantor_set_surface(const VantorSurfaceConfig* surface);
void vantor_set_surface_size(uint32_t width, uint32_t height, float scale);
bool vantor_get_vsync();
void vantor_set_vsync(bool vsync);
}

namespace vantor {

// Body of vantor_end_frame.
void end_frame();

namespace core {

// The graphics backends of the platform the layer was built for, in fallback order.
std::span<const VantorBackend> platform_backends();

// The window and device steps of start-up and shut-down, replaceable so tests can inject
// failures; the defaults are the real window and GPU modules.
struct Platform {
    bool (*window_initialize)();
    bool (*add_event_watch)();
    bool (*create_window)(VantorBackend backend);
    void (*destroy_window)();
    bool (*create_renderer)();
    void (*show_window)();
    bool (*gpu_initialize)(VantorBackend backend, bool allow_software_adapter);
    WGPUBackendType (*gpu_backend_type)();
    void (*gpu_shutdown)();
    void (*window_shutdown)();
    void (*system_report)();
    // The system report's adapter line, once the device is made (none when null).
    void (*adapter_report)() = nullptr;
    // Whether the last gpu_initialize refused a CPU adapter (and would take it if allowed).
    bool (*gpu_cpu_adapter_refused)() = nullptr;
    // The backends this platform has, in the order they are tried; no other is tried.
    std::span<const VantorBackend> backends = platform_backends();
};

Platform default_platform();
void set_platform(const Platform& platform);

// Flags of the core, for tests.
bool first_poll_pending();
bool gamepads_started();
bool imgui_frame_open();

} // namespace core
} // namespace vantor
