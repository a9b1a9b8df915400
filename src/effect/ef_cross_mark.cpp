// CROSS_MARK: a red cross shown 70 units above a point for 10 frames with a sound.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"

int32_t ef_cross_mark_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                           int16_t) {
    // This writes through the pointer, so the vector passed in stays 70 units higher after the
    // call; a second call with the same vector would start from there.
    position->y += 70.0f;
    return ef_spawn(CROSS_MARK, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_cross_mark_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.015f, 0.015f, 0.015f};
    e->timer = 10;
    // This sound is started by number alone, with no position.
    sound_system_se_start(0x100A);
}

// The cross is turned to the camera by the billboard matrix and keeps one size and colour until
// its timer of 10 runs out.
void ef_cross_mark_draw(effect_instance* e, PlayState* play) {
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 50, 50, 255));
    effect_env_colour(list, effect_rgba(30, 30, 30, 255));
    effect_call(list, &effect_mark_models.cross);
}
