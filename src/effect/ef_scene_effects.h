// The effects of single scenes: the ball of the ball-toss game, the strip of tape from a party
// cracker, the tent's lamp and the screen texts.
#pragma once

#include <cstdint>

#include "effect/ef_effect.h"

#define EFFECT_SCENE_PROCS(name)                                                                                       \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);                                                        \
    void ef_##name##_ct(effect_instance* effect, PlayState* play, const void* ct_arg);                                 \
    void ef_##name##_draw(effect_instance* effect, PlayState* play);
EFFECT_SCENE_PROCS(ball_toss)   // 91
EFFECT_SCENE_PROCS(tape_piece)  // 87
EFFECT_SCENE_PROCS(tent_lamp)   // 119
EFFECT_SCENE_PROCS(screen_text) // 48 (no move)
#undef EFFECT_SCENE_PROCS
void ef_ball_toss_move(effect_instance* effect, PlayState* play);
void ef_tape_piece_move(effect_instance* effect, PlayState* play);
void ef_tent_lamp_move(effect_instance* effect, PlayState* play);

// The basket's item code in the field.
inline constexpr uint16_t kBallTossBasket = 0xF111;
// The tape's y and z widths at a time left (before the debug factor).
void effect_tape_widths(float time_left, float* c, float* b);
// Before 5:00 or from 18:00.
bool effect_tent_night(void);
