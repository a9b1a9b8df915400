// Stand-ins for the subsystems that are not part of the program yet, and neutral answers for
// those that are (tests start from this table). Each answers as the subsystem would when it has
// nothing to do: no events, no frames, no pads, no interface, no disc. The program's start-up
// installs the real calls that exist.
#include "port/core/services.h"

#include "framework/log/log.h"

namespace hmts {

namespace {

const VantorEvent* standin_no_events() {
    static const VantorEvent end{};
    return &end;
}

// Start-up goes on to the game's boot, which says that the game is missing too.
} // namespace

Services standin_services() {
    Services s;
    s.layer_start_up = [](const VantorConfig&) {};
    s.layer_shut_down = [] {};
    s.poll_events = &standin_no_events;
    s.begin_frame = [] { return false; };
    s.end_frame = [] {};
    s.clock_speed = [] { return 1.0f; };
    s.backend_fallbacks = [] { return std::vector<VantorBackend>{}; };
    s.set_fullscreen = [](bool) {};
    s.set_window_size = [](int, int) {};
    s.limit_picture_to_game_view = [] {};
    s.set_vsync = [](bool) {};
    s.set_background_input = [](bool) {};
    s.wait_for_event = [](int) {};
    s.draw_no_graphics_notice = [] {};
    s.no_graphics_event = [](const SDL_Event&) { return false; };
    s.ui_show_notice = [](const std::string&, const std::string&, const std::string&) {};
    s.prelaunch_refused_disc = [](const std::string&, std::uint8_t, const disc::DiscIdentity&) {};
    s.prelaunch_disc_dropped = [](const std::string&) {};
    s.prelaunch_unopened_disc = [](const std::string&, const std::string&) {};
    s.loading_show = [](const std::string&, const std::string&) { return false; };
    s.loading_hide = [] {};

    s.gx_request_frame_mode = [](int) {};
    s.gx_framebuffer_size = [](std::uint32_t* w, std::uint32_t* h) {
        if (w) *w = 0;
        if (h) *h = 0;
    };
    s.gx_set_copy_clear = [](std::uint32_t, std::uint32_t) {};
    s.gx_frame_rate = [] { return 0.0f; };
    s.gx_frame_stats = [] { return RendererStats{}; };
    s.gfxemu_reset_frame_counter = [] {};

    s.editor_init = [](std::function<void()>) {};
    s.editor_shutdown = [] {};
    s.pointer_init = [] {};
    s.pointer_shutdown = [] {};
    s.pointer_update_viewport = [] {};
    s.pointer_event = [](const SDL_Event&) {};
    s.pointer_reset = [] {};
    s.pointer_begin_frame = [](bool) {};
    s.pointer_keyboard_used = [] {};

    s.pad_set_spec = [](int) {};
    s.pad_init = [] {};
    s.default_bindings = [] {};
    s.import_legacy_keybindings = [](const std::filesystem::path&, const std::vector<std::filesystem::path>&) {};
    s.setup_controller_claim = [] { return true; };
    s.migrate_legacy_keyboard = [] { return true; };
    s.remove_controller_claim = [] {};
    s.refresh_controllers = [] {};
    s.release_ports = [] {};
    s.port1_deadzones = [] { return std::optional<PadDeadzones>{}; };
    s.set_port1_deadzones = [](const PadDeadzones&) {};
    s.pad_copy_status = [](PadStatus(&)[4]) {};

    s.ui_theme_background = [] { return std::uint32_t{0x000000FF}; };
    s.ui_set_scale_percent = [](int) {};
    s.request_quit = [] {};

    s.dvd_open_disc = [](const std::string&) { return false; };
    s.dvd_open_error = [] { return std::string("this build has no disc module"); };
    s.dvd_close_disc = [] {};
    s.block_spawner_request_rescan = [] {};
    return s;
}

} // namespace hmts
