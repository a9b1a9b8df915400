// SLEEP_BUBBLE: a wobbling bubble that rises from a sleeper's nose.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/geometry.h"

// Starts a bubble in front of the sleeper, integrates its drift and computes its size and opacity
// at draw time. The constructor reads the angle through a pointer that is valid only during the
// spawn, and uses it to turn both the starting offset and the launch direction. The wobble phase
// in work[1] is advanced by the move step and read by the draw step.
int32_t ef_sleep_bubble_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t param_b) {
    return ef_spawn(SLEEP_BUBBLE, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_sleep_bubble_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    e->timer = 80;
    e->work[0] = a;
    // A random starting phase keeps bubbles from wobbling in step.
    e->work[1] = static_cast<int16_t>(random_u32());
    const Vec3f o = mark_turned({0.0f, 7.0f, 13.5f}, a);
    const float jx = random_float_centered() * 3.0f;
    const float jy = random_float_centered() * 3.0f;
    const float jz = random_float_centered() * 3.0f;
    e->pos = {e->pos.x + o.x + jx, e->pos.y + o.y + jy, e->pos.z + o.z + jz};
    effect_random_direction(&e->velocity, 0.15f, 30.0f, 0.0f);
    // The 20 degree tilt about X comes before the turn about Y, so it is applied in the sleeper's
    // own frame.
    vec3_rotate_x_radians(&e->velocity, 0.34906584f);
    vec3_rotate_y_radians(&e->velocity, effect_angle_radians(a));
    e->accel = {0.0f, 0.003425f, 0.0f};
}

void ef_sleep_bubble_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate(e, f);
    // At 2048 per frame the phase wraps after 32 frames, one full wobble.
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(f * 2048.0f));
}

void ef_sleep_bubble_draw(effect_instance* e, PlayState* play) {
    // Sizes by param_a: 0 the first bubble, any other the second, smaller one.
    const float size = e->param_a == 0 ? 0.005f : 0.0015f;
    const float t = mark_age(e, 80.0f);
    float s = lerp_by_time(t, 0.0f, 4.0f, 0.0f, size);
    if (t < 1.0f) {
        e->work[2] = 200;
        s *= 1.2f;
    } else {
        e->work[2] = 255;
    }
    // Sine and cosine put width and height a quarter cycle apart: at phase 0 the width factor is
    // 1.0 and the height factor 1.2.
    e->scale = {(angle_sin_f32(e->work[1]) * 0.2f + 1.0f) * s, (angle_cos_f32(e->work[1]) * 0.2f + 1.0f) * s, s};
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, static_cast<uint8_t>(e->work[2])));
    effect_call(list, &effect_mark_models.sleep_bubble);
}
