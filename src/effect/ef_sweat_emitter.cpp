// SWEAT_EMITTER: throws a sweat drop every second step until it is killed.
#include "effect/ef_control.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_util.h"

// Spawns an emitter with an offset 15 units up and keeps it alive by renewing its timer in each
// move.
int32_t ef_sweat_emitter_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                              int16_t) {
    const Vec3f offset{0.0f, 15.0f, 0.0f};
    return ef_spawn(SWEAT_EMITTER, position, &offset, play, nullptr, argument, priority, 0, 0);
}

void ef_sweat_emitter_ct(effect_instance* e, PlayState*, const void*) { e->timer = 26; }

void ef_sweat_emitter_move(effect_instance* e, PlayState* play) {
    ef_renew_timer(e, 52);
    // The timer's low bit is the rhythm: drops are requested on odd values such as 25 and 23,
    // after the renewal.
    if ((e->timer & 1) != 0) ef_request(SWEAT_DROP, &e->pos, e->priority, 0, play, e->argument, 0, 0);
}
