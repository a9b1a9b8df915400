// TWINKLE: a star in one of four colours and sizes by param_a for statues and exhibits, growing
// and shrinking over 24 frames.
#include "effect/ef_shine.h"
#include "effect/ef_util.h"

namespace {
struct TwinkleKind {
    float peak;
    uint8_t rgb[3];
};
const TwinkleKind kKinds[4] = {
    {0.012f, {255, 255, 0}}, {0.011f, {200, 255, 255}}, {0.010f, {255, 100, 100}}, {0.009f, {100, 255, 100}}};
const TwinkleKind& kind_of(int16_t param_a) { return kKinds[param_a >= 0 && param_a <= 2 ? param_a : 3]; }
} // namespace

int32_t ef_twinkle_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t param_a,
                        int16_t param_b) {
    return ef_spawn(TWINKLE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_twinkle_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 24;
    e->offset.x = kind_of(e->param_a).peak;
}

void ef_twinkle_move(effect_instance* e, PlayState*) { twinkle_star_move(e); }

void ef_twinkle_draw(effect_instance* e, PlayState* play) {
    const TwinkleKind& k = kind_of(e->param_a);
    twinkle_star_draw(e, play, k.rgb[0], k.rgb[1], k.rgb[2]);
}
