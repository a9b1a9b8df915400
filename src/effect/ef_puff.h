// The soft dust puff of FURNITURE_SMOKE, TRAIN_STEAM and GROUND_DUST: one dust model whose two
// textures blend by a table of steps as the puff ages.
#pragma once

#include <cstdint>

#include "effect/ef_draw.h"
#include "effect/ef_effect.h"

struct EffectPuffStep {
    uint8_t first;
    uint8_t second;
    uint8_t fraction; // 0 shows the first texture, 255 the second
};

// The dust textures 0-3.
extern const EffectTexture* const effect_dust_textures[4];

// The puff's size at an age: from `from` at 0 to `to` at `frames`, on all axes.
void effect_puff_grow(effect_instance* effect, float elapsed, float frames, float from, float to);

// Draws at `pos` with `scale`: e is the elapsed frames, table[0..last] the blend steps, colour the
// primitive colour word (red high).
void effect_puff_draw(effect_instance* effect, PlayState* play, float elapsed, const EffectPuffStep* table,
                      int32_t last, uint32_t colour, const EffectModel* model);
