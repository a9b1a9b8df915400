#include "port/main/fixed_step.h"
#include "port/main/startup.h"

#include "framework/config/parse.h"
#include "framework/crash/crash.h"
#include "framework/data/data_location.h"
#include "framework/files/utf8_path.h"
#include "framework/fs/location.h"
#include "framework/log/entry.h"
#include "framework/log/log.h"
#include "port/config/observers.h"
#include "port/config/settings.h"
#include "port/core/globals.h"
#include "port/core/services.h"
#include "port/data/data_folders.h"
#include "port/data/texture_pack.h"
#include "port/main/command_line.h"
#include "port/main/debug_overlay.h"
#include "port/main/disc_status.h"
#include "port/main/frame_hooks.h"
#include "port/main/frame_limiter.h"
#include "port/main/quit_signals.h"
#include "port/main/segment_range.h"
#include "port/main/window_size.h"

#include <SDL3/SDL_filesystem.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace stdfs = std::filesystem;
using nimbrel::log::Level;

using nimbrel::fs::utf8;

// The data root, the working folder and the executable's folder, each joined with `name`.
std::vector<stdfs::path> legacy_candidates(const stdfs::path& root, const char* name) {
    std::vector<stdfs::path> out{root / name};
    std::error_code ec;
    stdfs::path cwd = stdfs::current_path(ec);
    if (!ec) out.push_back(cwd / name);
    if (const char* base = SDL_GetBasePath()) out.push_back(nimbrel::fs::from_utf8(base) / name);
    return out;
}

void log_overrides() {
    if (pc_override_hour >= 0)
        nimbrel::log::log("hmts::clock", Level::info, "Override: hour={} minute={} second={}", pc_override_hour,
                          pc_override_minute, pc_override_second);
    if (pc_override_month > 0)
        nimbrel::log::log("hmts::clock", Level::info, "Override: month={} day={} year={}", pc_override_month,
                          pc_override_day, pc_override_year);
    if (pc_override_weather >= 0)
        nimbrel::log::log("hmts::weather", Level::info, "Override: weather={} intensity={}", pc_override_weather,
                          pc_override_weather_level);
}

void choose_frame_limit() {
    if (!pc_frame_limit_forced) pc_frame_limit = hmts::config::settings().video.maxFrameRate.get();
    if (pc_frame_limit >= 0)
        nimbrel::log::log("hmts::video", Level::info, "Software frame limit: {}{}", pc_frame_limit,
                          pc_frame_limit == 0 ? " (uncapped)" : " FPS");
}

// A size the player set (in the config file or for this session with --cvar) is kept. Otherwise the
// size chosen for the display applies for this run only: it is never written to the config file, so a
// run on another display (or under the offscreen driver) chooses again, and a user change replaces it.
void choose_window_size() {
    auto& video = hmts::config::settings().video;
    if (video.windowWidth.is_set() || video.windowHeight.is_set()) return;
    if (video.windowWidth.override_source() != nullptr || video.windowHeight.override_source() != nullptr) return;
    int size[2] = {1280, 960};
    if (!hmts::video::default_window_size(size)) return;
    static nimbrel::config::OverrideSource display_default{"display default", 0, true};
    video.windowWidth.override_from(display_default, size[0]);
    video.windowHeight.override_from(display_default, size[1]);
    nimbrel::log::log("hmts::video", Level::info, "Default window size {}x{} chosen for this display", size[0],
                      size[1]);
}

// The --cvar items: each sets a setting for this run only, above the config file's value; a user
// change in the settings window replaces it, and it is never saved.
void apply_session_overrides(const std::vector<std::string>& items) {
    hmts::config::Settings& settings = hmts::config::settings();
    for (const std::string& item : items) {
        const std::size_t eq = item.find('=');
        const std::string_view key =
            nimbrel::config::trim(std::string_view(item).substr(0, eq == std::string::npos ? 0 : eq));
        nimbrel::config::Result result;
        if (!key.empty() && !settings.find(key))
            result = {nimbrel::config::ResultCode::invalid, fmt::format("there is no setting named '{}'", key)};
        else
            result = settings.apply_overrides({item});
        if (result.ok())
            nimbrel::log::log("hmts::config", Level::info, "Setting overridden for this session: {}", item);
        else
            nimbrel::log::log("hmts::config", Level::warning, "Ignoring --cvar {}: {}", item, result.message);
    }
}

// The full verification of an image, on a thread of its own while the window shows its progress;
// closing the window cancels it.
std::uint8_t verify_while_drawing(const std::string& path, hmts::disc::DiscDetails& details) {
    nimbrel::disc::VerifyProgress progress;
    std::atomic<bool> done{false};
    std::uint8_t code = hmts::disc::kCanceled;
    std::thread worker([&] {
        code = hmts::disc::verify_with_progress(path, progress, details);
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) {
        const std::uint64_t total = progress.bytes_total.load(std::memory_order_acquire);
        const std::uint64_t read = std::min(progress.bytes_done.load(std::memory_order_acquire), total);
        const bool drawn = hmts::show_loading("loading.verifying", std::to_string(total == 0 ? 0 : read * 100 / total));
        if (pc_running == 0) progress.cancel_requested.store(true, std::memory_order_release);
        if (drawn)
            hmts::limit_frame_rate();
        else
            hmts::services().wait_for_event(hmts::kRefusedFrameWaitMs);
    }
    worker.join();
    return code;
}

// Picks the disc to run: the command line's when it verifies, else the remembered one when the
// pre-launch screen may be skipped, else the pre-launch screen's choice. Empty: the player quit.
std::string choose_disc(const hmts::LaunchOptions& launch) {
    std::optional<std::uint8_t> refused;
    hmts::disc::DiscDetails refused_details;
    if (launch.disc_given) {
        // A disc named on the command line skips the screen only when its digest matches.
        hmts::disc::DiscDetails details;
        std::uint8_t code = verify_while_drawing(launch.disc_path, details);
        if (pc_running == 0) return {}; // the window was closed meanwhile
        if (code == hmts::disc::kVerified) return launch.disc_path;
        hmts::services().loading_hide(); // the pre-launch screen tells why
        nimbrel::log::log("hmts::dvd", Level::warning, "Command-line disc is not a supported Hollowmere image: {}: {}",
                          launch.disc_path, hmts::disc::refusal_text(code, details));
        refused = code;
        refused_details = details;
    }
    hmts::Services& svc = hmts::services();
    if (!svc.prelaunch_state) return {};
    hmts::ui::PrelaunchState& state = svc.prelaunch_state();
    if (refused) svc.prelaunch_refused_disc(launch.disc_path, *refused, refused_details);
    if (hmts::config::settings().backend.skipPrelaunch.get() && state.ready) return state.disc_path;
    if (!hmts::run_prelaunch()) return {};
    return state.chosen_path;
}

bool open_disc(const std::string& chosen) {
    hmts::show_loading("loading.opening");
    stdfs::path path = nimbrel::fs::location_path(chosen);
    return hmts::services().dvd_open_disc(path.empty() ? chosen : utf8(path));
}

// The final steps of every run once the log is open: the last settings save, then the log.
int finish(int code) {
    hmts::config::shutdown_settings();
    nimbrel::log::shutdown();
    return code;
}

int run_game(int argc, char** argv) {
    hmts::Services& svc = hmts::services();
    // Every window plays the 4:3 view's game: the picture shows no more than that view holds.
    svc.limit_picture_to_game_view();
    svc.editor_init([] { hmts::services().pointer_keyboard_used(); });
    svc.pointer_init();
    svc.pointer_update_viewport();
    hmts::textures::load_pack();
    int code = 0;
    if (svc.main2 && svc.boot_main) {
        svc.main2();
        code = svc.boot_main(argc, argv);
        if (pc_exit_code != 0) code = pc_exit_code; // the run was ended as a failure
    }
    svc.audio_output_shutdown();
    svc.audio_queue_shutdown();
    svc.editor_shutdown();
    svc.remove_controller_claim();
    svc.pointer_shutdown();
    svc.dvd_close_disc();
    hmts::textures::clear_pack();
    return code;
}

} // namespace

int vantor_main(int argc, char** argv) {
    hmts::LaunchOptions launch;
    int parsed = hmts::parse_command_line(argc, argv, launch);
    if (parsed == 1) return hmts::kExitOk;
    if (parsed == 2) return hmts::kExitUsage;
    if (pc_fixed_step) hmts::fixed_step_install();

    // `output_folder`: where logs and caches go (the system data folder, or the --user-dir one).
    auto [data_root, output_folder] = hmts::data::init_data_folders(pc_user_dir);
    if (data_root.empty()) return hmts::kExitFailure;
    const bool data_writable = nimbrel::data::probe_writable(data_root).ok();

    nimbrel::log::Config log_config;
    log_config.level = pc_log_level;
    log_config.flush_level = Level::warning;
    log_config.console = true;
    log_config.directory = pc_log_dir.empty() ? output_folder / "logs" : pc_log_dir;
    log_config.app_name = "hmts";
    log_config.max_files = 10;
    log_config.max_total_bytes = 104857600;
    log_config.memory_capacity = 1024;
    // A fatal record (the layer that cannot start, among others) ends the run as a failure,
    // not as a crash.
    log_config.fatal_hook = [](std::string_view) { std::_Exit(hmts::kExitFailure); };
    nimbrel::log::init(log_config);
    nimbrel::crash::install_handler();
    // 32-bit values in the display lists' segment range are never host pointers.
    if (std::string segment = hmts::loaded_segment_in_segment_range(); !segment.empty())
        nimbrel::log::log_fatal("hmts",
                                "A loaded segment lies in the display-list segment range 0x03000000-0x0FFFFFFF: "
                                "{}; the program must be built position-independent",
                                segment);
    if (const char* file = nimbrel::log::file_path()) {
        nimbrel::log::log("hmts", Level::info, "Logging to {}", file);
    } else {
        nimbrel::log::log("hmts", Level::warning, "File logging is unavailable; continuing with console logging");
    }
    hmts::disc::configure_accepted_images();

    hmts::Services& svc = hmts::services();
    auto loaded = hmts::config::load_settings(data_root, legacy_candidates(data_root, "settings.ini"));
    if (loaded.imported_legacy) nimbrel::log::log("hmts::config", Level::info, "Legacy settings migration completed");
    apply_session_overrides(launch.cvars);
    svc.default_bindings();
    svc.import_legacy_keybindings(data_root, legacy_candidates(data_root, "keybindings.ini"));

    choose_window_size();
    choose_frame_limit();
    log_overrides();

    hmts::config::Settings& settings = hmts::config::settings();
    const std::string config_dir = utf8(data_root);
    const std::string cache_dir = utf8(output_folder);
    VantorConfig config{};
    config.applicationName = "Orvelan";
    config.configDirectory = config_dir.empty() ? nullptr : config_dir.c_str();
    config.cacheDirectory = cache_dir.empty() ? nullptr : cache_dir.c_str();
    config.resourceDirectory = nullptr;
    config.graphicsBackend = settings.video.renderer.get();
    config.verticalSync = pc_frame_limit_forced ? false : settings.video.vsync.get();
    config.fullscreen = settings.video.windowMode.get() != 0;
    config.backgroundJoystickEvents = settings.input.allowBackgroundInput.get();
    config.initialX = -1;
    config.initialY = -1;
    config.initialWidth = settings.video.windowWidth.get();
    config.initialHeight = settings.video.windowHeight.get();
    config.logSink = nimbrel::log::vantor_log_callback_ptr();
    config.minimumLogLevel =
        static_cast<VantorLogLevel>(nimbrel::log::to_vantor_level(static_cast<std::int32_t>(pc_log_level)));
    config.uiReadyHook = &hmts::imgui_ready;
    config.gxFifoMode = 0;
    config.mainMemorySize = 268435456u;
    config.mem2Size = 16777216u;
#ifdef ORV_TEST_HOOKS
    // Test builds only: the window tests draw on the test server's software Vulkan driver.
    if (const char* allow = std::getenv("ORVELAN_ALLOW_SOFTWARE_ADAPTER"); allow && *allow == '1')
        config.allowSoftwareAdapter = true;
#endif
    svc.layer_start_up(config);
    hmts::video::release_video();
    hmts::install_quit_signals();

    svc.gx_request_frame_mode(1);
    pc_render_width = settings.video.windowWidth.get();
    pc_render_height = settings.video.windowHeight.get();
    hmts::video::log_render_size();

    svc.pad_set_spec(5);
    svc.pad_init();
    svc.setup_controller_claim();
    svc.migrate_legacy_keyboard();
    hmts::observe_runtime_settings();

    if (std::string why; !svc.ui_init_host(why)) {
        nimbrel::log::log("hmts::ui", Level::error, "Could not initialize the Vantor host menu: {}", why);
        svc.layer_shut_down();
        return finish(hmts::kExitFailure);
    }
    int code = hmts::kExitOk;

    if (!data_writable) {
        // Settings, controller profiles and saves would all be lost: the player is told once.
        nimbrel::log::log("hmts::data", Level::warning,
                          "The data folder {} is not writable; changes made in this run will be lost on restart",
                          utf8(data_root));
        svc.ui_show_notice("notice.data_read_only.title", "notice.data_read_only.body", utf8(data_root));
    }

    std::string chosen = choose_disc(launch);
    // The pre-launch screen is over: a verification it left running is cancelled and joined
    // before anything it reads shuts down.
    if (svc.prelaunch_stop) svc.prelaunch_stop();
    bool opened = false;
    while (!chosen.empty() && !(opened = open_disc(chosen))) {
        const std::string why = svc.dvd_open_error();
        nimbrel::log::log("hmts::dvd", Level::error, "Could not open disc image: {}: {}",
                          nimbrel::fs::display_location(chosen), why);
        svc.loading_hide();
        if (!svc.prelaunch_state || !svc.prelaunch_show) {
            code = hmts::kExitFailure;
            break;
        }
        // Back to the pre-launch screen, which says why; quitting there ends the run normally.
        svc.prelaunch_unopened_disc(chosen, why);
        chosen = hmts::run_prelaunch() ? svc.prelaunch_state().chosen_path : std::string();
        if (svc.prelaunch_stop) svc.prelaunch_stop();
    }
    if (opened) {
        hmts::show_loading("loading.assets");
        if (svc.assets_load_all() == 0) {
            nimbrel::log::log("hmts::assets", Level::error, "Could not load game assets from: {}",
                              nimbrel::fs::display_location(chosen));
            svc.dvd_close_disc();
            code = hmts::kExitFailure;
        } else if (pc_running != 0) {
            // The look stays until the game's first frame with display lists (see end_frame).
            hmts::show_loading("loading.starting");
            code = run_game(argc, argv);
        }
    }
    svc.loading_hide();

    svc.ui_shutdown_host();
    svc.layer_shut_down();
    return finish(code);
}
