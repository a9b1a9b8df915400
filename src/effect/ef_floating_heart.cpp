// FLOATING_HEART: a small pulsing heart that drifts out, then floats up faster and fades.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

// Spawns a heart with a slow random push, then lets an upward acceleration that grows with age
// take over. The move step advances position and pulse phase by the frame factor, and the draw
// step derives size and alpha from age alone.
int32_t ef_floating_heart_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                               int16_t) {
    return ef_spawn(FLOATING_HEART, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_floating_heart_ct(effect_instance* e, PlayState*, const void*) {
    effect_random_direction(&e->velocity, 0.55f, 170.0f, 0.0f);
    e->timer = 120;
    e->scale = {};
    e->accel = {};
    e->work[0] = 0;
}

void ef_floating_heart_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate(e, f);
    // The phase is a 16-bit angle that wraps by itself: at 1920 a frame one pulse takes about 34
    // frames.
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(f * 1920.0f));
    e->accel.y = lerp_by_time(mark_age(e, 120.0f), 20.0f, 120.0f, 0.0f, 0.0425f);
}

void ef_floating_heart_draw(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 120.0f);
    const float m = lerp_by_time(t, 0.0f, 120.0f, 0.0f, 0.01f);
    mark_pulse(e, m, lerp_by_time(t, 0.0f, 30.0f, 1.35f, 0.85f), lerp_by_time(t, 0.0f, 30.0f, 0.05f, 0.55f), e->work[0],
               m);
    // Opaque up to age 60, then fading out: age 90 gives about 127.
    const uint8_t alpha = mark_byte(lerp_by_time(t, 60.0f, 120.0f, 255.0f, 0.0f));
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, alpha));
    effect_call(list, &effect_mark_models.floating_heart);
}
