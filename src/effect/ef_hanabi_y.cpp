// HANABI_Y: a two-layer burst over the y textures, 110 frames; it pops out, spins, morphs between its two textures and fades, with a light
// flash at frame 10 and a bang at frame 72.
#include "effect/ef_hanabi.h"
#include "effect/ef_hanabi_assets.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

namespace {
const HanabiBurst kHanabiYKind = {
    110.0f, 0.06f, {{90, 90, 45}, {90, 90, 45}}, 8466, &effect_hanabi_models.y, hanabi_y_keys, true, true};
} // namespace

int32_t ef_hanabi_y_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                         int16_t param_a, int16_t param_b) {
    return ef_spawn(HANABI_Y, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_hanabi_y_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = static_cast<int16_t>(kHanabiYKind.life);
    hanabi_burst_ct(e);
    e->work[3] = 0;
}

void ef_hanabi_y_move(effect_instance* e, PlayState* play) { hanabi_burst_move(e, play, kHanabiYKind); }

void ef_hanabi_y_draw(effect_instance* e, PlayState* play) { hanabi_burst_draw(e, play, kHanabiYKind); }
