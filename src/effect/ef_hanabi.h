// The fireworks show: the switch at the lake, the volley set, the four burst kinds and the
// invisible dummy burst, with the flash and bang they share.
#pragma once

#include <cstdint>

#include "effect/ef_effect.h"
#include "effect/ef_service.h"

struct EffectModel;

#define EFFECT_HANABI_PROCS(name)                                                                                      \
    int32_t ef_##name##_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,     \
                             int16_t param_a, int16_t param_b);                                                        \
    void ef_##name##_ct(effect_instance* effect, PlayState* play, const void* ct_arg);                                 \
    void ef_##name##_move(effect_instance* effect, PlayState* play);
// 38-43, 81
EFFECT_HANABI_PROCS(hanabi_y)
EFFECT_HANABI_PROCS(hanabi_b)
EFFECT_HANABI_PROCS(hanabi_b_double)
EFFECT_HANABI_PROCS(hanabi_h)
EFFECT_HANABI_PROCS(hanabi_set)
EFFECT_HANABI_PROCS(hanabi_switch)
EFFECT_HANABI_PROCS(hanabi_dummy)
#undef EFFECT_HANABI_PROCS
void ef_hanabi_y_draw(effect_instance* effect, PlayState* play);
void ef_hanabi_b_draw(effect_instance* effect, PlayState* play);
void ef_hanabi_b_double_draw(effect_instance* effect, PlayState* play);
void ef_hanabi_h_draw(effect_instance* effect, PlayState* play);

// The kind flags under which a burst is not drawn.
inline constexpr uint32_t kHanabiHiddenFlags = 0x4040;

// The lake block's centre 20 units above its base ground; (0, 0, 0) without a lake block.
bool hanabi_lake_position(Vec3f* out);

// A burst kind: life, size target, light colours by variant (red low), bang sound, model, keys
// (by variant for one layer, outer and inner for two) and whether it has the inner layer.
struct HanabiBurst {
    float life;
    float size;
    uint8_t light[2][3];
    uint16_t sound;
    const EffectModel* model;
    const EffectColourKey (*keys)[9];
    bool two_layers;
    bool turns_offset; // the wobble by angle c (the y burst), else by angle b
};
void hanabi_burst_ct(effect_instance* e);
void hanabi_burst_move(effect_instance* e, PlayState* play, const HanabiBurst& kind);
void hanabi_burst_draw(effect_instance* e, PlayState* play, const HanabiBurst& kind);

// The flash at frame 10 and the bang at frame 72: `phase` holds 0, 1, 2; the light colour is
// faded by distance and multiplied by num/den in a finale volley.
void hanabi_flash_and_bang(effect_instance* e, PlayState* play, float t, int16_t* phase, const uint8_t colour[3],
                           int32_t num, int32_t den, uint16_t sound);
