// HEART_EMITTER: sends small floating hearts up with a looping sound until it is killed.
#include "effect/ef_control.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

// Adds up weighted frame time in work[0] and requests a FLOATING_HEART whenever 800 has built up,
// about every eighth step at a frame factor of 1. The make lowers the caller's own vector by 10
// before spawning.
int32_t ef_heart_emitter_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                              int16_t) {
    position->y -= 10.0f;
    return ef_spawn(HEART_EMITTER, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_heart_emitter_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 52;
    e->work[0] = 0;
}

void ef_heart_emitter_move(effect_instance* e, PlayState* play) {
    ef_renew_timer(e, 102);
    mark_keep_sound(e, 14);
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(effect_frame_factor(play) * 100.0f));
    if (e->work[0] < 800) return;
    // Taking off 800 instead of clearing keeps the overshoot: 750 plus 100 leaves 50 towards the
    // next heart.
    e->work[0] = static_cast<int16_t>(e->work[0] - 800);
    ef_request(FLOATING_HEART, &e->pos, e->priority, 0, play, e->argument, 0, 0);
}
