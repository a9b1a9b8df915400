// ANGER_MARK: the anger sign beside a character's head for 40 frames.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/camera.h"
#include "game/m_sound.h"

// The angle travels as the address of a local, so it is valid only until ef_spawn() returns; the
// constructor reads it through ct_arg.
int32_t ef_anger_mark_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t, int16_t) {
    return ef_spawn(ANGER_MARK, position, nullptr, play, &angle, argument, priority, 0, 0);
}

void ef_anger_mark_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    const int16_t angle = *static_cast<const int16_t*>(ct_arg);
    e->scale = {0.0075f, 0.0075f, 0.0075f};
    // Narrowing to 16 bits wraps the difference to the short way round: 30000 against a camera
    // direction of -30000 gives 60000, which becomes -5536, so the mark goes to x = +10.
    const auto delta = static_cast<int16_t>(angle - camera_direction_y(play));
    e->offset = {delta <= 0 ? 10.0f : -10.0f, 9.0f, 23.0f};
    e->timer = 40;
    sound_source_se_start(311, &e->pos);
}

void ef_anger_mark_draw(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 40.0f);
    const uint8_t g = mark_byte(lerp_by_time(t, 0.0f, 20.0f, 255.0f, 50.0f));
    // The fade starts when the colour change ends, at 20. It runs to 41, one past the 40-frame
    // life, so alpha has not quite reached 0 when the timer runs out.
    const uint8_t alpha = mark_byte(lerp_by_time(t, 20.0f, 41.0f, 255.0f, 0.0f));
    const uint8_t env = mark_byte(lerp_by_time(t, 0.0f, 20.0f, 255.0f, 100.0f));
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x80, effect_rgba(255, g, 50, alpha));
    effect_env_colour(list, effect_rgba(env, 30, 30, 255));
    effect_call(list, &effect_mark_models.anger);
}
