/*
 * Carries setting values to the running game, through the global pc_settings, a few other globals
 * and calls into the services table. Callbacks registered on the settings do this after a change,
 * and one full pass at the end of registration sets the starting state. A change of window size
 * only raises a shared flag, which the per-frame function turns into one resize.
 */
#include "port/config/observers.h"

#include "port/config/settings.h"
#include "port/core/globals.h"
#include "port/core/services.h"

PcSettings pc_settings{};

namespace hmts {

namespace config {

int travel_move_out_percent(TravelMoveOutChance chance) {
    switch (chance) {
    case TravelMoveOutChance::ten: return 10;
    case TravelMoveOutChance::fifty: return 50;
    case TravelMoveOutChance::standard: break;
    }
    // The standard choice and a value outside the enumeration both end here.
    return 100;
}

std::vector<nimbrel::config::Connection>& observer_connections() {
    // Built on first use, so callers do not depend on the order in which globals are initialised.
    static std::vector<nimbrel::config::Connection> list;
    return list;
}

bool& window_size_pending() {
    static bool pending = false;
    return pending;
}

void apply_runtime_settings(bool after_change) {
    Settings& s = settings();
    // Must be read before pc_wide_view is recomputed below, or the switch from narrow to wide
    // could not be seen.
    bool was_wide = pc_wide_view != 0;
    PcSettings& p = pc_settings;
    p.window_width = s.video.windowWidth.get();
    p.window_height = s.video.windowHeight.get();
    p.fullscreen = s.video.windowMode.get();
    p.vsync = s.video.vsync.get() ? 1 : 0;
    p.max_fps = s.video.maxFrameRate.get();
    p.preload_textures = s.gameplay.preloadTextures.get();
    p.disable_gorbel = s.gameplay.disableGorbel.get() ? 1 : 0;
    p.disable_shop_visitor_req = s.gameplay.disableShopVisitorRequirement.get() ? 1 : 0;
    p.borderless_acres = s.gameplay.borderlessAcres.get() ? 1 : 0;
    p.qvn_aspect = s.gameplay.pillarboxQvn.get() ? 1 : 0;
    p.master_volume = s.audio.masterVolume.get();
    p.stick_deadzone = s.input.stickDeadzone.get();
    p.cstick_deadzone = s.input.cstickDeadzone.get();
    p.fast_text = s.gameplay.fastText.get() ? 1 : 0;
    p.travel_move_out_percent = travel_move_out_percent(s.gameplay.travelMoveOutChance.get());
    p.hud_at_edges = s.video.hudAtEdges.get() ? 1 : 0;
    hmts_hud_at_edges = p.hud_at_edges;

    Services& svc = services();
    // The service entry may be unset; that counts as the flag being off.
    const bool flag_b = svc.event_player_flag_b && svc.event_player_flag_b();
    pc_wide_view = (p.borderless_acres == 1 && !flag_b && pc_wide_view_blocked == 0) ? 1 : 0;
    // Asks for a rescan only when the wide view has just turned on through a change, not on the
    // first pass or while it stays on.
    if (after_change && pc_wide_view != 0 && !was_wide) svc.block_spawner_request_rescan();
    svc.audio_set_master_volume(p.master_volume);
}

void apply_ui_scale() { services().ui_set_scale_percent(settings().video.uiScale.get()); }

void apply_pad_settings() {
    Services& svc = services();
    auto current = svc.port1_deadzones();
    // Without current dead zones to compare with, nothing is written.
    if (!current) return;
    Settings& s = settings();
    PadDeadzones next;
    next.left = static_cast<float>(s.input.stickDeadzone.get()) / 100.0f;
    next.right = static_cast<float>(s.input.cstickDeadzone.get()) / 100.0f;
    // One nonzero stick is enough to turn the dead zones on. Settings of 25 and 0 give 0.25, 0.0
    // and true.
    next.use = s.input.stickDeadzone.get() != 0 || s.input.cstickDeadzone.get() != 0;
    if (*current == next) return;
    svc.set_port1_deadzones(next);
}

void apply_all_settings(bool after_change) {
    apply_runtime_settings(after_change);
    apply_ui_scale();
    apply_pad_settings();
}

void set_window_size(int width, int height) {
    Settings& s = settings();
    s.video.windowWidth.set(width, false);
    s.video.windowHeight.set(height, false);
    // Raised here directly, so the resize does not depend on either value having changed.
    window_size_pending() = true;
}

void set_max_frame_rate(int fps) {
    Settings& s = settings();
    s.video.maxFrameRate.set(fps, false);
    pc_frame_limit = s.video.maxFrameRate.get();
}

void apply_pending_window_size() {
    Settings& s = settings();
    if (window_size_pending()) {
        // Lowered before the call, so a request raised during the resize is kept for the next
        // frame.
        window_size_pending() = false;
        services().set_window_size(s.video.windowWidth.get(), s.video.windowHeight.get());
    }
    s.autosave_tick();
}

} // namespace config

void observe_runtime_settings() {
    using namespace config;
    auto& list = observer_connections();
    // Drops the connections of an earlier call first; without this the list would collect a second
    // set of callbacks.
    list.clear();
    Settings& s = settings();
    // Each variable refreshes the whole copy, so a setting that only feeds pc_settings needs no
    // callback of its own below.
    s.for_each(
        [&](nimbrel::config::VarBase& var) { list.push_back(var.on_change([] { apply_runtime_settings(true); })); });
    // Modes 1 and 2 both arrive as true.
    list.push_back(s.video.windowMode.on_change([](const int& mode) { services().set_fullscreen(mode != 0); }));
    list.push_back(s.video.windowWidth.on_change([] { window_size_pending() = true; }));
    list.push_back(s.video.windowHeight.on_change([] { window_size_pending() = true; }));
    list.push_back(s.video.uiScale.on_change([] { apply_ui_scale(); }));
    list.push_back(s.video.vsync.on_change([](const bool& on) { services().set_vsync(on); }));
    list.push_back(s.video.maxFrameRate.on_change([](const int& fps) { pc_frame_limit = fps; }));
    list.push_back(s.input.stickDeadzone.on_change([] { apply_pad_settings(); }));
    list.push_back(s.input.cstickDeadzone.on_change([] { apply_pad_settings(); }));
    list.push_back(s.input.allowBackgroundInput.on_change([](const bool& on) { services().set_background_input(on); }));
    // Passing false keeps this first pass from requesting a block rescan.
    apply_all_settings(false);
}

} // namespace hmts
