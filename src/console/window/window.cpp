/*
 * Starts SDL, creates the window and optional SDL renderer, and keeps the geometry the layout
 * works from. The functions share one State, reached through state(). initialize() must come
 * first, because it records the surface kind and the SDL subsystems that later calls test; the
 * event watch, window and renderer follow, and shutdown() undoes them in reverse dependency order.
 * Sizes flow from SDL through fetch_window_metrics() into gfx, and apply_display_scale() compares
 * the resulting layout with the cached one.
 */
#include "console/window/window.h"

#include "console/clock/clock.h"
#include "console/config/layer_config.h"
#include "console/gfx/layer_hooks.h"
#include "console/gpu/surface.h"
#include "console/imgui/layer_hooks.h"
#include "console/input/layer_hooks.h"
#include "console/log/log.h"

#include <atomic>
#include <cmath>

namespace vantor::window {

namespace {

// The atomic members may be read and written from several threads without a lock. The pointers,
// init_flags, shown and cached are plain, so their users must stay on one thread or synchronise
// themselves.
struct State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // Subsystems that initialize() started. Zero means none, and then add_event_watch() and
    // shutdown() leave SDL alone.
    SDL_InitFlags init_flags = 0;
    std::atomic<int32_t> surface_kind{0};
    std::atomic<bool> visible{true};
    // Lets set_visible() pause the clock while the primary target is not ready.
    std::atomic<bool> recreation_pending{false};
    bool shown = false; // until its first frame the window stays hidden
    // The last layout that apply_display_scale() accepted. A width of 0 means there is none yet,
    // which fetch_window_metrics() tests before falling back on it.
    VantorWindowSize cached{};
};

// The static is built on the first call, so code that runs during static initialisation can use it
// too.
State& state() {
    static State s;
    return s;
}

// SDL ignores the result of a watch, unlike that of an event filter. The function's address with
// the null user data is the key by which shutdown() removes it.
bool event_watch(void*, SDL_Event*) { return true; }

// A refused hint is logged and not reported to the caller, so it cannot make initialize() fail.
void set_hint(const char* name, const char* value) {
    if (!SDL_SetHint(name, value))
        log_at(modules::window, VANTOR_LOG_ERROR, "Error setting {}: {}", name, SDL_GetError());
}

// Input routing reaches the window and its geometry through these hooks; its log lines go
// to the layer's log by default.
void install_input_host() {
    // The lambdas capture nothing and read the state when called, so they follow a window that is
    // destroyed or created again; without one, the window hook returns null.
    input::host::Hooks hooks;
    hooks.window = [] { return state().window; };
    hooks.lock_mouse_cursor = &imgui::lock_mouse_cursor;
    hooks.window_size = [] {
        VantorWindowSize s = get_window_size();
        return input::host::WindowSize{s.width, s.height, s.fbWidth, s.fbHeight};
    };
    input::host::install(hooks);
}

} // namespace

// Returns false when the SDL subsystems or the screensaver call fail. With VANTOR_SURFACE_NONE no
// flags are set, no subsystem is started and the call still succeeds.
bool initialize() {
    State& s = state();
    const VantorConfig& config = layer_config();
    s.surface_kind = config.surface.surfaceKind;
    set_hint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    SDL_InitFlags flags = 0;
    // Only a real SDL window needs video. Other surfaces get events alone, and that also keeps
    // them out of the screensaver calls here and in shutdown().
    if (config.surface.surfaceKind == VANTOR_SURFACE_SDL_WINDOW)
        flags = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    else if (config.surface.surfaceKind != VANTOR_SURFACE_NONE)
        flags = SDL_INIT_EVENTS;
    s.init_flags = flags;
    if (flags != 0 && !SDL_InitSubSystem(flags)) {
        log_at(modules::window, VANTOR_LOG_ERROR, "Error initializing SDL: {}", SDL_GetError());
        // Cleared so that shutdown() does not quit subsystems that never started.
        s.init_flags = 0;
        return false;
    }
    // State outlives shutdown(), so a false left by an earlier run would otherwise pause a surface
    // that has no SDL window.
    if (config.surface.surfaceKind != VANTOR_SURFACE_SDL_WINDOW) s.visible = true;
    clock::set_pause_bit(clock::kPauseSurfaceHidden, !s.visible);
    set_hint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, config.applicationName ? config.applicationName : "Vantor");
    set_hint(SDL_HINT_JOYSTICK_HIDAPI_GAMECUBE_RUMBLE_BRAKE, "1");
    // Both directions of synthesis are turned off; otherwise one touch would also arrive as mouse
    // events, and one click as touch events.
    set_hint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    set_hint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // init_flags stays set when this fails, so shutdown() still releases the subsystems.
    if ((flags & SDL_INIT_VIDEO) && !SDL_DisableScreenSaver()) {
        log_at(modules::window, VANTOR_LOG_ERROR, "Error disabling screensaver: {}", SDL_GetError());
        return false;
    }
    if (config.backgroundJoystickEvents) set_hint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return true;
}

// With no subsystem started there is nothing to watch, and that counts as success.
bool add_event_watch() {
    if (state().init_flags == 0) return true;
    if (!SDL_AddEventWatch(&event_watch, nullptr)) {
        log_at(modules::window, VANTOR_LOG_ERROR, "Error adding SDL event watch: {}", SDL_GetError());
        return false;
    }
    return true;
}

// Each axis takes the surface size if it is non-zero, else the initial size, and is then raised to
// the minimum: surfaceWidth 1920 with surfaceHeight 0 and initialHeight 300 gives 1920x480. If
// either axis ends up 0, both are replaced by the default, so 0x900 gives 1280x960.
CreateSize creation_size(const VantorConfig& config) {
    int32_t width =
        config.surface.surfaceWidth != 0 ? static_cast<int32_t>(config.surface.surfaceWidth) : config.initialWidth;
    int32_t height =
        config.surface.surfaceHeight != 0 ? static_cast<int32_t>(config.surface.surfaceHeight) : config.initialHeight;
    if (width == 0 || height == 0) return {1280, 960};
    return {std::max(width, 640), std::max(height, 480)};
}

// Leaves the window hidden; show() reveals it. On failure it returns false with the properties
// already released and no input hooks installed.
bool create_window(VantorBackend backend) {
    State& s = state();
    const VantorConfig& config = layer_config();
    CreateSize size = creation_size(config);
    int64_t x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    // A position counts only when both coordinates are non-negative: 100 and -1 leave the
    // placement of both axes to SDL.
    if (config.initialX >= 0 && config.initialY >= 0) {
        x = config.initialX;
        y = config.initialY;
    }
    // High pixel density lets the size in pixels differ from the size in window units, which is
    // why fetch_window_metrics() queries both.
    SDL_WindowFlags flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    SDL_PropertiesID props = SDL_CreateProperties();
    // Logs before destroying the properties, so that SDL_GetError() still describes the failed
    // setter.
    auto fail = [&](const char* name) {
        log_at(modules::window, VANTOR_LOG_ERROR, "Failed to set {}: {}", name, SDL_GetError());
        SDL_DestroyProperties(props);
        return false;
    };
    const char* title = config.applicationName ? config.applicationName : "Vantor";
    if (!SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, title))
        return fail(SDL_PROP_WINDOW_CREATE_TITLE_STRING);
    if (!SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_X_NUMBER, x)) return fail(SDL_PROP_WINDOW_CREATE_X_NUMBER);
    if (!SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_Y_NUMBER, y)) return fail(SDL_PROP_WINDOW_CREATE_Y_NUMBER);
    if (!SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, size.width))
        return fail(SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER);
    if (!SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, size.height))
        return fail(SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER);
    if (!SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER, static_cast<Sint64>(flags)))
        return fail(SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER);
    // Any backend but the null one brings its own graphics context, so SDL is told not to prepare
    // one.
    if (!SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_EXTERNAL_GRAPHICS_CONTEXT_BOOLEAN,
                                backend != VANTOR_BACKEND_NULL))
        return fail(SDL_PROP_WINDOW_CREATE_EXTERNAL_GRAPHICS_CONTEXT_BOOLEAN);
    s.window = SDL_CreateWindowWithProperties(props);
    // The properties are needed only during creation, so they are released before the result is
    // tested and both paths are covered.
    SDL_DestroyProperties(props);
    if (!s.window) {
        log_at(modules::window, VANTOR_LOG_ERROR, "Failed to create window: {}", SDL_GetError());
        return false;
    }
    // Installed after s.window is set, so a hook called from window_created() already finds the
    // new window.
    install_input_host();
    input::sdl::window_created();
    // The same minimum that creation_size() applies, so the user cannot shrink the window below it
    // either.
    SDL_SetWindowMinimumSize(s.window, 640, 480);
    // Called for its effect: it hands the new window's sizes to gfx. The result is dropped and
    // cached stays unchanged.
    fetch_window_metrics();
    set_icon();
    return true;
}

// Needs the window from create_window(). Each step runs only while ok holds, so every path after
// the first check reaches the single SDL_DestroyProperties() call.
bool create_renderer() {
    State& s = state();
    if (!s.window) return false;
    SDL_PropertiesID props = SDL_CreateProperties();
    bool ok = SDL_SetPointerProperty(props, SDL_PROP_RENDERER_CREATE_WINDOW_POINTER, s.window);
    if (!ok)
        log_at(modules::window, VANTOR_LOG_ERROR, "Failed to set {}: {}", SDL_PROP_RENDERER_CREATE_WINDOW_POINTER,
               SDL_GetError());
    if (ok && !(ok = SDL_SetNumberProperty(props, SDL_PROP_RENDERER_CREATE_PRESENT_VSYNC_NUMBER, -1)))
        log_at(modules::window, VANTOR_LOG_ERROR, "Failed to set {}: {}", SDL_PROP_RENDERER_CREATE_PRESENT_VSYNC_NUMBER,
               SDL_GetError());
    if (ok) {
        s.renderer = SDL_CreateRendererWithProperties(props);
        if (!s.renderer) {
            log_at(modules::window, VANTOR_LOG_ERROR, "Failed to create renderer: {}", SDL_GetError());
            ok = false;
        }
    }
    SDL_DestroyProperties(props);
    return ok;
}

// The renderer goes before the window it draws into, and text input is told while the window still
// exists. Clearing the pointers makes a second call harmless, and clearing shown makes the next
// window wait for its first frame again.
void destroy_window() {
    State& s = state();
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    s.renderer = nullptr;
    if (s.window) {
        input::detail::text_window_destroyed();
        SDL_DestroyWindow(s.window);
    }
    s.window = nullptr;
    s.shown = false;
}

void show() {
    State& s = state();
    if (!s.window) return;
    // Set before the SDL call, so a failed show is logged once and awaiting_first_frame() does not
    // keep reporting true.
    s.shown = true;
    if (!SDL_ShowWindow(s.window))
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to show window: {}", SDL_GetError());
}

bool awaiting_first_frame() {
    const State& s = state();
    return s.window != nullptr && !s.shown;
}

void center() {
    if (SDL_Window* w = get_sdl_window();
        w && !SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED))
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to center window: {}", SDL_GetError());
}

void set_title(const char* title) {
    if (SDL_Window* w = get_sdl_window(); w && !SDL_SetWindowTitle(w, title ? title : ""))
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to set window title: {}", SDL_GetError());
}

void set_position(int32_t x, int32_t y) {
    if (SDL_Window* w = get_sdl_window(); w && !SDL_SetWindowPosition(w, x, y))
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to set window position: {}", SDL_GetError());
}

// A maximised or minimised window is restored first, since a new size would not take effect on it
// as it stands. If restoring fails, the size is still requested.
void set_size(int32_t width, int32_t height) {
    SDL_Window* w = get_sdl_window();
    if (!w) return;
    if ((SDL_GetWindowFlags(w) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) && !SDL_RestoreWindow(w))
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to un-maximize window: {}", SDL_GetError());
    if (!SDL_SetWindowSize(w, width, height))
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to set window size: {}", SDL_GetError());
}

void set_fullscreen(bool fullscreen) {
    if (SDL_Window* w = get_sdl_window(); w && !SDL_SetWindowFullscreen(w, fullscreen))
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to set window fullscreen: {}", SDL_GetError());
}

bool is_fullscreen() {
    SDL_Window* w = state().window;
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Without pixels or a window it returns quietly. iconPixels must hold iconWidth * iconHeight * 4
// bytes, because the surface below reads that much.
void set_icon() {
    const VantorConfig& config = layer_config();
    State& s = state();
    if (!config.iconPixels || !s.window) return;
    // A bad icon is not worth ending the program over: warn and keep the window.
    if (config.iconWidth == 0 || config.iconHeight == 0 || config.iconWidth > 4096 || config.iconHeight > 4096) {
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to create icon surface: invalid size {}x{}",
               config.iconWidth, config.iconHeight);
        return;
    }
    // The surface wraps the caller's pixels without copying them. The last argument is the row
    // length in bytes: a 64-pixel row takes 256.
    SDL_Surface* icon = SDL_CreateSurfaceFrom(static_cast<int>(config.iconWidth), static_cast<int>(config.iconHeight),
                                              SDL_PIXELFORMAT_RGBA32, const_cast<uint8_t*>(config.iconPixels),
                                              static_cast<int>(config.iconWidth * 4));
    if (!icon) {
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to create icon surface: {}", SDL_GetError());
        return;
    }
    if (!SDL_SetWindowIcon(s.window, icon))
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to set window icon: {}", SDL_GetError());
    // Frees only the surface; the pixels still belong to the configuration.
    SDL_DestroySurface(icon);
}

// Returns null for any other surface kind even if a window exists, so the operations that go
// through here then do nothing.
SDL_Window* get_sdl_window() {
    State& s = state();
    return s.surface_kind.load() == VANTOR_SURFACE_SDL_WINDOW ? s.window : nullptr;
}

SDL_Renderer* get_sdl_renderer() { return state().renderer; }

gpu::Handle<WGPUSurface> create_surface(const gpu::Handle<WGPUInstance>& instance, const char* label) {
    return gpu::create_window_surface(instance, get_sdl_window(), label);
}

VantorWindowSize get_window_size() { return gfx::get_layout_metrics(); }

// Besides returning the layout, it passes the measured sizes to gfx, so a call is not a plain
// read. It does not update cached; apply_display_scale() does that.
VantorWindowSize fetch_window_metrics() {
    SDL_Window* w = get_sdl_window();
    if (!w) return gfx::current_layout_metrics();
    int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
    // A failed query keeps the last known geometry instead of ending the program.
    if (!SDL_GetWindowSize(w, &width, &height)) {
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to get window size: {}", SDL_GetError());
        return state().cached.width != 0 ? state().cached : gfx::current_layout_metrics();
    }
    if (!SDL_GetWindowSizeInPixels(w, &pixel_width, &pixel_height)) {
        log_at(modules::window, VANTOR_LOG_WARNING, "Failed to get window size in pixels: {}", SDL_GetError());
        return state().cached.width != 0 ? state().cached : gfx::current_layout_metrics();
    }
    float scale = SDL_GetWindowDisplayScale(w);
    // Without a presentation target (the null backend) the window's own size is the layout's base,
    // so the render size follows the window there too.
    if (gfx::present::primary_target_ready())
        gfx::present::set_target_window_metrics(gfx::present::primary_target(), width, height, pixel_width,
                                                pixel_height, scale);
    else
        gfx::set_window_size(static_cast<uint32_t>(pixel_width), static_cast<uint32_t>(pixel_height), scale);
    // Filled by position, so the order must follow VantorWindowSize: size in window units, two
    // zeros, size in pixels, scale.
    VantorWindowSize metrics{static_cast<uint32_t>(width),       static_cast<uint32_t>(height),       0,    0,
                             static_cast<uint32_t>(pixel_width), static_cast<uint32_t>(pixel_height), scale};
    return gfx::compute_layout_for_window(metrics);
}

// Does nothing while the layout is unchanged. On the first call the cached scale is 0, so the
// initial scale is not logged as a change.
void apply_display_scale() {
    State& s = state();
    VantorWindowSize now = fetch_window_metrics();
    if (now == s.cached) return;
    if (now.scale != s.cached.scale && s.cached.scale > 0.0f)
        log_at(modules::window, VANTOR_LOG_INFO, "Display scale changed to {}", now.scale);
    s.cached = now;
    if (s.renderer) {
        // Logical presentation is off, so the render scale alone maps coordinates: at scale 2, a
        // 100-unit width covers 200 pixels.
        SDL_SetRenderLogicalPresentation(s.renderer, static_cast<int>(now.nativeFbWidth),
                                         static_cast<int>(now.nativeFbHeight), SDL_LOGICAL_PRESENTATION_DISABLED);
        SDL_SetRenderScale(s.renderer, now.scale, now.scale);
    }
}

bool set_background_joystick_events(bool enabled) {
    return SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, enabled ? "1" : "0");
}

// This setter and the two below send a framebuffer notification only when gfx returns true.
void set_aspect_flag(bool flag) {
    if (gfx::set_aspect_flag(flag)) notify_framebuffer_changed();
}

void set_resolution_scale(float scale) {
    if (gfx::set_resolution_scale(scale)) notify_framebuffer_changed();
}

void set_widest_aspect(float aspect) {
    if (gfx::set_widest_aspect(aspect)) notify_framebuffer_changed();
}

// Hiding pauses the clock only for an SDL window whose primary target is ready or being recreated.
// With neither, as on the null backend, a hidden window keeps running. The flag itself is stored
// in every case, for is_usable().
void set_visible(bool visible) {
    State& s = state();
    s.visible = visible;
    bool pause = s.surface_kind.load() == VANTOR_SURFACE_SDL_WINDOW &&
                 (gfx::present::primary_target_ready() || s.recreation_pending.load()) && !visible;
    clock::set_pause_bit(clock::kPauseSurfaceHidden, pause);
}

bool is_usable() {
    State& s = state();
    return s.window != nullptr && s.visible.load();
}

bool recreation_pending() { return state().recreation_pending.load(); }
void set_recreation_pending(bool pending) { state().recreation_pending = pending; }
int32_t surface_kind() { return state().surface_kind.load(); }
// Takes effect at once in get_sdl_window(), but neither creates nor destroys a window.
void set_surface_kind(int32_t kind) { state().surface_kind = kind; }

// The watch is removed and the screensaver restored while SDL is still running; quitting the
// subsystems comes after both. Clearing init_flags makes a repeated call skip the SDL shut-down,
// and clearing cached keeps old geometry from serving as a fallback in a later run.
void shutdown() {
    State& s = state();
    if (s.init_flags != 0) SDL_RemoveEventWatch(&event_watch, nullptr);
    destroy_window();
    if ((s.init_flags & SDL_INIT_VIDEO) && !SDL_EnableScreenSaver())
        log_at(modules::window, VANTOR_LOG_WARNING, "Error enabling screensaver: {}", SDL_GetError());
    if (s.init_flags != 0) SDL_QuitSubSystem(s.init_flags);
    s.init_flags = 0;
    s.cached = VantorWindowSize{};
    s.recreation_pending = false;
    reset_pump_state();
}

} // namespace vantor::window
