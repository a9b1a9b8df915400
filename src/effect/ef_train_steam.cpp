// TRAIN_STEAM: a puff of steam the train engine blows down and to the side.
#include "effect/ef_assets.h"
#include "effect/ef_puff.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

#include <cmath>

namespace {
// Blows a steam puff downward along a heading, slows it and plays these steps through the shared
// puff drawing. The constructor sets the launch and keeps the final size in offset.x, the move
// step integrates and then applies drag, and the draw step grows and draws the puff by elapsed
// time.
constexpr EffectPuffStep kSteamSteps[15] = {{0, 1, 0},   {0, 1, 64},  {0, 1, 128}, {0, 1, 192}, {2, 1, 255},
                                            {2, 1, 192}, {2, 1, 128}, {2, 1, 64},  {2, 3, 0},   {2, 3, 64},
                                            {2, 3, 128}, {2, 3, 192}, {3, 3, 255}, {3, 3, 255}, {3, 3, 255}};
}

int32_t ef_train_steam_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    return ef_spawn(TRAIN_STEAM, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_train_steam_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t angle = *static_cast<const int16_t*>(ct_arg);
    const float k = random_float01() + 0.5f;
    e->scale.x = 0.005f;
    e->offset.x = 0.02f;
    // The sideways speed is 0.5 to 1.5 and the downward speed 1.5 to 4.5; the positive accel.y
    // then works against the fall.
    e->velocity = {angle_sin_f32(angle) * k, -(random_float01() * 3.0f) - 1.5f, angle_cos_f32(angle) * k};
    e->accel.y = 0.125f;
    e->timer = 30;
}

void ef_train_steam_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // Two units of frame factor leave 0.8 of the velocity.
    const float drag = std::pow(std::sqrt(0.8f), f);
    effect_integrate(e, f);
    e->velocity.x *= drag;
    e->velocity.y *= drag;
    e->velocity.z *= drag;
}

void ef_train_steam_draw(effect_instance* e, PlayState* play) {
    const float elapsed = 30.0f - e->time_left;
    // The 30 here and in elapsed must match the timer set by the constructor.
    effect_puff_grow(e, elapsed, 30.0f, 0.005f, e->offset.x);
    // 14 is the last index of the 15-row table, so adding or removing rows means changing it too.
    effect_puff_draw(e, play, elapsed, kSteamSteps, 14, effect_rgba(255, 255, 255, 255), &effect_models.dust_plain);
}
