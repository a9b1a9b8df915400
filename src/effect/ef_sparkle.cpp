// SPARKLE: a small sparkle that grows in 10 frames and shrinks over 20; with param_a 0 it sinks.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_night_assets.h"
#include "effect/ef_shine.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

#include <iterator>

// Spawns a sparkle whose size follows the time it has left and whose drift comes from plain
// integration. For param_a 1 and 2 the start is first shifted relative to the given angle. That
// shift is written into the caller's own vector, so a caller that reuses it sees the moved point.
int32_t ef_sparkle_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                        int16_t param_a, int16_t param_b) {
    if (param_a == 1 || param_a == 2) {
        const float s = angle_sin_f32(angle), c = angle_cos_f32(angle);
        // This is the offset (-20, 35, 20) turned about Y; at angle 0 it is added unchanged.
        position->x += 20.0f * s - 20.0f * c;
        position->y += 35.0f;
        position->z += 20.0f * c + 20.0f * s;
    }
    return ef_spawn(SPARKLE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_sparkle_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 30;
    e->scale = e->velocity = e->accel = {};
    if (e->param_a == 0) e->accel.y = -0.025f;
}

void ef_sparkle_move(effect_instance* e, PlayState* play) {
    const float t = e->time_left;
    // Time runs down, so the first branch is the growth. Both branches meet at 0.009 with 20
    // frames left; 25 and 10 frames left each give 0.0045.
    const float s =
        t > 20.0f ? lerp_by_time(t, 20.0f, 30.0f, 0.009f, 0.0f) : lerp_by_time(t, 0.0f, 20.0f, 0.0f, 0.009f);
    e->scale = {s, s, s};
    effect_integrate(e, effect_frame_factor(play));
}

void ef_sparkle_draw(effect_instance* e, PlayState* play) {
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_list_segment(list, 8, effect_sparkle_render_mode, std::size(effect_sparkle_render_mode));
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, 255));
    effect_call(list, &effect_mark_models.scheme_sparkle);
}
