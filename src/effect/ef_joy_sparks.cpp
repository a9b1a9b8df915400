// JOY_SPARKS: the emitter of JOY_SPARK pieces under a happy character, live until killed.
#include "effect/ef_control.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_util.h"

// Requests a JOY_SPARK for each 400 of weighted frame time, about every fourth step at a factor of
// 1, carrying the remainder over. The make lowers the emitter by 10.
int32_t ef_joy_sparks_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                           int16_t) {
    position->y -= 10.0f;
    return ef_spawn(JOY_SPARKS, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_joy_sparks_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 22;
    e->work[0] = 0;
}

void ef_joy_sparks_move(effect_instance* e, PlayState* play) {
    ef_renew_timer(e, 122);
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(effect_frame_factor(play) * 100.0f));
    if (e->work[0] < 400) return;
    e->work[0] = static_cast<int16_t>(e->work[0] - 400);
    // A separate copy holds the further drop of 5, so the emitter's own position does not creep
    // down with each spark.
    const Vec3f at{e->pos.x, e->pos.y - 5.0f, e->pos.z};
    ef_request(JOY_SPARK, &at, e->priority, 0, play, e->argument, 0, 0);
}
