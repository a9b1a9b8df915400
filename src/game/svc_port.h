// What the game core uses of the port's start-up and settings: its run flag and speed mode.
#pragma once

#include "port/core/globals.h"

#include <cstdint>

inline std::int32_t& port_run_flag = pc_running;
inline int& port_speed_mode = pc_speed_mode;
