// The layer's own copy of the start-up record, read by every module of the layer.
#pragma once

#include "console/config/vantor_types.h"

namespace vantor {

// The open disc's 4-character game code; the disc module writes it, the card layer reads it.
inline char current_game_code[4]{};

// The copy taken by start-up; modules read it on the main thread.
VantorConfig& layer_config();

// Takes a copy of the record and installs its sink and minimum log level.
void install_config(const VantorConfig& config);

// Replaces the minimum log level in the copy and in the log.
void set_config_log_level(int32_t level);

} // namespace vantor
