// SHIVER: two-frame shiver lines with a looping sound, until killed.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

int32_t ef_shiver_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                       int16_t) {
    const Vec3f offset{0.0f, -10.0f, 0.0f};
    return ef_spawn(SHIVER, position, &offset, play, nullptr, argument, priority, 0, 0);
}

void ef_shiver_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.01f, 0.01f, 0.01f};
    e->timer = 8;
}

// Renewing the timer on each move keeps the effect from running out by itself, so something else
// has to end it.
void ef_shiver_move(effect_instance* e, PlayState*) {
    ef_renew_timer(e, 8);
    mark_keep_sound(e, 45);
}

void ef_shiver_draw(effect_instance* e, PlayState* play) {
    // Each picture lasts two timer counts: 8 gives picture 0, 7 and 6 give picture 1, 5 and 4 give
    // picture 0 again. The slight change of size goes with the picture and adds to the trembling.
    const int32_t frame = (e->timer / 2) % 2 != 0 ? 1 : 0;
    e->scale.x = frame == 0 ? 0.015f : 0.016f;
    e->scale.z = frame == 0 ? 0.010f : 0.011f;
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    // Both pictures share one model list, so the segment must point at the chosen picture before
    // the call.
    effect_segment(list, 8, frame == 0 ? &ef_buruburu01_0 : &ef_buruburu01_1);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, 200));
    effect_env_colour(list, effect_rgba(0, 100, 100, 255));
    effect_call(list, &effect_mark_models.shiver);
}
