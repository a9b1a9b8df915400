// The assets of the car's gleam, the twinkling stars and the flying star, and their model lists.
#pragma once

#include <cstdint>

#include "effect/ef_draw.h"

#define EFFECT_SHINE_ASSETS(X)                                                                                         \
    X(EffectTexture, ef_car01_1_int_i4)                                                                                \
    X(EffectQuad, ef_car01_v)                                                                                          \
    X(EffectTexture, ef_carhosi01_01)                                                                                  \
    X(EffectQuad, ef_carhosi01_00_v)                                                                                   \
    X(EffectTexture, ef_star01)                                                                                        \
    X(EffectQuad, ef_star01_00_v)                                                                                      \
    X(EffectQuad, ef_kamihubuki01_00_v)

#define EFFECT_ASSET_DECLARE(kind, name) extern kind name;
EFFECT_SHINE_ASSETS(EFFECT_ASSET_DECLARE)
#undef EFFECT_ASSET_DECLARE

void effect_shine_asset_destinations(void (*add)(const char* name, void* data, uint32_t size));

struct EffectShineModels {
    EffectModel car_gleam; // tile positions from segments 8 and 9
    EffectModel twinkle;
    EffectModel star;     // STAR
    EffectModel confetti; // untextured, coloured by the primitive and environment colours
};
extern EffectShineModels effect_shine_models;
void effect_shine_models_build(void);
