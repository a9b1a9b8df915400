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
// --fixed-step: the game clock advances by exactly 1/60 s per frame, whatever the wall time.
extern bool pc_fixed_step;
extern int pc_frame_limit;         // frames per second; 0 uncapped, negative: not paced
extern bool pc_frame_limit_forced; // --framelimit was given
// Clock, date and weather overrides; -1 means none.
extern int pc_override_hour;
extern int pc_override_minute;
extern int pc_override_second;
extern int pc_override_month;
extern int pc_override_day;
extern int pc_override_year;
extern int pc_override_weather;
extern int pc_override_weather_level;

// Shared with the console-interface layer, which carries weak defaults of these.
extern "C" {
extern std::int32_t hmts_run_flag;
extern std::int32_t hmts_render_size[2];
extern std::int32_t hmts_hud_at_edges;
extern std::int32_t hmts_widescreen_mode;
}

// Frame loop.
inline std::int32_t& pc_running = hmts_run_flag; // 0 ends the game's frame loop
extern int pc_exit_code;                         // not 0: the program ends with this code once the game's loop is over
extern bool pc_frame_begun;                      // the current frame was begun in the layer
extern bool pc_prelaunch_waiting;                // the pre-launch screen waits for a disc to be started
extern int pc_speed_mode;                        // F2 speed toggle
inline std::int32_t& pc_render_width = hmts_render_size[0];
inline std::int32_t& pc_render_height = hmts_render_size[1];
extern int pc_fixed_60; // the 8-bit console's game state paces at 60 fps while set

// The wide view of the town and what holds it off.
extern int pc_wide_view;
extern int pc_wide_view_blocked;

namespace hmts {

// Per-frame counters written while a frame's display lists run; cleared by the begin hook.
struct FrameCounters {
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

} // namespace hmts

namespace hmts {
// 4:3 over the render size's aspect when the picture is wider than 4:3 (with a small
// tolerance), else 1; the same rule as the layer's widescreen squeeze.
float widescreen_factor();
} // namespace hmts
