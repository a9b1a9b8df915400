// SPLASH_EMITTER throws a rain drop off a player action every second step while it rains;
// SPLASH_DROP flies up and out on its arc, swelling and shrinking by its size keys.
#include <algorithm>

#include "effect/ef_draw.h"
#include "effect/ef_flying.h"
#include "effect/ef_flying_assets.h"
#include "effect/ef_util.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Size keys two frames apart, with the peak at frame 12. The last key is 0.5, so a drop vanishes
// at half size.
constexpr float kSplashDropSizes[10] = {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f, 0.9f, 0.7f, 0.5f};
} // namespace

int32_t ef_splash_emitter_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t param_a, int16_t param_b) {
    return ef_spawn(SPLASH_EMITTER, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_splash_emitter_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    // (0, 45, -20) turned about Y by the angle.
    e->pos.x += -20.0f * angle_sin_f32(a);
    e->pos.y += 45.0f;
    e->pos.z += -20.0f * angle_cos_f32(a);
    e->work[0] = a;
    e->work[1] = 0;
    e->timer = 24;
}

void ef_splash_emitter_move(effect_instance* e, PlayState* play) {
    if (effect_service() == nullptr) return;
    // The flag flips on each step, so the first step may already throw a drop. It flips whether or
    // not it rains, which keeps the beat steady through a change of weather.
    e->work[1] = static_cast<int16_t>(e->work[1] ^ 1);
    if (e->work[1] == 1 && effect_weather() == 1)
        ef_request(SPLASH_DROP, &e->pos, e->priority, e->work[0], play, e->argument, 0, 0);
}

int32_t ef_splash_drop_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    return ef_spawn(SPLASH_DROP, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_splash_drop_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    // The angle from the launch axis is random between 45 and 90 degrees; 182.04445 converts
    // degrees to 16-bit angle units.
    const auto c = static_cast<int16_t>(0x2000 + static_cast<int32_t>(random_float01() * 45.0f * 182.04445f));
    const int16_t h = effect_random_angle();
    const float sc = angle_sin_f32(c);
    // Polar form with a fixed length of 2.5, so drops differ in direction but not in starting
    // speed.
    const Vec3f v{2.5f * sc * angle_sin_f32(h), 2.5f * angle_cos_f32(c), 2.5f * sc * angle_cos_f32(h)};
    // The stack serves as a scratch matrix here; push and pop leave the caller's matrix as it was.
    // The vector is tilted about X first and then turned by the action's angle.
    mtxstk_push();
    mtxstk_rotate_y(a, 0);
    mtxstk_rotate_x(-0x2000, kMtxCompose);
    mtxstk_transform_point(&v, &e->velocity);
    mtxstk_pop();
    e->accel = {0.0f, -0.105f, 0.0f};
    e->timer = 20;
}

void ef_splash_drop_move(effect_instance* e, PlayState* play) { effect_integrate(e, effect_frame_factor(play)); }

float effect_splash_drop_size(float time_left) {
    const float k = std::min(std::max((20.0f - time_left) / 2.0f, 0.0f), 9.0f);
    const auto i = static_cast<int32_t>(k);
    const float next = kSplashDropSizes[std::min(i + 1, 9)];
    return kSplashDropSizes[i] + (next - kSplashDropSizes[i]) * (k - static_cast<float>(i));
}

void ef_splash_drop_draw(effect_instance* e, PlayState* play) {
    const float s = effect_splash_drop_size(e->time_left) * 0.005f;
    e->scale = {s, s, s};
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, &ef_koke_suiteki01_0);
    effect_call(list, &effect_flying_models.rain_drop);
}
