// MUSIC_NOTE_POP: requests a MUSIC_NOTE shot upward and slowing, and ends at its first step.
#include "effect/ef_mark_types.h"
#include "effect/ef_util.h"

int32_t ef_music_note_pop_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t, int16_t) {
    ef_request(MUSIC_NOTE, position, priority, angle, play, argument, 2, 0);
    return ef_spawn(MUSIC_NOTE_POP, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_music_note_pop_ct(effect_instance* e, PlayState*, const void*) { e->timer = 0; }
