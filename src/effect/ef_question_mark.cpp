// QUESTION_MARK: a question mark that pops up squashed and stretched above a character's head
// and fades at the end of its 72 frames.
#include "effect/ef_control.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_pop.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"

int32_t ef_question_mark_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                              int16_t, int16_t) {
    const Vec3f at = mark_turned({0.0f, 15.0f, 7.0f}, angle);
    *position = {position->x + at.x, position->y + at.y, position->z + at.z};
    return ef_spawn(QUESTION_MARK, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_question_mark_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 72;
    e->offset = {};
    e->work[0] = 0;
}

void ef_question_mark_move(effect_instance* e, PlayState*) {
    if (e->work[0] != 0) return;
    sound_source_se_start(47, &e->pos);
    e->work[0] = 1;
}

void ef_question_mark_draw(effect_instance* e, PlayState* play) {
    mark_pop_draw(e, play, &effect_mark_models.question);
}
