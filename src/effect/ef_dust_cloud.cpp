// DUST_CLOUD: a rising, slowing dust cloud with a four-texture animation; never culled.
#include "effect/ef_assets.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_puff.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

#include <cmath>

namespace {
// Each step is a texture pair and a blend; 22 steps over 44 frames give two frames a step. The
// draw passes the last index, 21, which has to follow the length.
constexpr EffectPuffStep kCloudSteps[22] = {
    {0, 0, 0},   {0, 0, 0}, {0, 0, 0},  {0, 0, 0},   {0, 0, 0},   {0, 0, 0}, {0, 1, 64}, {0, 1, 128},
    {0, 1, 192}, {1, 1, 0}, {1, 2, 64}, {1, 2, 128}, {1, 2, 192}, {2, 2, 0}, {2, 3, 64}, {2, 3, 128},
    {2, 3, 192}, {3, 3, 0}, {3, 3, 0},  {3, 3, 0},   {3, 3, 0},   {3, 3, 0},
};
} // namespace

int32_t ef_dust_cloud_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    return ef_spawn(DUST_CLOUD, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_dust_cloud_ct(effect_instance* e, PlayState*, const void*) {
    (void)random_float01();
    e->pos.y += 1.0f;
    e->timer = 44;
    e->scale = {0.001f, 0.001f, 0.001f};
    e->velocity = {};
    e->accel = {0.0f, 0.05f, 0.0f};
    // param_a sets the width of the scatter, and 0 leaves the point in place. x and z are drawn
    // separately, so the area is a square, not a circle.
    e->pos.x += random_float_centered() * static_cast<float>(e->param_a);
    e->pos.z += random_float_centered() * static_cast<float>(e->param_a);
}

void ef_dust_cloud_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate(e, f);
    // Damps the rise after moving. At factor 1, with 0.05 gained a step, the speed levels off at
    // 0.45, as 0.9 x (0.45 + 0.05) is 0.45 again.
    e->velocity.y *= std::pow(0.9f, f);
}

void ef_dust_cloud_draw(effect_instance* e, PlayState* play) {
    const float t = 44.0f - e->time_left;
    effect_puff_grow(e, t, 44.0f, 0.0015f, 0.009f);
    // Opacity climbs slowly from 50 to 80, then drops to 0 in the last three frames: 65 at t =
    // 20.5 and 40 at t = 42.5.
    const float alpha =
        t < 41.0f ? lerp_by_time(t, 0.0f, 41.0f, 50.0f, 80.0f) : lerp_by_time(t, 41.0f, 44.0f, 80.0f, 0.0f);
    effect_puff_draw(e, play, t, kCloudSteps, 21,
                     effect_rgba(255, 255, 255, static_cast<uint8_t>(static_cast<int32_t>(alpha))),
                     &effect_models.dust_plain);
}
