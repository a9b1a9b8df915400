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
    X(61, wood_chips)                                                                                                  \
    X(80, furniture_flight)                                                                                            \
    X(87, tape_piece)                                                                                                  \
    X(91, ball_toss)                                                                                                   \
    X(94, cockroach)                                                                                                   \
    X(95, flower_petal)                                                                                                \
    X(106, splash_emitter)                                                                                             \
    X(107, splash_drop)                                                                                                \
    X(108, flower_petal_burst)                                                                                         \
    X(119, tent_lamp)                                                                                                  \
    X(122, floor_runner)

#define EFFECT_WAITING_DECLARE(type, name)                                                                             \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);
EFFECT_WAITING_TYPES(EFFECT_WAITING_DECLARE)
#undef EFFECT_WAITING_DECLARE
