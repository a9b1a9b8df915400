/*
 * Turns SDL events into batches of VantorEvent, one batch per poll_events call. A poll takes over
 * the size changes queued since the last one, translates what SDL delivers, refreshes input and
 * closes the list with a NONE event. translate_event adds any layer events first and then the SDL
 * event itself. The pause state, worked out from the window flags, adds an event when it changes
 * and decides whether the poll waits. The surface functions at the end compare layout metrics
 * before and after a change and feed the same queue.
 */
#include "console/window/window.h"

#include "console/clock/clock.h"
#include "console/config/layer_config.h"
#include "console/gfx/layer_hooks.h"
#include "console/gpu/context.h"
#include "console/imgui/layer_hooks.h"
#include "console/input/layer_hooks.h"
#include "console/log/log.h"
#include "console/rmlui/layer_hooks.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vantor::window {

namespace {

// A paused pump waits at most this long, so a cleared run flag is seen again.
constexpr Sint32 kPausedWaitMs = 100;

// `pending_lock` covers only `pending`. `output` and `drop_strings` are used without it, so
// polling and translating must stay on one thread.
struct Pump {
    std::mutex pending_lock;
    std::vector<VantorEvent> pending;
    std::vector<VantorEvent> output;
    std::deque<std::string> drop_strings; // elements never move while more are added
    bool last_paused = false;
    bool focus_latch = false;
    uint32_t framebuffer_event = 0;
};

Pump& pump() {
    static Pump p;
    return p;
}

VantorEvent make_event(uint32_t kind) {
    VantorEvent e;
    std::memset(&e, 0, sizeof(e));
    e.kind = kind;
    return e;
}

VantorEvent size_event(uint32_t kind, const VantorWindowSize& size) {
    VantorEvent e = make_event(kind);
    e.windowSize = size;
    return e;
}

// Events that name no window, such as gamepad events, count as the layer's own.
bool is_own(const SDL_Event& event) {
    SDL_Window* own = get_sdl_window();
    SDL_Window* named = SDL_GetWindowFromEvent(&event);
    return named == nullptr || named == own;
}

// SDL's drop strings are temporary, so the event gets a copy that lasts until the next
// poll_events.
const char* keep_string(const char* text) {
    if (!text) return nullptr;
    return pump().drop_strings.emplace_back(text).c_str();
}

void update_pause_state() {
    Pump& p = pump();
    bool paused = is_paused();
    if (paused == p.last_paused) return;
    p.last_paused = paused;
    clock::set_pause_bit(clock::kPauseWindow, paused);
    p.output.push_back(make_event(paused ? VANTOR_EVENT_PAUSED : VANTOR_EVENT_UNPAUSED));
}

bool is_drop_event(uint32_t type) {
    return type == SDL_EVENT_DROP_FILE || type == SDL_EVENT_DROP_TEXT || type == SDL_EVENT_DROP_BEGIN ||
           type == SDL_EVENT_DROP_COMPLETE || type == SDL_EVENT_DROP_POSITION;
}

} // namespace

void set_framebuffer_event_type(uint32_t type) { pump().framebuffer_event = type; }
uint32_t framebuffer_event_type() { return pump().framebuffer_event; }

void translate_event(SDL_Event& event) {
    Pump& p = pump();
    bool own = is_own(event);
    // Input events bypass the two UI handlers here and go to input::sdl::translate_event further
    // down.
    bool input = own && input::sdl::is_input_event(event);
    if (own && !input) {
        imgui::process_event(event);
        rmlui::handle_window_event(event);
    }

    switch (event.type) {
    case SDL_EVENT_QUIT: p.output.push_back(make_event(VANTOR_EVENT_EXIT)); break;
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        if (own) p.output.push_back(make_event(VANTOR_EVENT_EXIT));
        break;
    case SDL_EVENT_WINDOW_MOVED:
        if (own) {
            VantorEvent e = make_event(VANTOR_EVENT_WINDOW_MOVED);
            e.windowPos.x = event.window.data1;
            e.windowPos.y = event.window.data2;
            p.output.push_back(e);
        }
        break;
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        if (own) {
            // Done before the metrics are fetched, so the event carries the values in force
            // afterwards.
            apply_display_scale();
            p.output.push_back(size_event(VANTOR_EVENT_WINDOW_RESIZED, fetch_window_metrics()));
        }
        break;
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
        if (own) {
            apply_display_scale();
            p.output.push_back(size_event(VANTOR_EVENT_DISPLAY_SCALE_CHANGED, fetch_window_metrics()));
        }
        break;
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
        if (own) input::detail::focus_gained();
        break;
    case SDL_EVENT_WINDOW_FOCUS_LOST:
        if (own) input::detail::focus_lost();
        break;
    case SDL_EVENT_GAMEPAD_ADDED: {
        int32_t id = input::gamepad::added(static_cast<int32_t>(event.gdevice.which));
        // The input module is told only of ids other than 0 and -1; the host gets the event either
        // way, with the id as returned.
        if (id != 0 && id != -1) input::sdl::gamepad_added(id);
        VantorEvent e = make_event(VANTOR_EVENT_CONTROLLER_ADDED);
        e.controller = id;
        p.output.push_back(e);
        break;
    }
    case SDL_EVENT_GAMEPAD_REMOVED: {
        input::sdl::gamepad_removed(static_cast<int32_t>(event.gdevice.which));
        input::gamepad::removed(static_cast<int32_t>(event.gdevice.which));
        VantorEvent e = make_event(VANTOR_EVENT_CONTROLLER_REMOVED);
        e.controller = static_cast<int32_t>(event.gdevice.which);
        p.output.push_back(e);
        break;
    }
    case SDL_EVENT_GAMEPAD_REMAPPED: input::sdl::gamepad_remapped(static_cast<int32_t>(event.gdevice.which)); break;
    case SDL_EVENT_MOUSE_WHEEL:
        if (own) input::set_frame_wheel(event.wheel.x, event.wheel.y);
        break;
    default:
        // The type is chosen at run time, so it cannot be a case label; 0 means none was set.
        if (p.framebuffer_event != 0 && event.type == p.framebuffer_event) {
            apply_display_scale();
            p.output.push_back(size_event(VANTOR_EVENT_WINDOW_RESIZED, fetch_window_metrics()));
        }
        break;
    }

    if (input) input::sdl::translate_event(event);
    // Runs before the SDL event is appended, so the host sees PAUSED or UNPAUSED ahead of the
    // event that caused it.
    if (own) update_pause_state();
    if (is_drop_event(event.type)) {
        // Both pointers must be replaced before the event is copied into the output below.
        event.drop.source = keep_string(event.drop.source);
        event.drop.data = keep_string(event.drop.data);
    }
    VantorEvent e = make_event(VANTOR_EVENT_SDL);
    e.sdl = event;
    p.output.push_back(e);
}

const VantorEvent* poll_events() {
    Pump& p = pump();
    {
        std::lock_guard lock(p.pending_lock);
        // Cleared before the swap, so `pending` is left empty and queued size changes come first
        // in the batch.
        p.output.clear();
        p.output.swap(p.pending);
    }
    // The events that pointed at these strings went with the previous batch.
    p.drop_strings.clear();
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event;
        if (is_paused()) {
            // Bounded wait: a paused window still returns now and then, so the host can see a
            // cleared run flag and leave its loop.
            if (SDL_WaitEventTimeout(&event, kPausedWaitMs)) translate_event(event);
        }
        while (SDL_PollEvent(&event)) translate_event(event);
    }
    input::refresh();
    input::apply_cursor();
    // The host gets a bare pointer without a count, so this marks the end. The batch stays valid
    // until the next poll.
    p.output.push_back(make_event(VANTOR_EVENT_NONE));
    return p.output.data();
}

bool is_paused() {
    Pump& p = pump();
    SDL_Window* w = get_sdl_window();
    if (surface_kind() != VANTOR_SURFACE_SDL_WINDOW || !w) return false;
    // With no ready target and no recreation under way, the window is not treated as paused.
    if (!gfx::present::primary_target_ready() && !recreation_pending()) return false;
    if (!is_usable()) return true;
    SDL_WindowFlags flags = SDL_GetWindowFlags(w);
    if ((flags & SDL_WINDOW_HIDDEN) && !awaiting_first_frame()) return true;
    bool focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    // Focus counts only once the window has had it: a window opened in the background keeps
    // running, and the call that first sees focus also returns false.
    if (!p.focus_latch) {
        p.focus_latch = focused;
        return false;
    }
    if (!layer_config().pauseWhenUnfocused) return false;
    // A minimized window pauses even if it still reports focus.
    return !(focused && !(flags & SDL_WINDOW_MINIMIZED));
}

void notify_framebuffer_changed() {
    // With an SDL window the change travels through SDL's queue and comes back in translate_event.
    // Without one, the metrics are compared and queued directly.
    if (get_sdl_window()) {
        SDL_Event event;
        SDL_zero(event);
        uint32_t type = pump().framebuffer_event;
        event.type = type;
        if (type == 0 || !SDL_WasInit(SDL_INIT_EVENTS) || !SDL_PushEvent(&event))
            log_at(modules::window, VANTOR_LOG_WARNING, "Failed to push framebuffer change event: {}",
                   type == 0 ? "no event type registered" : SDL_GetError());
        return;
    }
    queue_size_change(gfx::get_layout_metrics(), gfx::current_layout_metrics());
}

void queue_size_change(const VantorWindowSize& before, const VantorWindowSize& after) {
    if (before == after) return;
    Pump& p = pump();
    std::lock_guard lock(p.pending_lock);
    // A new scale sends two events, scale first and then size; a change of size alone sends only
    // the second.
    if (!(before.scale == after.scale)) p.pending.push_back(size_event(VANTOR_EVENT_DISPLAY_SCALE_CHANGED, after));
    p.pending.push_back(size_event(VANTOR_EVENT_WINDOW_RESIZED, after));
}

// The registered framebuffer event type survives the reset, and so does the current output batch.
void reset_pump_state() {
    Pump& p = pump();
    p.last_paused = false;
    p.focus_latch = false;
    std::lock_guard lock(p.pending_lock);
    p.pending.clear();
}

} // namespace vantor::window

namespace {
std::mutex g_surface_lock;
}

bool vantor_set_surface(const VantorSurfaceConfig* surface) {
    using namespace vantor;
    std::lock_guard lock(g_surface_lock);
    // A null surface leaves this default, so a target of kind NONE is requested.
    VantorSurfaceConfig config{};
    config.surfaceKind = VANTOR_SURFACE_NONE;
    if (surface) config = *surface;
    if (!gpu::device) return false;
    // Must be read before the target is replaced, or there would be no old size to compare with.
    VantorWindowSize before = gfx::current_layout_metrics();
    // On failure the surface kind stays as it was and no size event is queued.
    if (!gfx::present::create_primary_target(config)) return false;
    window::set_surface_kind(config.surfaceKind);
    window::queue_size_change(before, gfx::current_layout_metrics());
    return true;
}

void vantor_set_surface_size(uint32_t width, uint32_t height, float scale) {
    using namespace vantor;
    if (window::surface_kind() == VANTOR_SURFACE_SDL_WINDOW) {
        log_at(modules::window, VANTOR_LOG_WARNING,
               "vantor_set_surface_size: use VISetWindowSize for SDL managed windows");
        return;
    }
    VantorWindowSize before = gfx::current_layout_metrics();
    gfx::present::set_target_size(gfx::present::primary_target(), width, height, scale);
    gfx::set_window_size(width, height, scale);
    window::queue_size_change(before, gfx::current_layout_metrics());
}
