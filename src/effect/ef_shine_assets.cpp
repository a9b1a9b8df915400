/*
 * Defines the storage for the sparkle assets from one macro list, reports each entry's name,
 * address and size through a callback, and builds four models that refer to that storage. The
 * confetti tile is the exception: it is filled here and stays out of the registration.
 */
#include "effect/ef_shine_assets.h"

#include <cstring>

#define EFFECT_ASSET_DEFINE(kind, name) kind name;
EFFECT_SHINE_ASSETS(EFFECT_ASSET_DEFINE)
#undef EFFECT_ASSET_DEFINE

EffectShineModels effect_shine_models;

namespace {
EffectTexture confetti_tile;
} // namespace

void effect_shine_asset_destinations(void (*add)(const char* name, void* data, uint32_t size)) {
#define EFFECT_ASSET_ADD(kind, name) add(#name, &name, sizeof name);
    EFFECT_SHINE_ASSETS(EFFECT_ASSET_ADD)
#undef EFFECT_ASSET_ADD
}

void effect_shine_models_build(void) {
    EffectModelSpec gleam{};
    // Both tiles share one texture; the two segments below must be set by whoever draws the gleam,
    // before its list is called.
    gleam.tile0 = {&ef_car01_1_int_i4, 0, nullptr};
    gleam.tile1 = {&ef_car01_1_int_i4, 0, nullptr};
    gleam.call_segment = 8;
    gleam.call_segment_2 = 9;
    gleam.has_prim = true;
    gleam.prim = effect_rgba(255, 255, 255, 255);
    effect_model_build(&effect_shine_models.car_gleam, gleam, ef_car01_v.v);
    EffectModelSpec star{};
    star.tile0 = {&ef_carhosi01_01, 0, nullptr};
    star.has_prim = true;
    star.prim = effect_rgba(255, 255, 255, 255);
    effect_model_build(&effect_shine_models.twinkle, star, ef_carhosi01_00_v.v);
    EffectModelSpec flying{};
    // Unlike the two models above, this one and the confetti give no primitive colour in their
    // specs.
    flying.tile0 = {&ef_star01, 0, nullptr};
    effect_model_build(&effect_shine_models.star, flying, ef_star01_00_v.v);
    // No texture of its own: a full-intensity tile, so the piece takes the primitive colour.
    std::memset(confetti_tile.bytes, 0xFF, sizeof confetti_tile.bytes);
    EffectModelSpec piece{};
    piece.tile0 = {&confetti_tile, 0, nullptr};
    effect_model_build(&effect_shine_models.confetti, piece, ef_kamihubuki01_00_v.v);
}
