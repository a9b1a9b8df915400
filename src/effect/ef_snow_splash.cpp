// SNOW_SPLASH: a four-frame spray of snow that rises a little and falls.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <algorithm>

// Spawns a short-lived spray, moves it by simple integration and draws it as a flat model with a
// texture chosen by age. The caller's angle and both parameters are dropped, so every spray has
// the same size and launch speed.
int32_t ef_snow_splash_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                            int16_t) {
    return ef_spawn(SNOW_SPLASH, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_snow_splash_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 16;
    e->scale = {0.008f, 0.008f, 0.008f};
    e->pos.y += 0.5f;
    e->velocity = {0.0f, 0.5f, 0.0f};
    // The downward pull takes 0.02 per unit of time from the starting speed of 0.5, which slows
    // the climb.
    e->accel = {0.0f, -0.02f, 0.0f};
}

void ef_snow_splash_move(effect_instance* e, PlayState* play) { effect_integrate(e, effect_frame_factor(play)); }

void ef_snow_splash_draw(effect_instance* e, PlayState* play) {
    // Each texture lasts two frames: 9 frames left gives 3.5, so index 3. The clamp holds the
    // index at 7 when the time reaches 0, where the sum would give 8.
    const auto index = static_cast<int32_t>(std::clamp((16.0f - e->time_left) * 0.5f, 0.0f, 7.0f));
    const float k = effect_size_factor();
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    // The model leans 45 degrees about X instead of being turned to the camera.
    mtxstk_rotate_x(-0x2000, kMtxCompose);
    mtxstk_scale(e->scale.x * k, e->scale.y * k, e->scale.z * k, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, effect_snow_spray_frames[index]);
    effect_prim_colour(list, 0x82, effect_rgba(50, 80, 120, 230));
    effect_env_colour(list, effect_rgba(0, 0, 0, 255));
    effect_call(list, &effect_ground_models.snow_spray);
}
