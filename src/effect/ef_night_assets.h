// The assets of the night lights (the appearing light's sphere and ground circle, the moon on the
// lake, the shooting star's streak) and their model lists.
#pragma once

#include <cstdint>

#include "effect/ef_draw.h"

#define EFFECT_NIGHT_ASSETS(X)                                                                                         \
    X(EffectTexture, ef_sphere_light_tex_4i4_rgb_i4)                                                                   \
    X(EffectQuad, ef_sphere_light_v)                                                                                   \
    X(EffectTexture, ef_circle_light_tex_4i4)                                                                          \
    X(EffectQuad, ef_circle_light_v)                                                                                   \
    X(EffectTexture, ef_moon01_0_int_i4)                                                                               \
    X(EffectTexture, ef_moon01_1_int_i4)                                                                               \
    X(EffectTexture, ef_moon01_2_int_i4)                                                                               \
    X(EffectQuad, ef_moon01_00_v)                                                                                      \
    X(EffectQuad, ef_moon01_01_v)                                                                                      \
    X(EffectTexture, ef_nagare01_inta_ia8)                                                                             \
    X(EffectTexture, ef_nagare02_int_i4)                                                                               \
    X(EffectQuad, ef_nagare01_v)

#define EFFECT_ASSET_DECLARE(kind, name) extern kind name;
EFFECT_NIGHT_ASSETS(EFFECT_ASSET_DECLARE)
#undef EFFECT_ASSET_DECLARE

void effect_night_asset_destinations(void (*add)(const char* name, void* data, uint32_t size));

struct EffectNightModels {
    EffectModel sphere;
    EffectModel circle;
    EffectModel moon[2]; // LAKE_MOON, LAKE_MOON_EVENT; tile positions from segment 8
    EffectModel streak;  // tile positions from segment 9
};
extern EffectNightModels effect_night_models;
void effect_night_models_build(void);

// The two-command list the sparkle model takes from segment 8: its render mode only.
extern const GfxCommand effect_sparkle_render_mode[2];
