/*
 * Pumps events and draws frames that hold only the interface: one or two for a loading line, or a
 * loop that stays on the pre-launch screen until it ends in a launch or a quit. Both paths keep
 * one order: poll events, apply a pending window size, begin the frame, update the interface, end
 * the frame. The launch and quit flags of the pre-launch state decide how the loop ends, and a
 * cleared pc_running counts as a quit. A refused frame makes the loading line give up, while the
 * pre-launch loop waits and tries again.
 */
#include "framework/log/log.h"
#include "port/config/observers.h"
#include "port/core/globals.h"
#include "port/core/services.h"
#include "port/main/debug_overlay.h"
#include "port/main/disc_status.h"
#include "port/main/frame_hooks.h"
#include "port/main/frame_limiter.h"

namespace hmts {

// False means begin_frame refused the frame; the events polled before it have been handled all the
// same. An exit event only clears pc_running and the frame is still attempted, so a caller that
// must stop has to look at that flag itself.
bool draw_interface_frame() {
    Services& svc = services();
    const VantorEvent* events = svc.poll_events();
    for (const VantorEvent* e = events; e != nullptr && e->kind != VANTOR_EVENT_NONE; ++e) {
        switch (e->kind) {
        case VANTOR_EVENT_EXIT: pc_running = 0; break;
        case VANTOR_EVENT_SDL:
            if (!svc.no_graphics_event(e->sdl)) svc.ui_handle_event(e->sdl);
            break;
        case VANTOR_EVENT_CONTROLLER_ADDED:
            svc.release_ports();
            config::apply_all_settings(false);
            break;
        case VANTOR_EVENT_CONTROLLER_REMOVED: svc.release_ports(); break;
        default: break;
        }
    }
    config::apply_pending_window_size();
    if (!svc.begin_frame()) return false;
    video::log_render_size();
    svc.gx_set_copy_clear(svc.ui_theme_background(), 0xFFFFFF);
    svc.ui_update_host();
    svc.end_frame();
    svc.draw_no_graphics_notice();
    return true;
}

bool show_loading(const std::string& key, const std::string& argument) {
    // A new screen: the first frame lays it out and loads its pictures, the second shows it whole.
    // A changed line shows in one frame.
    const int frames = services().loading_show(key, argument) ? 2 : 1;
    for (int frame = 0; frame < frames; ++frame)
        if (!draw_interface_frame()) return false;
    return true;
}

bool run_prelaunch() {
    Services& svc = services();
    // Both hooks are tested before prelaunch_show is called, and that call is what puts the screen
    // up.
    if (!svc.prelaunch_state || !svc.prelaunch_show || !svc.prelaunch_show()) {
        nimbrel::log::log("hmts::ui", nimbrel::log::Level::warning,
                          "There is no pre-launch screen to show; start the program with a disc image (--disc PATH)");
        return false;
    }
    ui::PrelaunchState& state = svc.prelaunch_state();
    bool paused = false;
    // The destructor clears the flag on each way out of the loop, launch or quit.
    struct Waiting {
        Waiting() { pc_prelaunch_waiting = true; }
        ~Waiting() { pc_prelaunch_waiting = false; }
    } waiting;
    while (!state.launch) {
        if (pc_running == 0) state.quit = true; // a quit signal
        if (state.quit) return false;
        const VantorEvent* events = svc.poll_events();
        for (const VantorEvent* e = events; e != nullptr && e->kind != VANTOR_EVENT_NONE; ++e) {
            switch (e->kind) {
            case VANTOR_EVENT_EXIT: state.quit = true; break;
            case VANTOR_EVENT_SDL:
                // This break leaves only the switch, so the events after it are still handled.
                if (svc.no_graphics_event(e->sdl)) break;
                if (e->sdl.type == SDL_EVENT_DROP_FILE && e->sdl.drop.data)
                    svc.prelaunch_disc_dropped(e->sdl.drop.data);
                svc.ui_handle_event(e->sdl);
                break;
            case VANTOR_EVENT_CONTROLLER_ADDED:
                svc.release_ports();
                config::apply_all_settings(false);
                break;
            case VANTOR_EVENT_CONTROLLER_REMOVED: svc.release_ports(); break;
            case VANTOR_EVENT_PAUSED: paused = true; break;
            case VANTOR_EVENT_UNPAUSED: paused = false; break;
            default: break;
            }
        }
        svc.refresh_controllers();
        config::apply_pending_window_size();
        // A quit seen in this pass takes neither branch: the loop goes back to its tests without
        // drawing or waiting.
        if (!paused && !state.quit && svc.begin_frame()) {
            video::log_render_size();
            svc.gx_set_copy_clear(svc.ui_theme_background(), 0xFFFFFF);
            svc.ui_update_host();
            debug_overlay();
            svc.end_frame();
            svc.draw_no_graphics_notice();
            limit_frame_rate();
        } else if (!state.quit) {
            // Paused or refused: nothing to draw, so wait for the next event instead of spinning.
            svc.wait_for_event(kRefusedFrameWaitMs);
        }
    }
    return true;
}

} // namespace hmts
