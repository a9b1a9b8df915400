// The assets of the flying pieces and room effects (petals and leaves, wood chips, the rain drop,
// the cockroach, the floor runner) and their model lists; the six furniture-flight models.
#pragma once

#include <cstdint>

#include "effect/ef_draw.h"

#define EFFECT_FLYING_ASSETS(X)                                                                                        \
    X(EffectTexture, ef_hana01_pa_a_tex)                                                                               \
    X(EffectQuad, ef_hana01_pa_a_v)                                                                                    \
    X(EffectTexture, ef_hana01_co_a_tex)                                                                               \
    X(EffectQuad, ef_hana01_co_a_v)                                                                                    \
    X(EffectTexture, ef_hana01_tu_a_tex)                                                                               \
    X(EffectQuad, ef_hana01_tu_a_v)                                                                                    \
    X(EffectTexture, ef_hana01_ha_a_tex)                                                                               \
    X(EffectQuad, ef_hana01_ha_a_v)                                                                                    \
    X(EffectTexture, ef_kikuzu01_0)                                                                                    \
    X(EffectQuad, ef_kikuzu01_00_v)                                                                                    \
    X(EffectTexture, ef_koke_suiteki01_0)                                                                              \
    X(EffectTexture, ef_goki01_0)                                                                                      \
    X(EffectTexture, ef_goki01_1)                                                                                      \
    X(EffectTexture, ef_goki01_2)                                                                                      \
    X(EffectTexture, ef_goki01_3)                                                                                      \
    X(EffectQuad, ef_goki01_01_v)                                                                                      \
    X(EffectTexture, act_killer_tex_txt)                                                                               \
    X(EffectPalette, act_killer_pal)                                                                                   \
    X(EffectQuad, act_killer_v)

#define EFFECT_ASSET_DECLARE(kind, name) extern kind name;
EFFECT_FLYING_ASSETS(EFFECT_ASSET_DECLARE)
#undef EFFECT_ASSET_DECLARE

void effect_flying_asset_destinations(void (*add)(const char* name, void* data, uint32_t size));

struct EffectFlyingModels {
    EffectModel petal[4]; // pansy, cosmos, tulip petal, leaf; the palette from segment 8
    EffectModel wood_chip;
    EffectModel rain_drop; // the texture from segment 8, its own colours
    EffectModel cockroach; // the image from segment 8
    EffectModel floor_runner;
};
extern EffectFlyingModels effect_flying_models;
void effect_flying_models_build(void);

// Game data of the furniture subsystem: the two display lists of each of the six small models a
// furniture flight shows, null where not filled.
struct FurnitureFlightModels {
    const GfxCommand* lists[6][2];
};
extern FurnitureFlightModels furniture_flight_models;
// Declares the furniture-flight models to the game data file.
void effect_flying_data_tables(void);
// The model's lists by index, clamped to 0-5.
const GfxCommand* furniture_variant_dl_a(int32_t index);
const GfxCommand* furniture_variant_dl_b(int32_t index);
