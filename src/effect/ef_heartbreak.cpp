// HEARTBREAK: a pulsing heart above a character's head that breaks and fades.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"
#include "static/gamemath/matrix.h"

// Places a heart in front of and above the given point, then drives it from its age out of 128
// frames. The make turns the offset by the character's angle and writes the result back into the
// caller's vector. The move advances the pulse phase in work[0] and the early rise, and the draw
// derives size, squash, alpha and model from the age.
int32_t ef_heartbreak_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t, int16_t) {
    const Vec3f at = mark_turned({0.0f, 10.0f, 7.0f}, angle);
    *position = {position->x + at.x, position->y + at.y, position->z + at.z};
    return ef_spawn(HEARTBREAK, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_heartbreak_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 128;
    e->scale = e->offset = {};
    e->work[0] = 0;
    sound_source_se_start(317, &e->pos);
}

void ef_heartbreak_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(f * 5632.0f));
    // Weighting by the frame factor makes the rise about 12.8 units over the first 8 frames at
    // whatever step rate.
    if (mark_age(e, 128.0f) < 8.0f) e->pos.y += f * 1.6f;
}

void ef_heartbreak_draw(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 128.0f);
    mark_pulse(e, lerp_by_time(t, 0.0f, 6.0f, 0.0f, 0.0075f), lerp_by_time(t, 0.0f, 42.0f, 1.4f, 1.0f),
               lerp_by_time(t, 0.0f, 42.0f, 0.6f, 1.0f), e->work[0], 0.0075f);
    const uint8_t alpha = mark_byte(lerp_by_time(t, 108.0f, 128.0f, 255.0f, 0.0f));
    // The middle model shows for a single frame of age, from 68 up to 69, between the whole and
    // the last one.
    const int32_t model = t < 68.0f ? 0 : (t < 69.0f ? 1 : 2);
    mark_translucent_billboard(play, e->pos);
    mtxstk_translate(e->offset.x, e->offset.y, e->offset.z, kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 200, 255, alpha));
    effect_call(list, &effect_mark_models.heartbreak[model]);
}
