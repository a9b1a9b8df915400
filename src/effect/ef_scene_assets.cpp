/*
 * Turns one macro list of assets into storage, a registration callback and the models built from
 * that storage. The list drives both the definitions and the registration, so an entry added there
 * appears in both. The models are given the addresses of these globals, as are the callback's
 * receivers, so the objects must stay where they are. The lamp and screen texts take a separate
 * path, declared as typed data tables.
 */
#include "effect/ef_scene_assets.h"

#include <cstring>

#include "assets/data_tables.h"

#define EFFECT_ASSET_DEFINE(kind, name) kind name;
EFFECT_SCENE_ASSETS(EFFECT_ASSET_DEFINE)
#undef EFFECT_ASSET_DEFINE

EffectSceneModels effect_scene_models;
EffectSceneData effect_scene_data;

namespace {
EffectTexture tape_tile;
} // namespace

void effect_scene_asset_destinations(void (*add)(const char* name, void* data, uint32_t size)) {
// The stringised identifier is the name the callback receives, so renaming a list entry renames
// the asset as well.
#define EFFECT_ASSET_ADD(kind, name) add(#name, &name, sizeof name);
    EFFECT_SCENE_ASSETS(EFFECT_ASSET_ADD)
#undef EFFECT_ASSET_ADD
}

void effect_scene_data_tables(void) {
    data_type<EffectScreenText>("EffectScreenText", "ref:u8 i32 u32");
    // These field strings mirror the struct members in order and must change together with them.
    data_type<EffectSceneData>("EffectSceneData", "ref:GfxCommand EffectScreenText[2]");
    data_table("effect_scene_data", "EffectSceneData", effect_scene_data);
}

void effect_scene_models_build(void) {
    EffectSceneModels& m = effect_scene_models;
    effect_model_one_cycle(&m.ball[0], {&ef_tamaire01_r_tex, 0, &ef_tamaire01_r_pal}, ef_tamaire01_r_v.v);
    effect_model_one_cycle(&m.ball[1], {&ef_tamaire01_w_tex, 0, &ef_tamaire01_w_pal}, ef_tamaire01_w_v.v);
    effect_model_one_cycle(&m.ball_shadow, {&ef_tama_shadow_in_0, 0, nullptr}, ef_tama_shadow_in_v.v);
    // No texture of its own: a full-intensity tile, so the strip takes the primitive colour.
    std::memset(tape_tile.bytes, 0xFF, sizeof tape_tile.bytes);
    effect_model_one_cycle(&m.tape, {&tape_tile, 0, nullptr}, ef_tape01_01_v.v, true, effect_rgba(100, 100, 0, 255));
}
