// CAR_TWINKLE: the yellow star of the car's gleam, growing and shrinking over 24 frames.
#include "effect/ef_draw.h"
#include "effect/ef_shine.h"
#include "effect/ef_shine_assets.h"
#include "effect/ef_util.h"

// Shows a camera-facing star that swells and shrinks once, with its peak scale kept in offset.x;
// the move and draw hand over to two twinkle_star functions, which get the size from time_left and
// the colour from the caller.
int32_t ef_car_twinkle_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    return ef_spawn(CAR_TWINKLE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_car_twinkle_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 24;
    e->offset.x = 0.015f;
}

void ef_car_twinkle_move(effect_instance* e, PlayState*) { twinkle_star_move(e); }

void ef_car_twinkle_draw(effect_instance* e, PlayState* play) { twinkle_star_draw(e, play, 255, 255, 0); }

void twinkle_star_move(effect_instance* e) {
    const float t = e->time_left, p = e->offset.x;
    // Grows from 24 to 12 left and shrinks from there to 0; at 18 left a peak of 0.015 gives
    // 0.0075.
    const float s = t > 12.0f ? lerp_by_time(t, 12.0f, 24.0f, p, 0.0f) : lerp_by_time(t, 0.0f, 12.0f, 0.0f, p);
    e->scale = {s, s, s};
}

void twinkle_star_draw(effect_instance* e, PlayState* play, uint8_t r, uint8_t g, uint8_t b) {
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    // Alpha stays 255, so the star disappears by size alone.
    effect_env_colour(list, effect_rgba(r, g, b, 255));
    effect_call(list, &effect_shine_models.twinkle);
}
