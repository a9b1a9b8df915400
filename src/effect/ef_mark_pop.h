// The draw of the popping marks (question and exclamation): squashed and stretched in over their
// first 12 frames, faded over their last 8.
#pragma once

#include "effect/ef_effect.h"

struct EffectModel;

// The stretch (x, y) of a popping mark at t frames.
void mark_pop_stretch(float t, float* sx, float* sy);
void mark_pop_draw(effect_instance* e, PlayState* play, const EffectModel* model);
