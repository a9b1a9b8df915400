// Everything the port's start-up, frame hooks and settings reach outside themselves, as one
// table of replaceable calls. A default table answers with stand-ins (see standins.cpp) for the
// tests that need no more; the program installs the console-interface layer and the libraries
// (real_services.cpp). Tests install recording fakes.
#pragma once

#include "console/config/vantor_types.h"
#include "port/prelaunch/prelaunch_state.h"

#include <SDL3/SDL_events.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hmts {

// Deadzone fields of the controller profile on port 1.
struct PadDeadzones {
    bool use = false;
    float left = 0.0f;
    float right = 0.0f;
    friend bool operator==(const PadDeadzones&, const PadDeadzones&) = default;
};

// One console pad status record as the engine's pad handling last read it.
struct PadStatus {
    std::uint16_t buttons = 0;
    std::int8_t stick_x = 0, stick_y = 0, substick_x = 0, substick_y = 0;
    std::uint8_t trigger_l = 0, trigger_r = 0, analog_a = 0, analog_b = 0;
    std::int8_t err = 0;
    std::uint8_t pad[5] = {};
};
static_assert(sizeof(PadStatus) == 16);

// The renderer's statistics the debug overlay shows.
struct RendererStats {
    std::uint32_t draw_calls = 0;
    std::uint32_t merged_draws = 0;
    std::uint32_t pipelines_queued = 0;
    std::uint32_t pipelines_created = 0;
    std::uint32_t vertex_bytes = 0;
    std::uint32_t index_bytes = 0;
    std::uint32_t uniform_bytes = 0;
    std::uint32_t texture_bytes = 0;
};

// A replacement registered by the texture layer; the port only keeps and counts them.
struct TextureReplacement {
    std::uint64_t id = 0;
};

struct Services {
    // Console-interface layer.
    std::function<void(const VantorConfig&)> layer_start_up;
    std::function<void()> layer_shut_down;
    std::function<const VantorEvent*()> poll_events;
    std::function<bool()> begin_frame;
    std::function<void()> end_frame;
    std::function<float()> clock_speed;
    std::function<std::vector<VantorBackend>()> backend_fallbacks;
    std::function<void(bool)> set_fullscreen;
    std::function<void(int, int)> set_window_size;
    // From the game's start: a window wider than the game's view covers shows the picture only
    // as wide as it covers, with bars at the sides (the render size keeps to that aspect).
    std::function<void()> limit_picture_to_game_view;
    std::function<void(bool)> set_vsync;
    std::function<void(bool)> set_background_input;
    // Waits up to the time for an event without taking it from the queue (a refused frame).
    std::function<void(int milliseconds)> wait_for_event;
    // After each frame: on the Null backend, which draws nothing, the window says so.
    std::function<void()> draw_no_graphics_notice;
    // Before the interface sees an event: on the Null backend that the settings asked for, the
    // notice's own key (Enter) sets the renderer back to automatic. True when the event was used.
    std::function<bool(const SDL_Event&)> no_graphics_event;

    // GX interface and the display-list interpreter.
    std::function<void(int)> gx_request_frame_mode;
    std::function<void(std::uint32_t*, std::uint32_t*)> gx_framebuffer_size;
    std::function<void(std::uint32_t rgba, std::uint32_t depth)> gx_set_copy_clear;
    std::function<float()> gx_frame_rate;
    std::function<RendererStats()> gx_frame_stats;
    std::function<void()> gfxemu_reset_frame_counter;

    // Game input layers.
    std::function<void(std::function<void()>)> editor_init;
    std::function<void()> editor_shutdown;
    std::function<void()> pointer_init;
    std::function<void()> pointer_shutdown;
    std::function<void()> pointer_update_viewport;
    std::function<void(const SDL_Event&)> pointer_event;
    std::function<void()> pointer_reset;
    std::function<void(bool)> pointer_begin_frame;
    std::function<void()> pointer_keyboard_used;

    // Pads, controller claim and key bindings.
    std::function<void(int)> pad_set_spec;
    std::function<void()> pad_init;
    std::function<void()> default_bindings;
    std::function<void(const std::filesystem::path&, const std::vector<std::filesystem::path>&)>
        import_legacy_keybindings;
    std::function<bool()> setup_controller_claim;
    std::function<bool()> migrate_legacy_keyboard;
    std::function<void()> remove_controller_claim;
    std::function<void()> refresh_controllers;
    // Test-hook builds: each frame's report of scene starts and the scripted pad, run before the
    // game reads its pads (empty: none).
    std::function<void()> test_frame;
    std::function<void()> release_ports;
    std::function<std::optional<PadDeadzones>()> port1_deadzones;
    std::function<void(const PadDeadzones&)> set_port1_deadzones;
    std::function<void(PadStatus (&)[4])> pad_copy_status;

    // Interface host and the pre-launch screen. The host's four calls have no stand-ins: the
    // program installs the interface host, tests their fakes.
    std::function<bool(std::string& why)> ui_init_host;
    std::function<void()> ui_shutdown_host;
    std::function<void(const SDL_Event&)> ui_handle_event;
    std::function<void()> ui_update_host;
    std::function<std::uint32_t()> ui_theme_background;
    std::function<void(int)> ui_set_scale_percent;
    // Tells the player something once, in a modal over whatever shows next: the translations of
    // the two keys, the body formatted with `argument`.
    std::function<void(const std::string& title_key, const std::string& body_key, const std::string& argument)>
        ui_show_notice;
    // The pre-launch state (filled from the settings by the first call) and the screen, pushed
    // shown; no stand-ins: the program installs them, tests their fakes, and start-up without
    // them has no screen to show.
    std::function<ui::PrelaunchState&()> prelaunch_state;
    std::function<bool()> prelaunch_show;
    // A disc image refused on the command line, for the screen to tell why; a file dropped on the
    // window while the screen shows.
    std::function<void(const std::string& path, std::uint8_t result, const disc::DiscIdentity& disc)>
        prelaunch_refused_disc;
    std::function<void(const std::string& path)> prelaunch_disc_dropped;
    // The chosen image did not open to start the game: the screen, shown again, tells why.
    std::function<void(const std::string& path, const std::string& why)> prelaunch_unopened_disc;
    // Cancels and joins a disc verification still running (the window was closed during it).
    std::function<void()> prelaunch_stop;
    // The pre-launch screen's look while the disc opens and the game loads: shown (or its line
    // changed) with the translation of `key` formatted with `argument`, true when it was shown
    // now; hidden once the game draws (nothing when none shows).
    std::function<bool(const std::string& key, const std::string& argument)> loading_show;
    std::function<void()> loading_hide;
    // Ends the program in its normal order: the run flag is cleared, the game's frame loop
    // returns at the end of the current frame and start-up shuts everything down.
    std::function<void()> request_quit;

    // Disc, assets and the game.
    std::function<bool(const std::string&)> dvd_open_disc;
    // Why the last dvd_open_disc failed.
    std::function<std::string()> dvd_open_error;
    std::function<void()> dvd_close_disc;
    std::function<int()> assets_load_all;
    // The game's start; no stand-in: the program installs the game, and start-up skips the
    // game when a table has none.
    std::function<void()> main2;
    std::function<int(int, char**)> boot_main;
    std::function<bool()> event_player_flag_b;
    std::function<void()> block_spawner_request_rescan;

    // Sound (src/audio): no stand-ins; the program installs the output's calls, tests their fakes.
    std::function<void()> audio_output_shutdown;
    std::function<void()> audio_queue_shutdown;
    std::function<void(int)> audio_set_master_volume;
    std::function<std::uint32_t()> audio_buffered_samples;
    std::function<bool()> audio_active;

    // Texture replacement.
    std::function<void(const std::filesystem::path&, std::vector<TextureReplacement>&)> texture_load_pack;
    std::function<void(std::vector<TextureReplacement>&)> texture_release;
};

// The table in use.
Services& services();
// A table of stand-ins only.
Services standin_services();
// Replaces the table (tests, and the program's start-up).
void install_services(Services table);

} // namespace hmts
