// JOY_SPARK: a spinning coloured spark, unseen for 40 frames, that then grows, floats up and
// fades.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Primitive RGB, then environment RGBA of the two colourings.
constexpr uint8_t kSparkColours[2][7] = {{255, 255, 255, 255, 0, 255, 255}, {255, 255, 0, 255, 0, 0, 255}};
} // namespace

// Passes param_a on for the ct, which reads it as the number of steps the spark is already
// advanced; JOY_SPARKS passes 0.
int32_t ef_joy_spark_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(JOY_SPARK, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_joy_spark_ct(effect_instance* e, PlayState*, const void*) {
    const float r = random_float01();
    e->timer = 92;
    effect_random_direction(&e->velocity, 0.4f, 180.0f, 0.0f);
    e->work[1] = 0;
    e->accel = {0.0f, 0.01f, 0.0f};
    e->scale = {};
    e->work[0] = static_cast<int16_t>(static_cast<int32_t>(r * 10.0f) & 1);
    // The spin direction follows the sideways drift, so the random velocity must be set before
    // this line.
    e->work[2] = e->velocity.x > 0.0f ? 1267 : -1267;
    // A spark made part-way along its path.
    for (int16_t n = 0; n < e->param_a; n++) {
        e->timer = static_cast<int16_t>(e->timer - 2);
        effect_integrate(e, 1.0f);
    }
}

void ef_joy_spark_move(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 92.0f), f = effect_frame_factor(play);
    // Lift and size grow together between ages 40 and 58: at 49 the acceleration is 0.005 and the
    // scale 0.0025. This replaces the ct's acceleration from the first move on.
    e->accel.y = t >= 58.0f ? 0.01f : lerp_by_time(t, 40.0f, 58.0f, 0.0f, 0.01f);
    effect_integrate(e, f);
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(e->work[2] * f));
    const float s = lerp_by_time(t, 40.0f, 58.0f, 0.0f, 0.005f);
    e->scale = {s, s, s};
}

void ef_joy_spark_draw(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 92.0f);
    // Opaque until age 66, then fading to 0 at 92; age 79 gives about 127.
    const uint8_t alpha = t >= 66.0f ? mark_byte(lerp_by_time(t, 66.0f, 92.0f, 255.0f, 0.0f)) : 255;
    mark_translucent_billboard(play, e->pos);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    // The rotation follows the billboard, so the spark spins in the plane facing the camera.
    mtxstk_rotate_z(e->work[1], kMtxCompose);
    effect_load_stack_matrix(play);
    const uint8_t* c = kSparkColours[e->work[0] & 1];
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(c[0], c[1], c[2], alpha));
    effect_env_colour(list, effect_rgba(c[3], c[4], c[5], c[6]));
    effect_call(list, &effect_mark_models.joy_spark);
}
