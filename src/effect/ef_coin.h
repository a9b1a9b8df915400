// The water crown and the coin toss.
#pragma once

#include <cstdint>

#include "effect/ef_effect.h"

// Pastes one effect name into four prototypes with identical signatures, so both effects fit the
// same interface: coin_toss gives ef_coin_toss_make, ef_coin_toss_ct, ef_coin_toss_move and
// ef_coin_toss_draw. The name must match the definitions exactly, or the link fails.
#define EFFECT_COIN_PROCS(name)                                                                                        \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);                                                        \
    void ef_##name##_ct(effect_instance* effect, PlayState* play, const void* ct_arg);                                 \
    void ef_##name##_move(effect_instance* effect, PlayState* play);                                                   \
    void ef_##name##_draw(effect_instance* effect, PlayState* play);
EFFECT_COIN_PROCS(water_crown) // 58
EFFECT_COIN_PROCS(coin_toss)   // 118
#undef EFFECT_COIN_PROCS
