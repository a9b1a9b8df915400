// The make procedures of the effect types not built yet (subsystem 25): each spawns the request
// with the spawn's defaults and no procedures of its own, so the instance lives its 10 sub-steps
// unseen. The effect type table holds them in its rows.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayState;

// (type, name) of every waiting type.
#define EFFECT_WAITING_TYPES(X)                                                                                        \
    X(5, water_spray)                                                                                                  \
    X(18, wind_gust)                                                                                                   \
    X(19, wind_leaf)                                                                                                   \
    X(35, train_smoke)                                                                                                 \
    X(44, footprint)                                                                                                   \
    X(45, turn_footprint)                                                                                              \
    X(48, screen_text)                                                                                                 \
    X(49, snow_splash)                                                                                                 \
    X(54, body_print)                                                                                                  \
    X(55, step_effect_set)                                                                                             \
    X(59, mizutama)                                                                                                    \
    X(60, yukidama)                                                                                                    \
    X(61, wood_chips)                                                                                                  \
    X(67, step_footprint)                                                                                              \
    X(74, sound_source_mark)                                                                                           \
    X(76, sand_splash)                                                                                                 \
    X(77, young_tree)                                                                                                  \
    X(80, furniture_flight)                                                                                            \
    X(87, tape_piece)                                                                                                  \
    X(91, ball_toss)                                                                                                   \
    X(93, pop_up_hole)                                                                                                 \
    X(94, cockroach)                                                                                                   \
    X(95, flower_petal)                                                                                                \
    X(97, clod_burst)                                                                                                  \
    X(99, snowball_burst)                                                                                              \
    X(102, dust_puff)                                                                                                  \
    X(103, dust_puff_emitter)                                                                                          \
    X(104, steam_puff)                                                                                                 \
    X(106, splash_emitter)                                                                                             \
    X(107, splash_drop)                                                                                                \
    X(108, flower_petal_burst)                                                                                         \
    X(114, dust_cloud)                                                                                                 \
    X(119, tent_lamp)                                                                                                  \
    X(122, floor_runner)

#define EFFECT_WAITING_DECLARE(type, name)                                                                             \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);
EFFECT_WAITING_TYPES(EFFECT_WAITING_DECLARE)
#undef EFFECT_WAITING_DECLARE
