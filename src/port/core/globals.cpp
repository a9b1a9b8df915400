/*
 * Defines the process-wide variables with their start values, a function that restores them, and
 * the squeeze factor for wide pictures. pc_running, pc_render_width and pc_render_height are
 * references to the hmts_ variables, so writing either name changes both. A variable added here
 * needs its start value in reset_globals too, or it carries over from one test to the next.
 */
#include "port/core/globals.h"

nimbrel::log::Level pc_log_level = nimbrel::log::Level::info;
std::filesystem::path pc_log_dir;
std::filesystem::path pc_user_dir;
int pc_verbose = 0;
bool pc_speedhack_enabled = false;
bool pc_fixed_step = false;
int pc_frame_limit = -1;
bool pc_frame_limit_forced = false;
int pc_override_hour = -1;
int pc_override_minute = -1;
int pc_override_second = -1;
int pc_override_month = -1;
int pc_override_day = -1;
int pc_override_year = -1;
int pc_override_weather = -1;
int pc_override_weather_level = 3;

extern "C" {
std::int32_t hmts_run_flag = 1;
std::int32_t hmts_render_size[2] = {640, 480};
std::int32_t hmts_hud_at_edges = 0;
std::int32_t hmts_widescreen_mode = 0;
}

bool pc_frame_begun = false;
bool pc_prelaunch_waiting = false;
int pc_exit_code = 0;
int pc_speed_mode = 0;
int pc_fixed_60 = 0;

int pc_wide_view = 0;
int pc_wide_view_blocked = 0;

namespace hmts {

FrameCounters frame_counters;
int debug_overlay_visible = 0;

void reset_globals() {
    pc_log_level = nimbrel::log::Level::info;
    pc_log_dir.clear();
    pc_user_dir.clear();
    pc_verbose = 0;
    pc_speedhack_enabled = false;
    pc_fixed_step = false;
    pc_frame_limit = -1;
    pc_frame_limit_forced = false;
    pc_override_hour = pc_override_minute = pc_override_second = -1;
    pc_override_month = pc_override_day = pc_override_year = -1;
    pc_override_weather = -1;
    pc_override_weather_level = 3;
    pc_running = 1;
    pc_frame_begun = false;
    pc_prelaunch_waiting = false;
    pc_exit_code = 0;
    pc_speed_mode = 0;
    pc_render_width = 640;
    pc_render_height = 480;
    pc_fixed_60 = 0;
    pc_wide_view = 0;
    pc_wide_view_blocked = 0;
    frame_counters = {};
    hmts_widescreen_mode = 0;
    hmts_hud_at_edges = 0;
    debug_overlay_visible = 0;
}

} // namespace hmts

// At 640x480 the factor is 1; at 1280x720 the aspect is 1.778 and the factor 0.75. A size of zero
// or less gives 1 and avoids the division.
float hmts::widescreen_factor() {
    if (pc_render_width <= 0 || pc_render_height <= 0) return 1.0f;
    float aspect = static_cast<float>(pc_render_width) / static_cast<float>(pc_render_height);
    if (aspect > 1.3433334f) return 1.3333334f / aspect;
    return 1.0f;
}
