// DUST_PUFF: a small rising dust puff with a texture animation, 18 frames.
#include "effect/ef_assets.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_puff.h"
#include "effect/ef_util.h"

namespace {
// Nine steps over the 18-frame life, two frames each; the draw's last index of 8 and the timer of
// 18 depend on this length.
constexpr EffectPuffStep kPuffSteps[9] = {{0, 0, 0},   {0, 1, 128}, {1, 1, 255}, {1, 2, 128}, {2, 2, 0},
                                          {2, 3, 128}, {3, 3, 255}, {3, 3, 128}, {3, 3, 0}};
} // namespace

// The angle is handed on, but the constructor ignores it: the puff rises straight up, whatever the
// heading.
int32_t ef_dust_puff_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(DUST_PUFF, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_dust_puff_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 18;
    e->scale = {0.01f, 0.01f, 0.01f};
    e->velocity = {0.0f, 0.25f, 0.0f};
    e->accel = {0.0f, 0.075f, 0.0f};
}

void ef_dust_puff_move(effect_instance* e, PlayState* play) { effect_integrate(e, effect_frame_factor(play)); }

void ef_dust_puff_draw(effect_instance* e, PlayState* play) {
    // The colour is the same for the whole life, alpha 120 included, so only the texture steps
    // change the look.
    effect_puff_draw(e, play, 18.0f - e->time_left, kPuffSteps, 8, effect_rgba(200, 0, 255, 120),
                     &effect_models.dust_plain);
}
