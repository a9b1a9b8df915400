/*
 * Holds the textures, quads and palettes of the flying effects and builds their drawable models.
 * One asset list drives both the definitions and the registration by name, so the two cannot drift
 * apart. The models are built from the quads' vertices, so the asset data has to be filled in
 * before the build runs.
 */
#include "effect/ef_flying_assets.h"

#include <algorithm>

#include "assets/data_tables.h"

#define EFFECT_ASSET_DEFINE(kind, name) kind name;
EFFECT_FLYING_ASSETS(EFFECT_ASSET_DEFINE)
#undef EFFECT_ASSET_DEFINE

EffectFlyingModels effect_flying_models;
// Static storage starts these pointers as null, and the flight's draw skips a null list.
FurnitureFlightModels furniture_flight_models;

namespace {
// Not in the asset list: its vertices are generated during the model build.
EffectQuad rain_drop_quad;
} // namespace

void effect_flying_asset_destinations(void (*add)(const char* name, void* data, uint32_t size)) {
// The registered name is the variable's own spelling, so renaming an asset also changes the name
// it is registered under.
#define EFFECT_ASSET_ADD(kind, name) add(#name, &name, sizeof name);
    EFFECT_FLYING_ASSETS(EFFECT_ASSET_ADD)
#undef EFFECT_ASSET_ADD
}

void effect_flying_models_build(void) {
    EffectFlyingModels& m = effect_flying_models;
    // The order is the petal kind used as index by the petal draw, with the leaf last at 3.
    const EffectTexture* petal_textures[4] = {&ef_hana01_pa_a_tex, &ef_hana01_co_a_tex, &ef_hana01_tu_a_tex,
                                              &ef_hana01_ha_a_tex};
    const EffectQuad* petal_quads[4] = {&ef_hana01_pa_a_v, &ef_hana01_co_a_v, &ef_hana01_tu_a_v, &ef_hana01_ha_a_v};
    for (int i = 0; i < 4; i++)
        effect_model_one_cycle(&m.petal[i], {petal_textures[i], 0, nullptr, kEffectSegment8}, petal_quads[i]->v);
    effect_model_one_cycle(&m.wood_chip, {&ef_kikuzu01_0, 0, nullptr}, ef_kikuzu01_00_v.v);
    effect_quad_fill(rain_drop_quad.v, 1000);
    EffectModelSpec drop{};
    drop.tile0 = {nullptr, kEffectSegment8, nullptr};
    drop.has_prim = true;
    drop.prim = effect_rgba(200, 255, 255, 200);
    drop.has_env = true;
    drop.env = effect_rgba(0, 0, 0, 255);
    effect_model_build(&m.rain_drop, drop, rain_drop_quad.v);
    effect_model_one_cycle(&m.cockroach, {nullptr, kEffectSegment8, nullptr}, ef_goki01_01_v.v);
    effect_model_one_cycle(&m.floor_runner, {&act_killer_tex_txt, 0, &act_killer_pal}, act_killer_v.v);
}

void effect_flying_data_tables(void) {
    data_type<FurnitureFlightModels>("FurnitureFlightModels", "ref:GfxCommand[6][2]");
    data_table("furniture_flight_models", "FurnitureFlightModels", furniture_flight_models);
}

// Clamping keeps the lookup inside the table: -1 reads model 0 and 9 reads model 5.
const GfxCommand* furniture_variant_dl_a(int32_t index) {
    return furniture_flight_models.lists[std::clamp(index, 0, 5)][0];
}
const GfxCommand* furniture_variant_dl_b(int32_t index) {
    return furniture_flight_models.lists[std::clamp(index, 0, 5)][1];
}
