// HANABI_B: a one-layer burst over the b textures in one of two colourings, 110 frames; it pops out, spins, morphs between its two textures and fades, with a light
// flash at frame 10 and a bang at frame 72.
#include "effect/ef_hanabi.h"
#include "effect/ef_hanabi_assets.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

namespace {
const HanabiBurst kHanabiBKind = {
    110.0f, 0.07f, {{75, 45, 30}, {30, 90, 30}}, 8463, &effect_hanabi_models.b, hanabi_b_keys, false, false};
} // namespace

int32_t ef_hanabi_b_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                         int16_t param_a, int16_t param_b) {
    return ef_spawn(HANABI_B, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_hanabi_b_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = static_cast<int16_t>(kHanabiBKind.life);
    hanabi_burst_ct(e);
    e->work[3] = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 10.0f) & 1);
    e->work[4] = 0;
}

void ef_hanabi_b_move(effect_instance* e, PlayState* play) { hanabi_burst_move(e, play, kHanabiBKind); }

void ef_hanabi_b_draw(effect_instance* e, PlayState* play) { hanabi_burst_draw(e, play, kHanabiBKind); }
