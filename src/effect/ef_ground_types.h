// The procedures of the ground, snow and marker effect types, one file each.
#pragma once

#include "effect/ef_effect.h"

#define EFFECT_GROUND_TYPE_PROCS(name)                                                                                 \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);                                                        \
    void ef_##name##_ct(effect_instance* effect, PlayState* play, const void* ct_arg);                                 \
    void ef_##name##_move(effect_instance* effect, PlayState* play);                                                   \
    void ef_##name##_draw(effect_instance* effect, PlayState* play);

// Types without a move or a draw define only what the type table names.
EFFECT_GROUND_TYPE_PROCS(water_spray)       // 5 WATER_SPRAY
EFFECT_GROUND_TYPE_PROCS(wind_gust)         // 18 WIND_GUST
EFFECT_GROUND_TYPE_PROCS(wind_leaf)         // 19 WIND_LEAF
EFFECT_GROUND_TYPE_PROCS(train_smoke)       // 35 TRAIN_SMOKE
EFFECT_GROUND_TYPE_PROCS(footprint)         // 44 FOOTPRINT
EFFECT_GROUND_TYPE_PROCS(turn_footprint)    // 45 TURN_FOOTPRINT
EFFECT_GROUND_TYPE_PROCS(snow_splash)       // 49 SNOW_SPLASH
EFFECT_GROUND_TYPE_PROCS(body_print)        // 54 BODY_PRINT
EFFECT_GROUND_TYPE_PROCS(step_effect_set)   // 55 STEP_EFFECT_SET
EFFECT_GROUND_TYPE_PROCS(mizutama)          // 59 MIZUTAMA
EFFECT_GROUND_TYPE_PROCS(yukidama)          // 60 YUKIDAMA
EFFECT_GROUND_TYPE_PROCS(step_footprint)    // 67 STEP_FOOTPRINT
EFFECT_GROUND_TYPE_PROCS(sound_source_mark) // 74 SOUND_SOURCE_MARK
EFFECT_GROUND_TYPE_PROCS(sand_splash)       // 76 SAND_SPLASH
EFFECT_GROUND_TYPE_PROCS(young_tree)        // 77 YOUNG_TREE
EFFECT_GROUND_TYPE_PROCS(pop_up_hole)       // 93 POP_UP_HOLE
EFFECT_GROUND_TYPE_PROCS(clod_burst)        // 97 CLOD_BURST
EFFECT_GROUND_TYPE_PROCS(snowball_burst)    // 99 SNOWBALL_BURST
EFFECT_GROUND_TYPE_PROCS(dust_puff)         // 102 DUST_PUFF
EFFECT_GROUND_TYPE_PROCS(dust_puff_emitter) // 103 DUST_PUFF_EMITTER
EFFECT_GROUND_TYPE_PROCS(steam_puff)        // 104 STEAM_PUFF
EFFECT_GROUND_TYPE_PROCS(dust_cloud)        // 114 DUST_CLOUD

#undef EFFECT_GROUND_TYPE_PROCS

// The timer shared by every live steam puff (its texture frames).
extern float steam_puff_timer;

// Three DIRT_CLOD requests at the instance's position, owner, priority and ground kind (param_a),
// at the angles 0, 24576 and -16384, turned by 0x8000 when the volley count n is even.
void effect_clod_volley(const effect_instance* effect, PlayState* play, int32_t n, int16_t clod_param_b);
