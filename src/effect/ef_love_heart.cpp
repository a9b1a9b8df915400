// LOVE_HEART: one big heart that rises above a character's head, pulses and fades.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"

int32_t ef_love_heart_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t, int16_t) {
    // Writes through the pointer, so the caller's own vector is left 16 units higher after the
    // call.
    position->y += 16.0f;
    return ef_spawn(LOVE_HEART, position, nullptr, play, &angle, argument, priority, 0, 0);
}

void ef_love_heart_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->work[0] = *static_cast<const int16_t*>(ct_arg);
    // The 112 is repeated in the mark_age calls of move and draw, so a new lifetime must be
    // changed in all three.
    e->timer = 112;
    e->accel = e->scale = e->offset = {};
    e->work[1] = 0;
    sound_source_se_start(280, &e->pos);
}

void ef_love_heart_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // At a factor of 1 the phase gains 1920 per call, so the 16-bit value wraps round after about
    // 34 calls.
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(f * 1920.0f));
    e->pos.y += lerp_by_time(mark_age(e, 112.0f), 0.0f, 28.0f, 1.0f, 0.1f) * f;
}

void ef_love_heart_draw(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 112.0f);
    const float m = lerp_by_time(t, 0.0f, 30.0f, 0.003f, 0.014f);
    // The two limits sum to 1.05 at both ends, so the swing narrows from 0.0375..1.0125 to
    // 0.4125..0.6375 while its middle stays at 0.525.
    mark_pulse(e, m, lerp_by_time(t, 0.0f, 30.0f, 1.0125f, 0.6375f), lerp_by_time(t, 0.0f, 30.0f, 0.0375f, 0.4125f),
               e->work[1], m);
    const uint8_t alpha = mark_byte(lerp_by_time(t, 96.0f, 112.0f, 255.0f, 0.0f));
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, alpha));
    effect_call(list, &effect_mark_models.love_heart);
}
