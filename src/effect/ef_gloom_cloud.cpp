// GLOOM_CLOUD: a dark cloud that swells, wobbles, circles and fades over a character's head in
// 60 frames.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"
#include "static/gamemath/gamemath.h"

#include <cmath>

// Throws a cloud outward from a point in a random direction that is never straight down, and
// starts a sound there. The constructor sets the drift and the 60-frame timer; move slows the
// drift and derives radius and size from that timer, while two running angles in work drive the
// wobble and the circling. Draw adds the fade-out and applies the offset that move computed.
int32_t ef_gloom_cloud_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    return ef_spawn(GLOOM_CLOUD, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_gloom_cloud_ct(effect_instance* e, PlayState*, const void*) {
    // Taking three quarters of the signed range limits the angle to about 135 degrees either side
    // of straight up, as y uses the cosine.
    const auto a = static_cast<int16_t>(static_cast<float>(static_cast<int16_t>(random_u32())) * 0.75f);
    const float s = angle_sin_f32(a), c = angle_cos_f32(a);
    e->pos.x += s * 10.0f;
    e->pos.y += c * 10.0f;
    e->velocity.x = s * 0.5f;
    e->velocity.y = c * 0.5f;
    e->offset.z = 20.0f;
    e->scale = {0.0f, 0.0f, 0.1f};
    e->timer = 60;
    sound_source_se_start(0x13F, &e->pos);
}

void ef_gloom_cloud_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // The circling radius shrinks with the timer, from 5 at the start to 0 at the end.
    const float r = effect_lerp_by_frame(e->timer, 0, 60, 0.0f, 5.0f);
    effect_integrate(e, f);
    const float drag = std::pow(0.95f, f / 2.0f);
    e->velocity.x *= drag;
    e->velocity.y *= drag;
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(1024.0f * f));
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(1024.0f * f));
    // Swells over the first ten frames: timer 55 gives 0.00325, and timer 50 reaches the full
    // 0.0065 without a jump.
    const float s = e->timer > 50 ? static_cast<float>(60 - e->timer) * 0.00065f : 0.0065f;
    // Cosine against sine keeps width and height a quarter turn apart, each swinging 20 percent
    // about s.
    e->scale.x = (angle_cos_f32(e->work[0]) * 0.2f + 1.0f) * s;
    e->scale.y = (angle_sin_f32(e->work[0]) * 0.2f + 1.0f) * s;
    e->offset.x = angle_cos_f32(e->work[1]) * r;
    e->offset.y = angle_sin_f32(e->work[1]) * r;
}

void ef_gloom_cloud_draw(effect_instance* e, PlayState* play) {
    const float alpha = effect_lerp_by_frame(e->timer, 0, 8, 0.0f, 220.0f);
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(40, 30, 40, mark_byte(alpha)));
    effect_env_colour(list, effect_rgba(100, 100, 255, 255));
    effect_call(list, &effect_mark_models.gloom_cloud);
}
