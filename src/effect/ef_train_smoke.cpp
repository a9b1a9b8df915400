// TRAIN_SMOKE: a puff of smoke from the train engine that rises fast, then steadily, drifts with
// param_a 1 in the direction kept in param_b, grows and fades.
#include "effect/ef_assets.h"
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

// Makes a smoke puff whose heading is stored in param_b for the constructor to read. The
// constructor scatters the start and, for param_a 1, prepares a drift in accel. The move step adds
// rise and drift straight to pos without an integrator, so accel acts as a speed here. Size and
// alpha are worked out in the draw step from elapsed time.
int32_t ef_train_smoke_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t) {
    return ef_spawn(TRAIN_SMOKE, position, nullptr, play, nullptr, argument, priority, param_a, angle);
}

void ef_train_smoke_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {};
    e->timer = 80;
    // Scatters x, and z below, by up to 2.5 units either way so that puffs do not stack exactly.
    e->pos.x += random_float01() * 5.0f - 2.5f;
    e->pos.z += random_float01() * 5.0f - 2.5f;
    if (e->param_a == 1) e->accel = {0.2f * angle_sin_f32(e->param_b), 0.0f, 0.2f * angle_cos_f32(e->param_b)};
}

void ef_train_smoke_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    const float t = 80.0f - e->time_left;
    // The rise slows from 2.2 to 0.5 over 20 frames; at frame 10 it is 1.35, times the frame
    // factor.
    e->pos.y += lerp_by_time(t, 0.0f, 20.0f, 2.2f, 0.5f) * f;
    if (e->param_a == 1) {
        e->pos.x += e->accel.x * f;
        e->pos.z += e->accel.z * f;
    }
}

void ef_train_smoke_draw(effect_instance* e, PlayState* play) {
    const float t = 80.0f - e->time_left;
    // Fading starts at frame 40, just when growth ends; at frame 60 alpha is 102.
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(t, 40.0f, 80.0f, 200.0f, 4.0f)));
    const float s = lerp_by_time(t, 0.0f, 40.0f, 0.003f, 0.027f);
    e->scale = {s, s, s};
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, &ef_kisha_kemuri01_0);
    effect_segment(list, 9, &ef_kisha_kemuri01_1);
    effect_prim_colour(list, 0x80, effect_rgba(30, 30, 30, alpha));
    effect_call(list, &effect_ground_models.smoke);
}
