// The make procedures of the effect types not built yet (subsystem 25): each spawns the request
// with the spawn's defaults and no procedures of its own, so the instance lives its 10 sub-steps
// unseen. The effect type table holds them in its rows.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

struct PlayState;

// (type, name) of every waiting type.
#define EFFECT_WAITING_TYPES(X)                                                                                        \
    X(0, shock_mark)                                                                                                   \
    X(2, anger_mark)                                                                                                   \
    X(3, laugh)                                                                                                        \
    X(4, side_mark)                                                                                                    \
    X(6, question_mark)                                                                                                \
    X(7, exclamation_mark)                                                                                             \
    X(8, sweat_emitter)                                                                                                \
    X(9, sweat_drop)                                                                                                   \
    X(10, thought_bubble)                                                                                              \
    X(11, gloom_mark)                                                                                                  \
    X(12, shiver)                                                                                                      \
    X(13, joy_glow)                                                                                                    \
    X(14, joy_sparks)                                                                                                  \
    X(15, joy_spark)                                                                                                   \
    X(16, scheme)                                                                                                      \
    X(17, scheme_sparkle)                                                                                              \
    X(20, heart_emitter)                                                                                               \
    X(21, floating_heart)                                                                                              \
    X(22, huff_emitter)                                                                                                \
    X(23, huff_steam)                                                                                                  \
    X(24, huff_flash)                                                                                                  \
    X(25, tears_emitter)                                                                                               \
    X(26, tear_drop)                                                                                                   \
    X(27, idea_bulb)                                                                                                   \
    X(28, idea_glow)                                                                                                   \
    X(29, heartbreak)                                                                                                  \
    X(30, cold_sweat)                                                                                                  \
    X(32, music_note)                                                                                                  \
    X(33, love_heart)                                                                                                  \
    X(34, anger_puff)                                                                                                  \
    X(36, sleep_emitter)                                                                                               \
    X(37, sleep_z)                                                                                                     \
    X(38, hanabi_y)                                                                                                    \
    X(39, hanabi_b)                                                                                                    \
    X(40, hanabi_b_double)                                                                                             \
    X(41, hanabi_h)                                                                                                    \
    X(42, hanabi_set)                                                                                                  \
    X(43, hanabi_switch)                                                                                               \
    X(46, cross_mark)                                                                                                  \
    X(48, screen_text)                                                                                                 \
    X(58, water_crown)                                                                                                 \
    X(61, wood_chips)                                                                                                  \
    X(64, lake_moon)                                                                                                   \
    X(65, lake_moon_event)                                                                                             \
    X(66, sleep_bubble)                                                                                                \
    X(75, star)                                                                                                        \
    X(79, gloom_cloud)                                                                                                 \
    X(80, furniture_flight)                                                                                            \
    X(81, hanabi_dummy)                                                                                                \
    X(85, sparkle_shower)                                                                                              \
    X(86, sparkle)                                                                                                     \
    X(87, tape_piece)                                                                                                  \
    X(88, cracker_burst)                                                                                               \
    X(89, confetti)                                                                                                    \
    X(90, car_shine)                                                                                                   \
    X(91, ball_toss)                                                                                                   \
    X(92, car_twinkle)                                                                                                 \
    X(94, cockroach)                                                                                                   \
    X(95, flower_petal)                                                                                                \
    X(98, dust_billow_ahead)                                                                                           \
    X(100, music_note_pop)                                                                                             \
    X(101, twinkle)                                                                                                    \
    X(105, eating)                                                                                                     \
    X(106, splash_emitter)                                                                                             \
    X(107, splash_drop)                                                                                                \
    X(108, flower_petal_burst)                                                                                         \
    X(109, fortune)                                                                                                    \
    X(112, spot_mark)                                                                                                  \
    X(115, shooting_star)                                                                                              \
    X(116, shooting_star_shower)                                                                                       \
    X(117, star_sparkle)                                                                                               \
    X(118, coin_toss)                                                                                                  \
    X(119, tent_lamp)                                                                                                  \
    X(120, room_sparkle)                                                                                               \
    X(121, room_sparkle_shower)                                                                                        \
    X(122, floor_runner)                                                                                               \
    X(123, appear_light)                                                                                               \
    X(124, light_sparkle)                                                                                              \
    X(125, light_circle)

#define EFFECT_WAITING_DECLARE(type, name)                                                                             \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);
EFFECT_WAITING_TYPES(EFFECT_WAITING_DECLARE)
#undef EFFECT_WAITING_DECLARE
