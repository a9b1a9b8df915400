// Process-wide values shared by the port's start-up, its frame hooks and the game side.
// Main thread only: plain variables, no locking.
#pragma once

#include "framework/log/level.h"

#include <cstdint>
#include <filesystem>

// Command line (set once before anything else starts).
extern nimbrel::log::Level pc_log_level;
extern std::filesystem::path pc_log_dir;
extern std::filesystem::path pc_user_dir;
extern int pc_verbose;
extern bool pc_speedhack_enabled;
extern int pc_frame_limit;         // frames per second; 0 uncapped, negative: not paced
extern bool pc_frame_limit_forced;  // --framelimit was given
// Clock, date and weather overrides; -1 means none.
extern int pc_override_hour;
extern int pc_override_minute;
extern int pc_override_second;
extern int pc_override_month;
extern int pc_override_day;
extern int pc_override_year;
extern int pc_override_weather;
extern int pc_override_weather_level;

// Frame loop.
extern int pc_running;      // 0 ends the game's frame loop
extern bool pc_frame_begun;  // the current frame was begun in the layer
extern int pc_speed_mode;   // F2 speed toggle
extern int pc_render_width;
extern int pc_render_height;
extern int pc_fixed_60;  // the 8-bit console's game state paces at 60 fps while set

// The wide view of the town and what holds it off.
extern int pc_wide_view;
extern int pc_wide_view_blocked;

namespace hmts {

// Per-frame counters written while a frame's display lists run; cleared by the begin hook.
struct FrameCounters {
    std::int32_t widescreen_mode = 0;
    std::int32_t commands = 0;
    std::int32_t lookups = 0;
    std::int32_t triangles = 0;
    std::int32_t vertices = 0;
    std::int32_t display_lists = 0;
    std::int32_t cull_visible = 0;
    std::int32_t cull_rejected = 0;
};
extern FrameCounters frame_counters;

// Shown from the first frame when --profile is given.
extern int debug_overlay_visible;

// Back to the initial values (tests).
void reset_globals();

}  // namespace hmts

// 4:3 over the render size's aspect when the picture is wider than 4:3 (with a small
// tolerance), else 1.
extern "C" float pc_widescreen_factor();
