/*
 * Owns the storage for the textures, quads, palettes and models of the two effects and fills it in
 * steps. One asset list both defines the objects and reports each one's name, address and size to
 * a callback. The palettes are read by a separate function, and the model builder ties textures,
 * palettes and quads together.
 */
#include "effect/ef_coin_assets.h"

#include "assets/asset_read.h"

#define EFFECT_ASSET_DEFINE(kind, name) kind name;
EFFECT_COIN_ASSETS(EFFECT_ASSET_DEFINE)
#undef EFFECT_ASSET_DEFINE

EffectPalette coin_effect_palettes[2];
EffectCoinModels effect_coin_models;

void effect_coin_asset_destinations(void (*add)(const char* name, void* data, uint32_t size)) {
#define EFFECT_ASSET_ADD(kind, name) add(#name, &name, sizeof name);
    EFFECT_COIN_ASSETS(EFFECT_ASSET_ADD)
#undef EFFECT_ASSET_ADD
}

void coin_effect_load_assets(void) {
    constexpr uint32_t kProgramImage = 1;
    asset_read("assets/ef_coin_gold_pal.bin", &coin_effect_palettes[0], kEffectPaletteBytes, 0x361F20, kProgramImage,
               ASSET_SWAP_16);
    asset_read("assets/ef_coin_silver_pal.bin", &coin_effect_palettes[1], kEffectPaletteBytes, 0x361F40, kProgramImage,
               ASSET_SWAP_16);
}

void effect_coin_models_build(void) {
    EffectModelSpec crown{};
    crown.tile0 = {&ef_amimizu01_0, 0, nullptr};
    effect_model_build(&effect_coin_models.crown, crown, ef_amimizu01_00_v.v);
    // The two coins share a texture and a quad and differ only in palette, so the model index has
    // to follow the order of coin_effect_palettes.
    for (int metal = 0; metal < 2; metal++) {
        EffectModelSpec coin{};
        coin.tile0 = {&ef_coin_tex_txt, 0, &coin_effect_palettes[metal]};
        effect_model_build(&effect_coin_models.coin[metal], coin, ef_coin_v.v);
    }
}
