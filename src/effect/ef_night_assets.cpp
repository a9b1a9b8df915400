/*
 * Gives the night lights their storage and builds their models from it. One asset list is expanded
 * twice, first into the definitions and then into calls that report each asset's name, address and
 * size, so data can be put in place by name. The model build then combines these textures and
 * quads with fixed colours and segment numbers into the shared model set that the draw code calls.
 */
#include "effect/ef_night_assets.h"

// The same list declares the assets in the header, so an entry added there is defined and reported
// here without further edits.
#define EFFECT_ASSET_DEFINE(kind, name) kind name;
EFFECT_NIGHT_ASSETS(EFFECT_ASSET_DEFINE)
#undef EFFECT_ASSET_DEFINE

EffectNightModels effect_night_models;

// The end command closes the list, so a call to it returns after the render mode has been set.
const GfxCommand effect_sparkle_render_mode[2] = {{0xE200001Cu, 0xC8104B50u, 0}, {kGfxEndList, 0, 0}};

// add is called once per list entry, in list order. The name is the identifier turned into text,
// so renaming an asset also changes the name under which it is looked up.
void effect_night_asset_destinations(void (*add)(const char* name, void* data, uint32_t size)) {
#define EFFECT_ASSET_ADD(kind, name) add(#name, &name, sizeof name);
    EFFECT_NIGHT_ASSETS(EFFECT_ASSET_ADD)
#undef EFFECT_ASSET_ADD
}

// Each spec is value-initialised, so a part that is not set stays off: the circle carries neither
// a primitive nor an environment colour of its own.
void effect_night_models_build(void) {
    EffectNightModels& m = effect_night_models;
    EffectModelSpec sphere{};
    sphere.tile0 = {&ef_sphere_light_tex_4i4_rgb_i4, 0, nullptr};
    sphere.has_env = true;
    sphere.env = effect_rgba(255, 255, 120, 255);
    effect_model_build(&m.sphere, sphere, ef_sphere_light_v.v);
    EffectModelSpec circle{};
    circle.tile0 = {&ef_circle_light_tex_4i4, 0, nullptr};
    effect_model_build(&m.circle, circle, ef_circle_light_v.v);
    const EffectTexture* moon_tiles[2] = {&ef_moon01_0_int_i4, &ef_moon01_2_int_i4};
    const EffectQuad* moon_quads[2] = {&ef_moon01_00_v, &ef_moon01_01_v};
    // Both moons share the second tile, the colour and segment 8; the first tile and the quad
    // differ. Index 0 is LAKE_MOON and 1 is LAKE_MOON_EVENT.
    for (int i = 0; i < 2; i++) {
        EffectModelSpec moon{};
        moon.tile0 = {moon_tiles[i], 0, nullptr};
        moon.tile1 = {&ef_moon01_1_int_i4, 0, nullptr};
        moon.call_segment = 8;
        moon.has_env = true;
        moon.env = effect_rgba(0, 255, 200, 255);
        effect_model_build(&m.moon[i], moon, moon_quads[i]->v);
    }
    EffectModelSpec streak{};
    streak.tile0 = {&ef_nagare01_inta_ia8, 0, nullptr};
    streak.tile1 = {&ef_nagare02_int_i4, 0, nullptr};
    // The streak takes its list from segment 9, unlike the moons with 8, so its draw has to fill
    // that segment before calling the model.
    streak.call_segment = 9;
    streak.has_prim = true;
    streak.prim = effect_rgba(255, 255, 180, 150);
    streak.has_env = true;
    streak.env = effect_rgba(255, 200, 20, 255);
    effect_model_build(&m.streak, streak, ef_nagare01_v.v);
}
