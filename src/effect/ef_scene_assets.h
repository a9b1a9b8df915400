// The assets of the ball toss and the tape piece and their model lists; the tent lamp's model and
// the two screen texts, which the game data file fills.
#pragma once

#include <cstdint>

#include "effect/ef_draw.h"

#define EFFECT_SCENE_ASSETS(X)                                                                                         \
    X(EffectTexture, ef_tamaire01_r_tex)                                                                               \
    X(EffectPalette, ef_tamaire01_r_pal)                                                                               \
    X(EffectQuad, ef_tamaire01_r_v)                                                                                    \
    X(EffectTexture, ef_tamaire01_w_tex)                                                                               \
    X(EffectPalette, ef_tamaire01_w_pal)                                                                               \
    X(EffectQuad, ef_tamaire01_w_v)                                                                                    \
    X(EffectTexture, ef_tama_shadow_in_0)                                                                              \
    X(EffectQuad, ef_tama_shadow_in_v)                                                                                 \
    X(EffectQuad, ef_tape01_01_v)

#define EFFECT_ASSET_DECLARE(kind, name) extern kind name;
EFFECT_SCENE_ASSETS(EFFECT_ASSET_DECLARE)
#undef EFFECT_ASSET_DECLARE

void effect_scene_asset_destinations(void (*add)(const char* name, void* data, uint32_t size));

struct EffectSceneModels {
    EffectModel ball[2]; // red, white
    EffectModel ball_shadow;
    EffectModel tape; // untextured, the primitive colour over the environment colour
};
extern EffectSceneModels effect_scene_models;
void effect_scene_models_build(void);

// Game data, null where not filled: the tent lamp (its two textures mixed by the primitive
// colour's level-of-detail fraction) and the two screen texts in the game's character code.
struct EffectScreenText {
    const uint8_t* text;
    int32_t length;
    uint32_t colour; // red, green, blue, alpha from the high byte down
};
struct EffectSceneData {
    const GfxCommand* tent_lamp;
    EffectScreenText screen_texts[2];
};
extern EffectSceneData effect_scene_data;
// Declares the tent lamp and the screen texts to the game data file.
void effect_scene_data_tables(void);
