// The assets of the water crown and the coin toss, the coin's two palettes read at start-up and
// their model lists.
#pragma once

#include <cstdint>

#include "effect/ef_draw.h"

#define EFFECT_COIN_ASSETS(X)                                                                                          \
    X(EffectTexture, ef_amimizu01_0)                                                                                   \
    X(EffectQuad, ef_amimizu01_00_v)                                                                                   \
    X(EffectTexture, ef_coin_tex_txt)                                                                                  \
    X(EffectQuad, ef_coin_v)

#define EFFECT_ASSET_DECLARE(kind, name) extern kind name;
EFFECT_COIN_ASSETS(EFFECT_ASSET_DECLARE)
#undef EFFECT_ASSET_DECLARE

void effect_coin_asset_destinations(void (*add)(const char* name, void* data, uint32_t size));

// Gold, silver.
extern EffectPalette coin_effect_palettes[2];
// The asset pass's step: reads the two palettes from the program image.
void coin_effect_load_assets(void);

struct EffectCoinModels {
    EffectModel crown;
    EffectModel coin[2]; // by metal: gold, silver
};
extern EffectCoinModels effect_coin_models;
void effect_coin_models_build(void);
