// EXCLAMATION_MARK: an exclamation mark that pops up above a character's head with a sound.
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_pop.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"

// Places the mark 15 up and -3 along z in a frame turned by the angle, then leaves the 72-frame
// pop-up to the shared mark drawing.
int32_t ef_exclamation_mark_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                 int16_t, int16_t) {
    // The shifted point is written back through the pointer, so the caller's own vector moves too.
    const Vec3f at = mark_turned({0.0f, 15.0f, -3.0f}, angle);
    *position = {position->x + at.x, position->y + at.y, position->z + at.z};
    return ef_spawn(EXCLAMATION_MARK, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_exclamation_mark_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 72;
    sound_source_se_start(331, &e->pos);
}

void ef_exclamation_mark_draw(effect_instance* e, PlayState* play) {
    mark_pop_draw(e, play, &effect_mark_models.exclamation);
}
