// SAND_SPLASH: a four-frame sand spray thrown up at a foot, four variants by param_a.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <algorithm>

int32_t ef_sand_splash_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    // Shifts the caller's own vector, so the caller sees the moved position after the call.
    position->y -= 3.0f;
    position->z += 5.0f;
    // The angle goes by address and lives only until this function returns, so the constructor
    // copies the value out instead of keeping the pointer.
    return ef_spawn(SAND_SPLASH, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_sand_splash_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    const float s = angle_sin_f32(a), c = angle_cos_f32(a);
    // Here offset holds sizes, not a position: x is the starting scale and y the final one. Cases
    // 1 to 3 throw the sand along the angle, where angle 0 points to +z; the default goes straight
    // up and ignores it.
    switch (e->param_a) {
    case 1:
        e->velocity = {s, 0.5f, c};
        e->accel = {0.0f, -0.075f, 0.0f};
        e->offset.x = 0.008f, e->offset.y = 0.013f;
        break;
    case 2:
        e->velocity = {s, 0.5f, c};
        e->accel = {};
        e->offset.x = 0.005f, e->offset.y = 0.01f;
        break;
    case 3:
        e->velocity = {0.25f * s, 0.0f, c};
        e->accel = {0.0f, -0.05f, 0.0f};
        e->offset.x = 0.006f, e->offset.y = 0.012f;
        break;
    default:
        e->velocity = {0.0f, 0.5f, 0.0f};
        e->accel = {0.0f, -0.01f, 0.0f};
        e->offset.x = 0.005f, e->offset.y = 0.01f;
        break;
    }
    e->scale = {e->offset.x, e->offset.x, e->offset.x};
    e->timer = 16;
}

void ef_sand_splash_move(effect_instance* e, PlayState* play) {
    effect_integrate(e, effect_frame_factor(play));
    // time_left runs from 16 down to 0, so the final size comes first: variant 1 at 8 frames left
    // is halfway, 0.0105.
    const float s = lerp_by_time(e->time_left, 0.0f, 16.0f, e->offset.y, e->offset.x);
    e->scale = {s, s, s};
}

void ef_sand_splash_draw(effect_instance* e, PlayState* play) {
    // Each texture shows for two frames: 9 frames left gives 3.5, so index 3. The clamp keeps the
    // index at 7 when time_left reaches 0, which would otherwise give 8.
    const auto k = static_cast<int16_t>(std::clamp((16.0f - e->time_left) / 2.0f, 0.0f, 7.0f));
    const float f = effect_size_factor();
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_rotate_x(-0x2000, kMtxCompose);
    // The size factor is applied only here, so e->scale stays free of it.
    mtxstk_scale(e->scale.x * f, e->scale.y * f, e->scale.z * f, kMtxCompose);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x82, effect_rgba(20, 20, 20, 255));
    effect_env_colour(list, effect_rgba(205, 180, 140, 255));
    effect_load_stack_matrix(play);
    effect_segment(list, 8, effect_sand_splash_frames[k]);
    effect_call(list, &effect_ground_models.sand_splash);
}
