/*
 * Opens and closes a game frame. begin_frame resets the per-frame state, hands out window and
 * input events, applies a pending window size and asks the backend for a frame; pc_frame_begun
 * records the answer, and end_frame does its work only when it is set and clears it again. Each
 * refused attempt runs the whole of begin_frame anew, so events are still handled while the window
 * is minimised.
 */
#include "port/main/frame_hooks.h"

#include "framework/log/log.h"
#include "port/config/observers.h"
#include "port/core/globals.h"
#include "port/core/services.h"
#include "port/main/debug_overlay.h"
#include "port/main/fixed_step.h"
#include "port/main/frame_limiter.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_keycode.h>

#include <cstdio>

namespace hmts {

namespace video {

void log_render_size() {
    std::uint32_t width = 0, height = 0;
    services().gx_framebuffer_size(&width, &height);
    // A size of zero is not taken: the last real size stays in use.
    if (width == 0 || height == 0) return;
    if (static_cast<int>(width) == pc_render_width && static_cast<int>(height) == pc_render_height) return;
    pc_render_width = static_cast<int>(width);
    pc_render_height = static_cast<int>(height);
    nimbrel::log::log("hmts::video", nimbrel::log::Level::info, "Render size {}x{} (aspect factor {:.4f})", width,
                      height, widescreen_factor());
}

} // namespace video

void toggle_speedhack() {
    pc_speed_mode = pc_speed_mode == 0 ? 1 : 0;
    if (pc_verbose != 0) std::printf("[PC] speedhack %s\n", pc_speed_mode == 1 ? "5x" : "off");
}

bool begin_frame() {
    Services& svc = services();
    frame_counters = {};
    hmts_widescreen_mode = 0;
    svc.pointer_update_viewport();
    const VantorEvent* events = svc.poll_events();
    video::log_render_size();
    for (const VantorEvent* e = events; e != nullptr && e->kind != VANTOR_EVENT_NONE; ++e) {
        switch (e->kind) {
        case VANTOR_EVENT_EXIT: pc_running = 0; break;
        case VANTOR_EVENT_SDL:
            // The notice comes first: an event it claims reaches neither the speedhack key nor the
            // interface nor the pointer.
            if (svc.no_graphics_event(e->sdl)) break;
            if (pc_speedhack_enabled && e->sdl.type == SDL_EVENT_KEY_DOWN && e->sdl.key.key == SDLK_F2 &&
                !e->sdl.key.repeat)
                toggle_speedhack();
            svc.ui_handle_event(e->sdl);
            svc.pointer_event(e->sdl);
            break;
        case VANTOR_EVENT_CONTROLLER_ADDED:
            svc.release_ports();
            config::apply_all_settings(false);
            break;
        case VANTOR_EVENT_CONTROLLER_REMOVED: svc.release_ports(); break;
        case VANTOR_EVENT_PAUSED:
        case VANTOR_EVENT_UNPAUSED: svc.pointer_reset(); break;
        default: break;
        }
    }
    // An exit event stops here, before a frame is begun but after the rest of the queue has been
    // handled.
    if (pc_running == 0) return false;
    svc.refresh_controllers();
    if (svc.test_frame) svc.test_frame();
    config::apply_pending_window_size();
    // A second time, since the pending window size may just have changed the framebuffer.
    video::log_render_size();
    pc_frame_begun = svc.begin_frame();
    svc.pointer_begin_frame(pc_frame_begun && svc.clock_speed() != 0.0f);
    // A minimised or paused window refuses frames; wait for an event instead of spinning.
    if (!pc_frame_begun) svc.wait_for_event(kRefusedFrameWaitMs);
    return pc_frame_begun;
}

void end_frame() {
    if (!pc_frame_begun) return;
    Services& svc = services();
    // The loading look stays over the engine's start-up frames, which only clear the picture (to
    // whatever colour was set last): the first frame that runs display lists shows the game instead.
    if (frame_counters.commands > 0) svc.loading_hide();
    svc.ui_update_host();
    debug_overlay();
    svc.end_frame();
    svc.draw_no_graphics_notice();
    svc.gfxemu_reset_frame_counter();
    pc_frame_begun = false;
    // Refused frames return above, so the fixed clock counts finished frames alone, however often
    // begin_frame was asked.
    if (pc_fixed_step) fixed_step_advance();
    limit_frame_rate();
}

} // namespace hmts
