// The rings and sprays of a splash of kind 0-8 (other kinds emit nothing), all with priority 1,
// owner 0 and the given angle.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayState;

// The two-frame beat that every live splash set shares.
extern float splash_set_timer;

void water_splash_emit(const Vec3f* position, int16_t angle, PlayState* play, int16_t kind);
