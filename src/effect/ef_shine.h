// The celebration sparkles: the car's gleam with its stars, the coloured twinkles, the
// party-cracker burst, the sparkle showers, the flying star and the dust billow ahead.
#pragma once

#include <cstdint>

#include "effect/ef_effect.h"

#define EFFECT_SHINE_PROCS(name)                                                                                       \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);                                                        \
    void ef_##name##_ct(effect_instance* effect, PlayState* play, const void* ct_arg);                                 \
    void ef_##name##_move(effect_instance* effect, PlayState* play);
EFFECT_SHINE_PROCS(car_shine)           // 90
EFFECT_SHINE_PROCS(car_twinkle)         // 92
EFFECT_SHINE_PROCS(twinkle)             // 101
EFFECT_SHINE_PROCS(cracker_burst)       // 88 (no draw)
EFFECT_SHINE_PROCS(sparkle_shower)      // 85 (no draw)
EFFECT_SHINE_PROCS(sparkle)             // 86
EFFECT_SHINE_PROCS(room_sparkle_shower) // 121 (no draw)
EFFECT_SHINE_PROCS(room_sparkle)        // 120
EFFECT_SHINE_PROCS(star)                // 75
EFFECT_SHINE_PROCS(confetti)            // 89
#undef EFFECT_SHINE_PROCS
// 98, ends at its first step
int32_t ef_dust_billow_ahead_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                  int16_t param_a, int16_t param_b);
void ef_dust_billow_ahead_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
void ef_sparkle_draw(effect_instance* effect, PlayState* play);
void ef_room_sparkle_draw(effect_instance* effect, PlayState* play);
void ef_star_draw(effect_instance* effect, PlayState* play);
void ef_confetti_draw(effect_instance* effect, PlayState* play);
void ef_car_shine_draw(effect_instance* effect, PlayState* play);
void ef_car_twinkle_draw(effect_instance* effect, PlayState* play);
void ef_twinkle_draw(effect_instance* effect, PlayState* play);

// The star of CAR_TWINKLE and TWINKLE: growing to its peak (offset.x) over 12 frames and back.
void twinkle_star_move(effect_instance* e);
void twinkle_star_draw(effect_instance* e, PlayState* play, uint8_t r, uint8_t g, uint8_t b);
