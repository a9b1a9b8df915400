// The flying pieces and room effects: flower petals and their burst, wood chips, the rain drops a
// player action throws off, the cockroach, the furniture flight and the floor runner.
#pragma once

#include <cstdint>

#include "effect/ef_effect.h"

#define EFFECT_FLYING_PROCS(name)                                                                                      \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);                                                        \
    void ef_##name##_ct(effect_instance* effect, PlayState* play, const void* ct_arg);
EFFECT_FLYING_PROCS(flower_petal_burst) // 108 (requests only)
EFFECT_FLYING_PROCS(flower_petal)       // 95
EFFECT_FLYING_PROCS(wood_chips)         // 61
EFFECT_FLYING_PROCS(splash_emitter)     // 106 (no draw)
EFFECT_FLYING_PROCS(splash_drop)        // 107
EFFECT_FLYING_PROCS(cockroach)          // 94
EFFECT_FLYING_PROCS(furniture_flight)   // 80
EFFECT_FLYING_PROCS(floor_runner)       // 122
#undef EFFECT_FLYING_PROCS
void ef_flower_petal_move(effect_instance* effect, PlayState* play);
void ef_flower_petal_draw(effect_instance* effect, PlayState* play);
void ef_wood_chips_move(effect_instance* effect, PlayState* play);
void ef_wood_chips_draw(effect_instance* effect, PlayState* play);
void ef_splash_emitter_move(effect_instance* effect, PlayState* play);
void ef_splash_drop_move(effect_instance* effect, PlayState* play);
void ef_splash_drop_draw(effect_instance* effect, PlayState* play);
void ef_cockroach_move(effect_instance* effect, PlayState* play);
void ef_cockroach_draw(effect_instance* effect, PlayState* play);
void ef_furniture_flight_move(effect_instance* effect, PlayState* play);
void ef_furniture_flight_draw(effect_instance* effect, PlayState* play);
void ef_floor_runner_move(effect_instance* effect, PlayState* play);
void ef_floor_runner_draw(effect_instance* effect, PlayState* play);

// The first flower item; items 0x0845-0x084D are kinds 0-2 x colours 0-2.
inline constexpr int16_t kFlowerItemFirst = 0x0845;
// The field's flower palette of a colour (0-2), null without a field.
const void* effect_flower_palette(int32_t colour);
// The size of the rain drop at a time left, before its scale of 0.005.
float effect_splash_drop_size(float time_left);
// A floor runner's room rectangle by scene: minimum and maximum x, minimum and maximum z.
struct FloorRunnerRoom {
    float min_x, max_x, min_z, max_z;
};
FloorRunnerRoom floor_runner_room(int32_t scene);
// The scale factor of the effect debug page (1 + register 3195 / 100).
float effect_debug_scale(void);
// Loads the matrix stack's current matrix into the opaque list.
void effect_load_stack_matrix_opaque(PlayState* play);
