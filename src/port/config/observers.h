// What a change of a setting does at run time, and the game side's copy of the settings.
#pragma once

#include "framework/config/var_base.h"
#include "port/config/setting_types.h"

#include <cstdint>
#include <vector>

// The settings as the game side reads them; booleans as 0 or 1.
struct PcSettings {
    std::int32_t window_width;
    std::int32_t window_height;
    std::int32_t fullscreen;
    std::int32_t vsync;
    std::int32_t max_fps;
    std::int32_t preload_textures;
    std::int32_t disable_gorbel;
    std::int32_t disable_shop_visitor_req;
    std::int32_t borderless_acres;
    std::int32_t qvn_aspect;
    std::int32_t master_volume;
    std::int32_t stick_deadzone;
    std::int32_t cstick_deadzone;
    std::int32_t fast_text;
    std::int32_t travel_move_out_percent;
    std::int32_t hud_at_edges;
};
static_assert(sizeof(PcSettings) == 64);
extern PcSettings pc_settings;

namespace hmts {

// Connects every setting to its effect; replaces earlier connections.
void observe_runtime_settings();

namespace config {

// "gameplay.travelMoveOutChance" as the percentage the travel code draws against.
int travel_move_out_percent(TravelMoveOutChance chance);

std::vector<nimbrel::config::Connection>& observer_connections();
bool& window_size_pending();

void apply_runtime_settings(bool after_change);
void apply_ui_scale();
void apply_pad_settings();
void apply_all_settings(bool after_change);
// Always resizes at the next frame, even to the current size.
void set_window_size(int width, int height);
// Sets "video.maxFrameRate" and hands its effective value to the frame limiter at once.
void set_max_frame_rate(int fps);
// Once per frame: a pending resize, then the settings autosave.
void apply_pending_window_size();

} // namespace config
} // namespace hmts
