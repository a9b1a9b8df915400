// The make procedures of the effect types not built yet (subsystem 25): each spawns the request
// with the spawn's defaults and no procedures of its own, so the instance lives its 10 sub-steps
// unseen. The effect type table holds them in its rows.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayState;

// (type, name) of every waiting type.
#define EFFECT_WAITING_TYPES(X)                                                                                        \
    X(48, screen_text)                                                                                                 \
    X(87, tape_piece)                                                                                                  \
    X(91, ball_toss)                                                                                                   \
    X(119, tent_lamp)

#define EFFECT_WAITING_DECLARE(type, name)                                                                             \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);
EFFECT_WAITING_TYPES(EFFECT_WAITING_DECLARE)
#undef EFFECT_WAITING_DECLARE
