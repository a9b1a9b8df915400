// The fireworks' burst textures and quads, the three burst model lists over them and the colour
// keys of every burst layer.
#pragma once

#include <cstdint>

#include "effect/ef_draw.h"
#include "effect/ef_service.h"

#define EFFECT_HANABI_ASSETS(X)                                                                                        \
    X(EffectTexture, ef_hanabi_b_0_inta_ia8)                                                                           \
    X(EffectTexture, ef_hanabi_b_1_inta_ia8)                                                                           \
    X(EffectQuad, ef_hanabi_b_00_v)                                                                                    \
    X(EffectTexture, ef_hanabi_h_0_int_i4)                                                                             \
    X(EffectTexture, ef_hanabi_h_1_int_i4)                                                                             \
    X(EffectQuad, ef_hanabi_h_00_v)                                                                                    \
    X(EffectTexture, ef_hanabi_y_0_int_i4)                                                                             \
    X(EffectTexture, ef_hanabi_y_1_int_i4)                                                                             \
    X(EffectQuad, ef_hanabi_y_00_v)

#define EFFECT_ASSET_DECLARE(kind, name) extern kind name;
EFFECT_HANABI_ASSETS(EFFECT_ASSET_DECLARE)
#undef EFFECT_ASSET_DECLARE

void effect_hanabi_asset_destinations(void (*add)(const char* name, void* data, uint32_t size));

// The burst lists: the first texture morphed into the second by the primitive level-of-detail
// fraction, mapped from the environment to the primitive colour.
struct EffectHanabiModels {
    EffectModel b; // HANABI_B, HANABI_B_DOUBLE
    EffectModel h; // HANABI_H
    EffectModel y; // HANABI_Y
};
extern EffectHanabiModels effect_hanabi_models;
void effect_hanabi_models_build(void);

// Nine channels each: primitive R, G, B, A, LOD fraction, environment R, G, B, A.
extern const EffectColourKey hanabi_b_keys[2][9];        // by colouring variant
extern const EffectColourKey hanabi_b_double_keys[2][9]; // outer, inner
extern const EffectColourKey hanabi_h_keys[2][9];        // by colouring variant
extern const EffectColourKey hanabi_y_keys[2][9];        // outer, inner
