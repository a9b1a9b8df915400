// What the game core uses of the port's start-up and settings: its run flag, speed mode, wide
// view and clock override.
#pragma once

#include "port/core/globals.h"

#include <cstdint>

inline std::int32_t& port_run_flag = pc_running;
inline int& port_speed_mode = pc_speed_mode;
inline int& wide_view_flag = pc_wide_view;

// The clock override of the command line in its order: hour, minute, second, month, day,
// year; -1 where not given.
inline void clock_override(int out[6]) {
    out[0] = pc_override_hour;
    out[1] = pc_override_minute;
    out[2] = pc_override_second;
    out[3] = pc_override_month;
    out[4] = pc_override_day;
    out[5] = pc_override_year;
}

// The port interface host's pause and release hold (a document shown; a document just closed):
// the game's names of the host's gameplay_paused and pad_release_pending.
extern std::int32_t& host_menu_open;
extern std::int32_t& host_release_hold;
