// The assets the built effect types draw, filled by the asset catalogue under their names, and
// the model lists authored over them.
#pragma once

#include <cstdint>

#include "effect/ef_draw.h"

// (kind, name) of every effect asset: T texture, P palette, Q vertex quad, Q2 vertex quad pair.
#define EFFECT_ASSETS(X)                                                                                               \
    X(EffectTexture, ef_turi_hamon01_0)                                                                                \
    X(EffectQuad, ef_turi_hamon01_00_v)                                                                                \
    X(EffectTexture, ef_turi_hane01_0_int_i4)                                                                          \
    X(EffectTexture, ef_turi_hane01_1_int_i4)                                                                          \
    X(EffectTexture, ef_turi_hane01_2_int_i4)                                                                          \
    X(EffectTexture, ef_turi_hane01_3_int_i4)                                                                          \
    X(EffectTexture, ef_turi_hane02_0_int_i4)                                                                          \
    X(EffectTexture, ef_turi_hane02_1_int_i4)                                                                          \
    X(EffectTexture, ef_turi_hane02_2_int_i4)                                                                          \
    X(EffectTexture, ef_turi_hane02_3_int_i4)                                                                          \
    X(EffectQuad, ef_turi_hane01_00_v)                                                                                 \
    X(EffectQuad, ef_turi_hane02_00_v)                                                                                 \
    X(EffectTexture, ef_turi_suiteki01_0)                                                                              \
    X(EffectQuad, ef_turi_suiteki01_00_v)                                                                              \
    X(EffectTexture, ef_museum5_awa1)                                                                                  \
    X(EffectQuad, ef_museum5_awa1_v)                                                                                   \
    X(EffectTexture, ef_dust01_0)                                                                                      \
    X(EffectTexture, ef_dust01_1)                                                                                      \
    X(EffectTexture, ef_dust01_2)                                                                                      \
    X(EffectTexture, ef_dust01_3)                                                                                      \
    X(EffectQuad, ef_dust01_00_v)                                                                                      \
    X(EffectTexture, ef_s_yabu01_0)                                                                                    \
    X(EffectQuad, ef_s_yabu01_00_v)                                                                                    \
    X(EffectQuad, ef_s_palm_tex)                                                                                       \
    X(EffectQuad, ef_s_cedar_tex)                                                                                      \
    X(EffectQuad, ef_f_tree01_0)                                                                                       \
    X(EffectQuad, ef_s_tree01_0)                                                                                       \
    X(EffectPalette, grd_bush_pal)                                                                                     \
    X(EffectTexture, ef_w_yabu01_0)                                                                                    \
    X(EffectQuad, ef_w_yabu01_00_v)                                                                                    \
    X(EffectTexture, ef_mogura01_01_tex)                                                                               \
    X(EffectTexture, ef_mogura01_02_tex)                                                                               \
    X(EffectTexture, ef_mogura01_03_tex)                                                                               \
    X(EffectTexture, ef_mogura01_04_tex)                                                                               \
    X(EffectPalette, ef_mogura01_pal)                                                                                  \
    X(EffectTexture, ef_anahori03_01_tex)                                                                              \
    X(EffectTexture, ef_anahori03_02_tex)                                                                              \
    X(EffectTexture, ef_anahori03_03_tex)                                                                              \
    X(EffectTexture, ef_anahori03_04_tex)                                                                              \
    X(EffectPalette, ef_anahori03_pal)                                                                                 \
    X(EffectTexture, ef_anahori02_01_tex)                                                                              \
    X(EffectTexture, ef_anahori02_02_tex)                                                                              \
    X(EffectTexture, ef_anahori02_03_tex)                                                                              \
    X(EffectTexture, ef_anahori02_04_tex)                                                                              \
    X(EffectPalette, obj_hole_pal)                                                                                     \
    X(EffectTexture, ef_anahori01_00_tex)                                                                              \
    X(EffectTexture, ef_anahori01_01_tex)                                                                              \
    X(EffectQuad, ef_anahori01_02_v)                                                                                   \
    X(EffectTexture, ef_anahikari01_01_int_i4)                                                                         \
    X(EffectTexture, ef_anahikari01_02_int_i4)                                                                         \
    X(EffectQuadPair, ef_axe1_v)                                                                                       \
    X(EffectQuadPair, ef_axe2_v)                                                                                       \
    X(EffectQuad, ef_axe3_v)                                                                                           \
    X(EffectTexture, ef_axe_tuka1_tex_txt)                                                                             \
    X(EffectTexture, ef_axe_edge1_tex_txt)                                                                             \
    X(EffectTexture, ef_axe_tuka2_tex_txt)                                                                             \
    X(EffectTexture, ef_axe_edge2_tex_txt)                                                                             \
    X(EffectTexture, ef_axe_edge3_tex_txt)                                                                             \
    X(EffectPalette, ef_axe_pal)

// Turns each list entry into an extern declaration, so any file including this header can use the
// assets while their storage stays in ef_assets.cpp.
#define EFFECT_ASSET_DECLARE(kind, name) extern kind name;
// The kind given in the list becomes the variable's type here and in the definition, so changing
// it in the list changes both together.
EFFECT_ASSETS(EFFECT_ASSET_DECLARE)
#undef EFFECT_ASSET_DECLARE

// A quad of the models whose vertices are not an asset of their own (billboards of 10 units each
// way at scale 0.01).
extern EffectQuad effect_billboard_quad;

// Registers every effect asset's storage under its name.
using EffectAssetAdd = void (*)(const char* name, void* data, uint32_t size);
// Calls add once for each entry of EFFECT_ASSETS, then lets the other effect asset groups register
// theirs through the same callback. The addresses are those of globals and stay valid for the
// whole run. add is called without a test, so it must not be null; being a plain function pointer,
// it cannot carry captured state.
void effect_asset_destinations(EffectAssetAdd add);

// The model lists, built over the assets by effect_models_build.
struct EffectModels {
    // The only list in this struct built with the extra flag and an environment colour; its
    // texture and quad are fixed.
    EffectModel water_ring;
    // Neither list holds a texture: the drawer binds a frame to segment 8 first. The index matches
    // the first index of effect_splash_frames, so list 0 goes with row 0, whose textures belong to
    // the same quad.
    EffectModel splash[2];
    // Complete in itself, with a fixed texture over its own quad and no palette, so nothing has to
    // be bound to segment 8 before drawing.
    EffectModel drop;
    EffectModel bubble;
    // A two-cycle list. It shares the vertices of ef_dust01_00_v with dust_tinted and differs from
    // it only in the combiner words, so a change to that quad alters both puffs.
    EffectModel dust_plain;
    EffectModel dust_tinted;
    // Carries its own texture, unlike the tree leaves below, which expect one in segment 8.
    EffectModel bush_leaf;
    // The four lists differ only in their quads, and the drawer must bind the leaf texture to
    // segment 8. The assets behind them are vertex quads, although two of their names end in _tex.
    EffectModel tree_leaf[4]; // palm, cedar, fruit tree, tree
    // Uses the ground bush palette grd_bush_pal with a texture of its own; both are fixed when the
    // list is built.
    EffectModel twig;
    // The index fixes the palette, while the texture comes from segment 8. The drawer must
    // therefore bind a texture that belongs to the same index, or its colours are looked up in the
    // wrong palette. All three use the shared billboard quad.
    EffectModel clod[3];      // mole, sand, soil
    // Entries 1 and 2 show the same texture; entry 2 has its own vertices, while 0 and 1 use the
    // billboard quad.
    EffectModel soil_lump[3]; // turf, soil, sand
    // The indices run against the asset names: entry 0 shows ef_anahikari01_02_int_i4 and entry 1
    // shows ef_anahikari01_01_int_i4. Both use the billboard quad.
    EffectModel hole_glow[2];
    // Entries 0 and 1 are drawn in two parts from a quad pair, with one texture for each part.
    // Entry 2 has a single texture and a single quad. All of them share ef_axe_pal.
    EffectModel axe[3];
};
// One instance shared by the effects that draw from it. Its lists are not usable until
// effect_models_build() has run.
extern EffectModels effect_models;
// Must run before the first effect is drawn. It fills effect_billboard_quad, then the lists of
// effect_models, and last builds the models of the other effect groups, so this one call covers
// them all.
void effect_models_build(void);
// The spray frame textures of WATER_SPLASH (0) and WATER_SPLASH_2 (1), eight entries each.
extern const EffectTexture* const effect_splash_frames[2][8];
