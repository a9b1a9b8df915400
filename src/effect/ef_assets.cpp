/*
 * Gives the effect assets their storage and turns them into drawable model lists.
 * effect_asset_destinations() offers each asset's address and size under its name so that it can
 * be filled, and effect_models_build() sets up effect_models over those same globals. Both then
 * pass on to the same eight asset groups, so a new group needs a call in each.
 */
#include "effect/ef_assets.h"

#include "effect/ef_coin_assets.h"
#include "effect/ef_flying_assets.h"
#include "effect/ef_scene_assets.h"
#include "effect/ef_hanabi_assets.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_ground_assets.h"
#include "effect/ef_night_assets.h"
#include "effect/ef_shine_assets.h"

// One EFFECT_ASSETS entry yields the definition here, the extern declaration in the header and the
// registration below, so the three cannot drift apart.
#define EFFECT_ASSET_DEFINE(kind, name) kind name;
EFFECT_ASSETS(EFFECT_ASSET_DEFINE)
#undef EFFECT_ASSET_DEFINE

EffectQuad effect_billboard_quad;
EffectModels effect_models;

// Each of the four textures fills two neighbouring entries, so a counter from 0 to 7 shows each
// one for two steps: entries 4 and 5 are both the third texture.
const EffectTexture* const effect_splash_frames[2][8] = {
    {&ef_turi_hane01_0_int_i4, &ef_turi_hane01_0_int_i4, &ef_turi_hane01_1_int_i4, &ef_turi_hane01_1_int_i4,
     &ef_turi_hane01_2_int_i4, &ef_turi_hane01_2_int_i4, &ef_turi_hane01_3_int_i4, &ef_turi_hane01_3_int_i4},
    {&ef_turi_hane02_0_int_i4, &ef_turi_hane02_0_int_i4, &ef_turi_hane02_1_int_i4, &ef_turi_hane02_1_int_i4,
     &ef_turi_hane02_2_int_i4, &ef_turi_hane02_2_int_i4, &ef_turi_hane02_3_int_i4, &ef_turi_hane02_3_int_i4},
};

void effect_asset_destinations(EffectAssetAdd add) {
// The registered name is the variable's own spelling, so renaming a variable also changes the name
// its data is looked up by.
#define EFFECT_ASSET_ADD(kind, name) add(#name, &name, sizeof name);
    EFFECT_ASSETS(EFFECT_ASSET_ADD)
#undef EFFECT_ASSET_ADD
    effect_mark_asset_destinations(add);
    effect_ground_asset_destinations(add);
    effect_hanabi_asset_destinations(add);
    effect_night_asset_destinations(add);
    effect_shine_asset_destinations(add);
    effect_coin_asset_destinations(add);
    effect_flying_asset_destinations(add);
    effect_scene_asset_destinations(add);
}

namespace {
// The ring's environment colour: the dark of the ring's texture.
constexpr uint32_t kRingEnvironment = 0x003232FFu;
// The dust lists' combiner words: the plain and the tinted puff.
constexpr uint32_t kPlainDust[2] = {0xFCFFAC80u, 0xFF0D93FFu};
constexpr uint32_t kTintedDust[2] = {0xFCFFADFFu, 0xFF0D923Fu};
} // namespace

// Lists with a texture here always draw that one. Those with a null texture and kEffectSegment8
// take whatever is bound to that segment when drawn, which lets one list serve several animation
// frames.
void effect_models_build(void) {
    EffectModels& m = effect_models;
    // Filled first, because the clod, soil lump and glow lists below are built over these
    // vertices.
    effect_quad_fill(effect_billboard_quad.v, 1000);
    const GfxVertex* quad = effect_billboard_quad.v;
    effect_model_one_cycle(&m.water_ring, {&ef_turi_hamon01_0, 0, nullptr}, ef_turi_hamon01_00_v.v, true,
                           kRingEnvironment);
    effect_model_one_cycle(&m.splash[0], {nullptr, kEffectSegment8, nullptr}, ef_turi_hane01_00_v.v);
    effect_model_one_cycle(&m.splash[1], {nullptr, kEffectSegment8, nullptr}, ef_turi_hane02_00_v.v);
    effect_model_one_cycle(&m.drop, {&ef_turi_suiteki01_0, 0, nullptr}, ef_turi_suiteki01_00_v.v);
    effect_model_one_cycle(&m.bubble, {&ef_museum5_awa1, 0, nullptr}, ef_museum5_awa1_v.v);
    effect_model_two_cycle(&m.dust_plain, ef_dust01_00_v.v, kPlainDust);
    effect_model_two_cycle(&m.dust_tinted, ef_dust01_00_v.v, kTintedDust);
    effect_model_one_cycle(&m.bush_leaf, {&ef_s_yabu01_0, 0, nullptr}, ef_s_yabu01_00_v.v);
    // The order here defines the tree_leaf indices, so it must match the one noted in
    // EffectModels.
    const EffectQuad* leaves[4] = {&ef_s_palm_tex, &ef_s_cedar_tex, &ef_f_tree01_0, &ef_s_tree01_0};
    for (int i = 0; i < 4; i++)
        effect_model_one_cycle(&m.tree_leaf[i], {nullptr, kEffectSegment8, nullptr}, leaves[i]->v);
    effect_model_one_cycle(&m.twig, {&ef_w_yabu01_0, 0, &grd_bush_pal}, ef_w_yabu01_00_v.v);
    const EffectPalette* clod_palettes[3] = {&ef_mogura01_pal, &ef_anahori03_pal, &obj_hole_pal};
    // The three lists share the quad and differ only in palette.
    for (int i = 0; i < 3; i++) effect_model_one_cycle(&m.clod[i], {nullptr, kEffectSegment8, clod_palettes[i]}, quad);
    effect_model_one_cycle(&m.soil_lump[0], {&ef_anahori01_00_tex, 0, nullptr}, quad);
    effect_model_one_cycle(&m.soil_lump[1], {&ef_anahori01_01_tex, 0, nullptr}, quad);
    // Same texture as the entry before it, but over its own vertices instead of the billboard.
    effect_model_one_cycle(&m.soil_lump[2], {&ef_anahori01_01_tex, 0, nullptr}, ef_anahori01_02_v.v);
    effect_model_one_cycle(&m.hole_glow[0], {&ef_anahikari01_02_int_i4, 0, nullptr}, quad);
    effect_model_one_cycle(&m.hole_glow[1], {&ef_anahikari01_01_int_i4, 0, nullptr}, quad);
    // The first two axes have two textured parts, each with its own quad of the pair; the third is
    // a single quad.
    effect_model_two_parts(&m.axe[0], {&ef_axe_tuka1_tex_txt, 0, &ef_axe_pal}, {&ef_axe_edge1_tex_txt, 0, &ef_axe_pal},
                           ef_axe1_v.v);
    effect_model_two_parts(&m.axe[1], {&ef_axe_tuka2_tex_txt, 0, &ef_axe_pal}, {&ef_axe_edge2_tex_txt, 0, &ef_axe_pal},
                           ef_axe2_v.v);
    effect_model_one_cycle(&m.axe[2], {&ef_axe_edge3_tex_txt, 0, &ef_axe_pal}, ef_axe3_v.v);
    effect_mark_models_build();
    effect_ground_models_build();
    effect_hanabi_models_build();
    effect_night_models_build();
    effect_shine_models_build();
    effect_coin_models_build();
    effect_flying_models_build();
    effect_scene_models_build();
}
