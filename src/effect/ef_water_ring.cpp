// WATER_RING: a ring that spreads on a water surface, drifts and fades.
#include "effect/ef_assets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/m_lib.h"

#include <cmath>

// Grows a ring towards a target size while it drifts along a heading and loses opacity. make
// passes the heading by pointer and the constructor copies it to work[2]. velocity is not a speed
// here: x is the target scale, y the drift per frame unit and z the growth rate. work[1] and
// work[3] keep the full life and the starting opacity, from which move works out the current
// opacity in work[0] for draw.
int32_t ef_water_ring_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    return ef_spawn(WATER_RING, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_water_ring_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->work[2] = *static_cast<const int16_t*>(ct_arg);
    float target;
    switch (e->param_a) {
    case 0: target = 0.036f; break;
    case 1: target = 0.032f; break;
    case 2: target = 0.024f; break;
    case 3: target = 0.02f; break;
    case 4: target = 0.014f; break;
    // A param_b of 50 gives 0.05, which also earns the stronger opacity below.
    default: target = 0.02f + static_cast<float>(e->param_b) / 100.0f * 0.06f; break;
    }
    e->velocity.x = target;
    e->work[0] = e->work[3] = target > 0.03f ? 200 : 150;
    float start;
    if (e->param_a == 4 || e->param_a == 6) {
        e->timer = e->work[1] = 52;
        start = e->param_a == 4 ? 0.003f : 0.001f;
        e->velocity.y = e->param_a == 4 ? 0.35f : 0.05f;
        // The rate is 1 / 52 here and 1 / 32 below, matching each life, so change them together.
        e->velocity.z = 0.01923077f;
    } else {
        e->timer = e->work[1] = 32;
        start = 0.001f;
        e->velocity.y = 0.125f;
        e->velocity.z = 0.03125f;
    }
    e->scale = {start, start, start};
}

void ef_water_ring_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // The root splits the rate over two steps: for 1 / 32 each takes 0.01575, and 0.98425 squared
    // is 0.96875.
    math_ease_f32_simple(&e->scale.x, e->velocity.x, 1.0f - std::sqrt(1.0f - e->velocity.z), 0.005f);
    e->scale.y = e->scale.z = e->scale.x;
    // Halfway through a life of 32, 150 has dropped to 75.
    e->work[0] = static_cast<int16_t>(effect_lerp_by_frame(e->timer, 0, e->work[1], 0.0f, e->work[3]));
    e->pos.x += angle_sin_f32(e->work[2]) * e->velocity.y * f;
    e->pos.z += angle_cos_f32(e->work[2]) * e->velocity.y * f;
}

void ef_water_ring_draw(effect_instance* e, PlayState* play) {
    effect_push_scaled_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, static_cast<uint8_t>(e->work[0])));
    effect_call(list, &effect_models.water_ring);
}
