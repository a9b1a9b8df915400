// STAR: a camera-facing star thrown off a tool's hit that flies, slows, shrinks and fades in 40
// frames.
#include <cmath>

#include "effect/ef_draw.h"
#include "effect/ef_shine.h"
#include "effect/ef_shine_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

// Launches a star and draws it as a billboard. The make hands the address of its own angle
// argument to ef_spawn, and the constructor turns that into a velocity, a random roll in work[0]
// and two sizes kept in offset. The move step integrates and then slows the velocity, while the
// draw step works out size and alpha from time_left alone.
int32_t ef_star_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                     int16_t param_a, int16_t param_b) {
    return ef_spawn(STAR, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_star_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    int16_t a = *static_cast<const int16_t*>(ct_arg);
    random_float01(); // the first of the three draws turns nothing
    const float r2 = random_float01(), r3 = random_float01();
    int16_t b;
    if (e->param_b != 0) {
        e->offset.x = e->scale.x = 0.012f;
        e->offset.y = 0.006f;
        // With param_b set the heading strays up to 10 degrees either way; otherwise it turns 0 to
        // 20 degrees to one side.
        a = static_cast<int16_t>(a + effect_degrees(10.0f - 20.0f * r2));
        b = effect_degrees(-60.0f - 20.0f * r3);
    } else {
        e->offset.x = 0.01f;
        e->offset.y = 0.004f;
        a = static_cast<int16_t>(a + effect_degrees(20.0f * r2));
        b = effect_degrees(-70.0f + 20.0f * r3);
    }
    const float sb = angle_sin_f32(b);
    // The speed is 6 in total. Because b is negative, sb is too, so the star flies away from
    // heading a: at b = -60 degrees it rises at 3 and moves back at about 5.2.
    e->velocity = {6.0f * sb * angle_sin_f32(a), 6.0f * angle_cos_f32(b), 6.0f * sb * angle_cos_f32(a)};
    // The cast through int32_t lets the upper half wrap into negative angles: 0.75 gives 49152,
    // stored as -16384.
    e->work[0] = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f));
    e->timer = 40;
}

void ef_star_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // Raising the drag to the frame factor keeps the slowdown tied to elapsed time; a factor of 2
    // leaves 0.85 of the speed.
    const float d = std::pow(0.92195445f, f);
    effect_integrate(e, f);
    e->velocity = {e->velocity.x * d, e->velocity.y * d, e->velocity.z * d};
}

void ef_star_draw(effect_instance* e, PlayState* play) {
    const float alpha = lerp_by_time(e->time_left, 0.0f, 10.0f, 0.0f, 255.0f);
    // The size is offset.x at 40 frames left and falls to offset.y at 26.
    const float s = lerp_by_time(e->time_left, 26.0f, 40.0f, e->offset.y, e->offset.x);
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_rotate_z(e->work[0], kMtxCompose);
    mtxstk_scale(s, s, s, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 100, static_cast<uint8_t>(static_cast<int32_t>(alpha))));
    effect_call(list, &effect_shine_models.star);
}
