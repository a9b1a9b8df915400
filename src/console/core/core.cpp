/*
 * Runs the life of the layer: start-up picks a graphics backend and opens the window, frames are
 * begun and ended, and shut-down takes it all apart. State that outlives a call sits in one Core
 * record and in the installed configuration. Window and device steps go through the Platform table
 * in that record. The host polls events, begins a frame and, if that succeeds, ends it; end_frame
 * adds the two interfaces to the drawing and shows the hidden window after the first one.
 */
#include "console/core/vantor.h"

#include "console/clock/clock.h"
#include "console/config/layer_config.h"
#include "console/gfx/layer_hooks.h"
#include "console/gpu/context.h"
#include "console/gpu/present_pipelines.h"
#include "console/gpu/viewport.h"
#include "console/gx/layer_hooks.h"
#include "console/imgui/layer_hooks.h"
#include "console/input/layer_hooks.h"
#include "console/log/log.h"
#include "console/rmlui/layer_hooks.h"
#include "console/system_info/system_info.h"
#include "console/thread/thread_setup.h"
#include "console/window/window.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantor {

namespace {

constexpr const Module& kLog = modules::core;

struct Core {
    core::Platform platform = core::default_platform();
    bool first_poll_pending = false;
    bool gamepads_started = false;
    bool imgui_frame_open = false;
    // The layer's own window stays hidden until its first frame is on it.
    bool show_pending = false;
};

// Built on the first call, so set_platform works before start-up and replaces the defaults in the
// same record.
Core& core_state() {
    static Core c;
    return c;
}

// A copy the layer owns for the rest of the run.
const char* keep(const char* text) { return text ? SDL_strdup(text) : nullptr; }

const char* pref_path(const char* app) {
    char* path = SDL_GetPrefPath(nullptr, app);
    return path ? path : SDL_strdup("");
}

// The window is made first because it is created for one particular backend. If the device then
// fails, the window is destroyed again, so the next candidate starts without one. When sdl_managed
// is false no window is touched.
bool try_backend(VantorBackend backend, bool sdl_managed, bool allow_software) {
    const core::Platform& p = core_state().platform;
    if (sdl_managed && !p.create_window(backend)) return false;
    if (p.gpu_initialize(backend, allow_software)) return true;
    if (sdl_managed) p.destroy_window();
    return false;
}

// The backend the layer runs on: the requested one first, then the platform's order, each tried
// at most once and one the platform lacks not at all. A CPU adapter is taken before the Null
// backend, which draws nothing: the backends that refused only a CPU adapter are tried again with
// it allowed. Automatic when none starts.
VantorBackend choose_backend(VantorBackend requested, bool sdl_managed) {
    const core::Platform& p = core_state().platform;
    const std::span<const VantorBackend> backends = p.backends;
    const bool allowed = layer_config().allowSoftwareAdapter;
    if (std::find(backends.begin(), backends.end(), requested) == backends.end()) requested = VANTOR_BACKEND_AUTO;
    std::vector<VantorBackend> order;
    if (requested != VANTOR_BACKEND_AUTO) order.push_back(requested);
    // Asking for Vulkan on Windows gives Vulkan, D3D12, D3D11, Null; leaving out the requested one
    // here keeps it from being tried twice.
    for (VantorBackend b : backends)
        if (b != requested) order.push_back(b);
    // Backends ahead of Null get the CPU-adapter retry before Null is reached. When Null itself
    // was requested it stands first, so the next two loops do nothing and it is tried at once; the
    // others follow only if it fails.
    const auto null_at = std::find(order.begin(), order.end(), VANTOR_BACKEND_NULL);
    std::vector<VantorBackend> cpu_only;
    for (auto it = order.begin(); it != null_at; ++it) {
        if (try_backend(*it, sdl_managed, allowed)) return *it;
        if (p.gpu_cpu_adapter_refused && p.gpu_cpu_adapter_refused()) cpu_only.push_back(*it);
    }
    for (VantorBackend b : cpu_only) {
        log_at(kLog, VANTOR_LOG_WARNING,
               "No graphics adapter other than a CPU one answered; using the CPU adapter rather than the Null "
               "backend, which draws nothing (drawing will be slow)");
        if (try_backend(b, sdl_managed, true)) return b;
    }
    for (auto it = null_at; it != order.end(); ++it)
        if (try_backend(*it, sdl_managed, allowed)) return *it;
    return VANTOR_BACKEND_AUTO;
}

// On an SDL window the null backend presents through SDL's renderer, so the interface needs
// no present target there (a window of SDL's offscreen driver has no surface to make one from).
bool ui_needs_present_target() {
    return window::surface_kind() != VANTOR_SURFACE_SDL_WINDOW ||
           core_state().platform.gpu_backend_type() != WGPUBackendType_Null;
}

// Called at start-up and again from vantor_begin_frame, so an interface that had no present target
// at first can come up later. The is_initialized checks keep a later call from initializing either
// one twice.
void bring_up_ui(const VantorWindowSize& size) {
    if (!gfx::present::primary_target() && ui_needs_present_target()) return;
    if (!imgui::is_initialized() && (window::get_sdl_window() || layer_config().uiReadyHook)) {
        imgui::initialize();
        // The hook styles the context the glue made: without one it is not called.
        if (imgui::is_initialized()) {
            if (VantorUiReadyHook hook = layer_config().uiReadyHook) hook(&size);
            imgui::init_backends();
        }
    }
    if (!rmlui::is_initialized()) rmlui::initialize(size);
}

// Decides whether vantor_begin_frame may go on. A false result skips this frame: the window is
// unusable or paused, or its present target could not be made.
bool window_ready_for_frame() {
    bool target_ready = gfx::present::primary_target_ready();
    if (!target_ready) {
        // With no target ready, only an SDL window waiting for recreation goes on to the checks
        // below. Anything else gets its frame without one.
        if (window::surface_kind() != VANTOR_SURFACE_SDL_WINDOW || !window::recreation_pending()) return true;
    }
    if (window::surface_kind() == VANTOR_SURFACE_SDL_WINDOW && !window::is_usable()) {
        // If the refresh leaves the target not ready, this flag keeps the next call from taking
        // the early return above, so it goes on to make the target again.
        if (target_ready) window::set_recreation_pending(true);
        gfx::present::refresh_window_targets();
        return false;
    }
    if (window::is_paused()) return false;
    if (!gfx::present::ensure_primary_target()) return false;
    window::set_recreation_pending(false);
    return true;
}

// gfx::end_frame is handed this function. The callbacks run once the commands are queued, which
// does not mean the GPU has finished them; empty ones are skipped. The handle keeps the command
// buffer until after the submit.
void submit_frame(WGPUCommandEncoder encoder, gfx::CompletionCallbacks callbacks) {
    WGPUCommandBufferDescriptor desc{};
    desc.label = gpu::string_view("Redraw command buffer");
    gpu::Handle<WGPUCommandBuffer> commands(wgpuCommandEncoderFinish(encoder, &desc));
    WGPUCommandBuffer list[] = {commands.get()};
    wgpuQueueSubmit(gpu::queue.get(), 1, list);
    for (auto& callback : callbacks)
        if (callback) callback();
}

} // namespace

namespace core {

// The lambdas read the gpu globals when called, not when the table is built, so they report the
// device made later.
Platform default_platform() {
    return Platform{
        &window::initialize,
        &window::add_event_watch,
        &window::create_window,
        &window::destroy_window,
        &window::create_renderer,
        &window::show,
        &gpu::initialize,
        [] { return gpu::backend_type; },
        &gpu::shutdown,
        &window::shutdown,
        &system_info::log_all,
        [] { system_info::log_adapter(gpu::adapter_info.device); },
        [] { return gpu::cpu_adapter_refused; },
    };
}

void set_platform(const Platform& platform) { core_state().platform = platform; }
bool first_poll_pending() { return core_state().first_poll_pending; }
bool gamepads_started() { return core_state().gamepads_started; }
bool imgui_frame_open() { return core_state().imgui_frame_open; }

} // namespace core

// The gx work is flushed and closed before gfx::finish, and the interface is handed over before
// gfx::end_frame. Both interface results may be empty: draw_data stays null without an open ImGui
// frame, and ui keeps its defaults when there is no target, the output has a zero side or RmlUi is
// not up.
void end_frame() {
    Core& c = core_state();
    gx::fifo::flush();
    gx::fifo::end_frame();
    gx::resolve_textures();
    gfx::finish();
    std::shared_ptr<ImDrawData> draw_data;
    if (c.imgui_frame_open) {
        draw_data = imgui::render();
        c.imgui_frame_open = false;
    }
    gfx::OutputLayout layout = gfx::get_output_layout();
    rmlui::RenderResult ui;
    if (layout.has_render_target && layout.output_width != 0 && layout.output_height != 0 && rmlui::is_initialized()) {
        const gfx::RenderTargetRecord& target = layout.current_target();
        gpu::Viewport viewport =
            gpu::fit_viewport(layout.output_width, layout.output_height, target.content_width, target.content_height);
        ui = rmlui::render(viewport, target);
    }
    gfx::push_ui_draw_data(std::move(draw_data), ui.layer, ui.flag);
    gfx::end_frame(&submit_frame);
    if (c.show_pending) {
        // The window maps once its first frame is drawn and presented: the next frame follows at
        // once, where a window shown at start-up stayed unpainted through the rest of it.
        gfx::render_worker::sync();
        c.show_pending = false;
        c.platform.show_window();
    }
}

} // namespace vantor

using namespace vantor;

// A null caller means a zeroed config, whose null and zero fields get defaults below. Steps that
// fail go to log_fatal, so no error code is returned.
VantorInfo vantor_start_up(int32_t, char**, const VantorConfig* caller) {
    Core& c = core_state();
    VantorConfig config{};
    if (caller) config = *caller;
    install_config(config);
    VantorConfig& cfg = layer_config();
    if (log_enabled(VANTOR_LOG_INFO)) log_at(kLog, VANTOR_LOG_INFO, "Vantor initializing");
    c.platform.system_report();

    // The strings are copied because the caller's may be gone after this call. The name comes
    // first: pref_path needs it for the two directories below.
    cfg.applicationName = cfg.applicationName ? keep(cfg.applicationName) : "Vantor";
    cfg.configDirectory = cfg.configDirectory ? keep(cfg.configDirectory) : pref_path(cfg.applicationName);
    cfg.cacheDirectory = cfg.cacheDirectory ? keep(cfg.cacheDirectory) : pref_path(cfg.applicationName);
    cfg.resourceDirectory = cfg.resourceDirectory ? keep(cfg.resourceDirectory) : keep(SDL_GetBasePath());
    if (!cfg.resourceDirectory) cfg.resourceDirectory = "";
    if (cfg.sampleCount == 0) cfg.sampleCount = 1;
    if (cfg.anisotropyLimit == 0) cfg.anisotropyLimit = 16;

    bool sdl_managed = cfg.surface.surfaceKind == VANTOR_SURFACE_SDL_WINDOW;
    gfx::reset_output_layout(cfg.surface);
    if (!c.platform.window_initialize()) log_fatal(kLog, "Error initializing window");

    // Stays 0 unless SDL's event subsystem is up. SDL_RegisterEvents itself returns 0 when no
    // event type is left, hence the check.
    window::set_framebuffer_event_type(0);
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        Uint32 type = SDL_RegisterEvents(1);
        if (type == 0) log_fatal(kLog, "Failed to allocate user events: {}", SDL_GetError());
        window::set_framebuffer_event_type(type);
    }
    if (!c.platform.add_event_watch()) log_fatal(kLog, "Error initializing SDL event watch");

    const VantorBackend chosen = choose_backend(cfg.graphicsBackend, sdl_managed);
    if (chosen == VANTOR_BACKEND_AUTO)
        log_fatal(kLog, "Error initializing graphics for surface type {}", cfg.surface.surfaceKind);
    // The report's adapter comes from the device just made: no second adapter query.
    if (c.platform.adapter_report) c.platform.adapter_report();

    if (sdl_managed && c.platform.gpu_backend_type() == WGPUBackendType_Null && !c.platform.create_renderer())
        log_fatal(kLog, "Failed to initialize SDL renderer: {}", SDL_GetError());
    c.show_pending = sdl_managed;
    thread::setup_current({"Main thread", 1, 1});
    gx::connect_runtime();
    rmlui::connect_runtime();
    imgui::connect_runtime();
    gfx::connect_services();
    gfx::initialize();
    // Config 1 passes 1, config 2 passes 0, and anything else, zero included, passes 2.
    gx::fifo::init(cfg.gxFifoMode == 1 ? 1 : cfg.gxFifoMode == 2 ? 0 : 2);

    VantorWindowSize size = window::get_window_size();
    if (log_enabled(VANTOR_LOG_INFO))
        log_at(kLog, VANTOR_LOG_INFO, "Using framebuffer size {}x{} scale {}", size.fbWidth, size.fbHeight, size.scale);
    bring_up_ui(size);
    c.first_poll_pending = true;
    // From here the config holds the backend in use and not the requested one, which is what
    // vantor_get_backend returns.
    cfg.graphicsBackend = chosen;

    VantorInfo info{};
    info.backend = chosen;
    info.configDirectory = cfg.configDirectory;
    info.cacheDirectory = cfg.cacheDirectory;
    info.window = sdl_managed ? window::get_sdl_window() : nullptr;
    info.windowSize = size;
    return info;
}

const VantorEvent* vantor_poll_events() {
    Core& c = core_state();
    if (c.first_poll_pending) {
        c.first_poll_pending = false;
        if (window::surface_kind() != VANTOR_SURFACE_NONE) {
            input::gamepad::init();
            c.gamepads_started = true;
        }
    }
    return window::poll_events();
}

// imgui_frame_open is set only after both refusals are past, so a refused frame opens no ImGui
// frame.
bool vantor_begin_frame() {
    Core& c = core_state();
    if (!window_ready_for_frame()) return false;
    gx::begin_frame();
    if (!gfx::begin_frame()) return false;
    gx::remap_viewport_on_resize();
    VantorWindowSize size = window::get_window_size();
    bring_up_ui(size);
    {
        gfx::OutputLayout layout = gfx::get_output_layout();
        // Read after bring_up_ui, so an ImGui that came up just now already gets this frame.
        // end_frame renders ImGui only if this is set, which keeps new_frame and render paired.
        c.imgui_frame_open = layout.has_render_target && imgui::is_initialized();
    }
    if (c.imgui_frame_open) imgui::new_frame(size);
    gx::fifo::begin_frame();
    return true;
}

void vantor_end_frame() { vantor::end_frame(); }

// Users go before what they use: the fifo is shut down and the render worker synced, then the
// interfaces and gfx close, then the device, and the window last.
void vantor_shut_down() {
    Core& c = core_state();
    gx::fifo::shutdown();
    gfx::render_worker::sync();
    rmlui::shutdown();
    imgui::shutdown();
    gfx::shutdown();
    c.platform.gpu_shutdown();
    if (c.gamepads_started) input::gamepad::shutdown();
    c.gamepads_started = false;
    c.show_pending = false;
    c.platform.window_shutdown();
}

// The pointer refers to the platform's own list, not a copy, so the caller must not free it; count
// may be null.
const VantorBackend* vantor_get_backend_fallbacks(size_t* count) {
    const std::span<const VantorBackend> backends = core_state().platform.backends;
    if (count) *count = backends.size();
    return backends.data();
}

VantorBackend vantor_get_backend() { return layer_config().graphicsBackend; }
SDL_Window* vantor_get_window() { return window::get_sdl_window(); }

VantorWindowSize* vantor_get_window_size(VantorWindowSize* out) {
    if (out) *out = window::get_window_size();
    return out;
}

float vantor_get_clock_speed() { return clock::speed(); }
void vantor_set_clock_speed(float speed) { clock::set_speed(speed); }

bool vantor_set_background_joystick_events(bool enabled) {
    layer_config().backgroundJoystickEvents = enabled;
    return window::set_background_joystick_events(enabled);
}

void vantor_set_log_level(VantorLogLevel level) { set_config_log_level(level); }
void vantor_set_pause_when_unfocused(bool pause) { layer_config().pauseWhenUnfocused = pause; }
// Only mode 1 is passed on as 1; any other value becomes 0.
void vantor_set_sampler_mode(int32_t mode) { gpu::set_sampler_mode(mode == 1 ? 1u : 0u); }
