// The night lights: the appearing light with its sparkles and ground circle, the moon on the lake
// and the shooting-star shower with its stars and their sparkles.
#pragma once

#include <cstdint>

#include "effect/ef_effect.h"

#define EFFECT_NIGHT_PROCS(name)                                                                                       \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);                                                        \
    void ef_##name##_ct(effect_instance* effect, PlayState* play, const void* ct_arg);                                 \
    void ef_##name##_move(effect_instance* effect, PlayState* play);                                                   \
    void ef_##name##_draw(effect_instance* effect, PlayState* play);
EFFECT_NIGHT_PROCS(appear_light)    // 123
EFFECT_NIGHT_PROCS(light_sparkle)   // 124
EFFECT_NIGHT_PROCS(light_circle)    // 125
EFFECT_NIGHT_PROCS(lake_moon)       // 64
EFFECT_NIGHT_PROCS(lake_moon_event) // 65
EFFECT_NIGHT_PROCS(shooting_star)   // 115
EFFECT_NIGHT_PROCS(star_sparkle)    // 117
#undef EFFECT_NIGHT_PROCS
// 116, no draw
int32_t ef_shooting_star_shower_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                                     uint16_t argument, int16_t param_a, int16_t param_b);
void ef_shooting_star_shower_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_shooting_star_shower_move(effect_instance* effect, PlayState* play);

// Toggled by the appearing light's burst; the special character shows or hides itself by it.
extern uint8_t appear_light_burst_flag;

// The lake block's centre at its base height + `above`; false and (0, 0, 0) without a lake.
bool night_lake_centre(Vec3f* out, float above);
// The moon's reflection for a lake centre by the game clock: from 100 units on +x at 18:00 to
// 100 units on -x at 21:00.
Vec3f lake_moon_point(const Vec3f& base);
// The moons' shared life; `model` 0 or 1.
void lake_moon_ct(effect_instance* e);
void lake_moon_move(effect_instance* e, PlayState* play);
void lake_moon_draw(effect_instance* e, PlayState* play, int32_t model);
// The shower's frames to the next star by the clock's seconds of the day.
int16_t shooting_star_interval(void);
// The sparkle model at the current matrix times the instance's scale, in the given alpha.
void night_sparkle_draw(effect_instance* e, PlayState* play, uint8_t alpha);
