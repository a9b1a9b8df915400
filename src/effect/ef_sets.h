// Helpers of the effect sets: the point ahead along an angle and the flower check.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "effect/ef_effect.h"

// The point d ahead of a position along a 16-bit angle (x + sin a d, z + cos a d).
Vec3f effect_ahead(const Vec3f* position, int16_t angle, float d);
// When the field item at the set's position is one of the nine flowers 0x0845-0x084D: n
// FLOWER_PETAL at `at` with param_a the flower's number and the given param_b, with the set's
// priority and owner, angle 0.
void effect_flower_petals(const effect_instance* set, PlayState* play, const Vec3f* at, int32_t n, int16_t param_b);
// n requests of one type with the same values.
void effect_request_n(int32_t n, int32_t type, const Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                      uint16_t argument, int16_t param_a, int16_t param_b);
// A set's ct: no move or draw; it ends at its first sub-step.
void effect_set_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
