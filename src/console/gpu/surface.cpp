/*
 * Turns a window into a WebGPU surface and chooses how frames are shown on it. Both creation paths
 * fill a platform-specific source struct and pass it through make_surface, and they return a null
 * handle when the window cannot be used, so callers must test the result. The format and present
 * mode choosers only pick from lists the caller supplies, apart from the Fifo and Undefined
 * fallbacks. The vertical-sync flag is an atomic, shared by the exported setter and getter.
 */
#include "console/gpu/surface.h"

#include "console/gfx/layer_hooks.h"
#include "console/gpu/context.h"
#include "console/window/window.h"

#include <SDL3/SDL_properties.h>

#include <algorithm>
#include <atomic>

namespace vantor::gpu {

namespace {
std::atomic<bool> g_vsync{true};

// `source` is the chain header at the start of a platform struct on the caller's stack; its sType
// tells WebGPU which struct follows. It only has to live until the create call returns.
Handle<WGPUSurface> make_surface(const Handle<WGPUInstance>& instance, WGPUChainedStruct* source, const char* label) {
    WGPUSurfaceDescriptor desc{};
    desc.nextInChain = source;
    desc.label = label ? string_view(label) : WGPUStringView{nullptr, 0};
    return Handle<WGPUSurface>(wgpuInstanceCreateSurface(instance.get(), &desc));
}
} // namespace

Handle<WGPUSurface> create_surface(const Handle<WGPUInstance>& instance, const VantorSurfaceConfig& config,
                                   const char* label) {
    if (!instance) return {};
    if (config.surfaceKind == VANTOR_SURFACE_SDL_WINDOW) return window::create_surface(instance, label);
    if (config.surfaceKind == VANTOR_SURFACE_NATIVE_WINDOW && config.surfaceHandles[1]) {
        // A native window here is an X11 window: handle 0 the display (null: the default
        // display is not available to us, so no surface), handle 1 the window id.
        if (!config.surfaceHandles[0]) return {};
        WGPUSurfaceSourceXlibWindow xlib{};
        xlib.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
        xlib.display = config.surfaceHandles[0];
        // The id travels in a pointer-sized slot, so the pointer's value is the window number
        // itself and is never dereferenced.
        xlib.window = reinterpret_cast<uint64_t>(config.surfaceHandles[1]);
        return make_surface(instance, &xlib.chain, label);
    }
    return {};
}

// SDL fills in only the properties of the video driver in use, and the defaults of null and 0 make
// the other branch fail its test. The native handles are borrowed from SDL, so the window must
// outlive the surface.
Handle<WGPUSurface> create_window_surface(const Handle<WGPUInstance>& instance, SDL_Window* window, const char* label) {
    if (!instance || !window) return {};
    SDL_PropertiesID props = SDL_GetWindowProperties(window);
    void* x11_display = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
    Sint64 x11_window = SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
    if (x11_display && x11_window != 0) {
        WGPUSurfaceSourceXlibWindow xlib{};
        xlib.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
        xlib.display = x11_display;
        xlib.window = static_cast<uint64_t>(x11_window);
        return make_surface(instance, &xlib.chain, label);
    }
    void* wl_display = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_WAYLAND_DISPLAY_POINTER, nullptr);
    void* wl_surface = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_WAYLAND_SURFACE_POINTER, nullptr);
    if (wl_display && wl_surface) {
        WGPUSurfaceSourceWaylandSurface wl{};
        wl.chain.sType = WGPUSType_SurfaceSourceWaylandSurface;
        wl.display = wl_display;
        wl.surface = wl_surface;
        return make_surface(instance, &wl.chain, label);
    }
    return {};
}

// sRGB variants do not match: for BGRA8UnormSrgb, BGRA8Unorm, RGBA8Unorm the result is BGRA8Unorm.
WGPUTextureFormat choose_color_format(std::span<const WGPUTextureFormat> formats) {
    for (WGPUTextureFormat f : formats)
        if (f == WGPUTextureFormat_RGBA8Unorm || f == WGPUTextureFormat_BGRA8Unorm) return f;
    return WGPUTextureFormat_Undefined;
}

// With sync off and Fifo, Mailbox and Immediate listed, the result is Mailbox, but Immediate on
// Metal. Fifo is returned without consulting the list, so even an empty span gives a mode.
// `backend_type` must already be set when this runs.
WGPUPresentMode choose_present_mode(std::span<const WGPUPresentMode> modes, bool vsync) {
    auto listed = [&](WGPUPresentMode m) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
    // FifoRelaxed waits for the vertical blank like Fifo, but shows a late frame at once, which
    // can tear.
    if (vsync) return listed(WGPUPresentMode_FifoRelaxed) ? WGPUPresentMode_FifoRelaxed : WGPUPresentMode_Fifo;
    if (listed(WGPUPresentMode_Mailbox) && backend_type != WGPUBackendType_Metal) return WGPUPresentMode_Mailbox;
    if (listed(WGPUPresentMode_Immediate)) return WGPUPresentMode_Immediate;
    return WGPUPresentMode_Fifo;
}

void set_vsync_flag(bool vsync) { g_vsync.exchange(vsync); }
bool vsync_flag() { return g_vsync.load(); }

} // namespace vantor::gpu

void vantor_set_vsync(bool vsync) {
    // Stored before the primary surface is told, so code reached from the next call already reads
    // the new value.
    vantor::gpu::set_vsync_flag(vsync);
    vantor::gfx::present::set_primary_vsync(vsync);
}

bool vantor_get_vsync() { return vantor::gpu::vsync_flag(); }
