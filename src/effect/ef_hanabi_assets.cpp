/*
 * Holds the fireworks' textures, quads, models and colour keys. One macro list both defines each
 * texture and quad and reports its name, address and size through a callback, so an asset added to
 * that list reaches both places. The model build then pairs two textures with a quad for each
 * burst shape.
 */
#include "effect/ef_hanabi_assets.h"

#define EFFECT_ASSET_DEFINE(kind, name) kind name;
EFFECT_HANABI_ASSETS(EFFECT_ASSET_DEFINE)
#undef EFFECT_ASSET_DEFINE

EffectHanabiModels effect_hanabi_models;

void effect_hanabi_asset_destinations(void (*add)(const char* name, void* data, uint32_t size)) {
#define EFFECT_ASSET_ADD(kind, name) add(#name, &name, sizeof name);
    EFFECT_HANABI_ASSETS(EFFECT_ASSET_ADD)
#undef EFFECT_ASSET_ADD
}

namespace {

void burst(EffectModel* m, const EffectTexture& first, const EffectTexture& second, const EffectQuad& q) {
    EffectModelSpec spec{};
    spec.tile0 = {&first, 0, nullptr};
    spec.tile1 = {&second, 0, nullptr};
    effect_model_build(m, spec, q.v);
}

// Key channels; frames are real frames, stored halved.
constexpr EffectColourKey k(float v) { return {0, 0, 0, v, v}; }
// Integer halving drops an odd frame's remainder, and the byte fields limit real frames to 511.
// ramp(68, 88, 0, 100) is stored as frames 34 to 44.
constexpr EffectColourKey ramp(int from_frame, int to_frame, float from, float to) {
    return {static_cast<uint8_t>(from_frame / 2), static_cast<uint8_t>(to_frame / 2), 1, from, to};
}

} // namespace

// The fourth channel, primitive alpha, falls from 150 to 0 over frames 88 to 108, so the burst has
// faded out before its 110-frame life ends. The fifth drives the morph between the textures from
// frame 20 to 68.
const EffectColourKey hanabi_b_keys[2][9] = {
    {k(255), k(255), ramp(68, 88, 0, 100), ramp(88, 108, 150, 0), ramp(20, 68, 0, 255), k(255), k(0),
     ramp(68, 88, 100, 255), k(255)},
    {k(255), k(255), ramp(68, 88, 0, 50), ramp(88, 108, 150, 0), ramp(20, 68, 0, 255), k(0), k(255), k(50), k(255)},
};
const EffectColourKey hanabi_b_double_keys[2][9] = {
    {ramp(68, 88, 255, 0), k(255), k(255), ramp(88, 108, 150, 0), ramp(18, 68, 0, 255), ramp(18, 68, 255, 0), k(0),
     k(255), k(255)},
    {k(255), k(255), k(0), ramp(88, 108, 150, 0), ramp(28, 68, 0, 255), k(255), k(0), ramp(28, 68, 0, 255), k(255)},
};
const EffectColourKey hanabi_h_keys[2][9] = {
    {k(255), k(200), k(200), ramp(58, 78, 150, 0), ramp(20, 48, 0, 255), k(255), k(0), k(100), k(255)},
    {k(255), k(255), k(255), ramp(58, 78, 150, 0), ramp(20, 48, 0, 255), k(0), k(255), k(0), k(255)},
};
const EffectColourKey hanabi_y_keys[2][9] = {
    {k(255), ramp(68, 108, 255, 200), ramp(68, 108, 50, 100), ramp(68, 108, 150, 0), ramp(10, 68, 0, 255), k(255), k(0),
     k(200), k(255)},
    {k(255), ramp(68, 98, 255, 200), ramp(68, 98, 50, 100), ramp(68, 98, 180, 0), ramp(10, 68, 0, 255), k(255), k(0),
     k(200), k(255)},
};

void effect_hanabi_models_build(void) {
    burst(&effect_hanabi_models.b, ef_hanabi_b_0_inta_ia8, ef_hanabi_b_1_inta_ia8, ef_hanabi_b_00_v);
    burst(&effect_hanabi_models.h, ef_hanabi_h_0_int_i4, ef_hanabi_h_1_int_i4, ef_hanabi_h_00_v);
    burst(&effect_hanabi_models.y, ef_hanabi_y_0_int_i4, ef_hanabi_y_1_int_i4, ef_hanabi_y_00_v);
}
