// HUFF_EMITTER: after its first 24 frames, one HUFF_STEAM and one HUFF_FLASH 8 frames into each
// 44-frame cycle, until it is killed.
#include "effect/ef_control.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

// Fires a pair of requests once per 44-frame cycle, using work[2] as a small state: 0 wants a new
// random variant, 1 is armed, 2 has fired. The angle reaches the ct through a pointer to the
// make's own parameter, so it has to be copied there, into work[0].
int32_t ef_huff_emitter_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                             int16_t, int16_t) {
    return ef_spawn(HUFF_EMITTER, position, nullptr, play, &angle, argument, priority, 0, 0);
}

void ef_huff_emitter_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->work[0] = *static_cast<const int16_t*>(ct_arg);
    e->work[2] = e->work[3] = 0;
    e->timer = 24;
}

void ef_huff_emitter_move(effect_instance* e, PlayState* play) {
    ef_renew_timer(e, 44);
    if (e->state != kEffectRenewed) return;
    const auto c = static_cast<int16_t>(44.0f - e->time_left);
    // Elapsed time falling below the last value seen marks the wrap, for example from 43 back to
    // 0.
    if (c < e->work[3]) e->work[2] = 0; // a new cycle
    e->work[3] = c;
    if (e->work[2] == 0) {
        e->work[2] = 1;
        e->work[1] = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 100.0f) & 1);
    }
    // Testing for 8 or more, not exactly 8, still fires when a step jumps over frame 8; state 2
    // then blocks a second pair in the same cycle.
    if (e->work[2] == 2 || c < 8) return;
    ef_request(HUFF_STEAM, &e->pos, e->priority, e->work[0], play, e->argument, e->work[1], 0);
    e->work[1] = static_cast<int16_t>((e->work[1] + 1) & 1);
    ef_request(HUFF_FLASH, &e->pos, e->priority, e->work[0], play, e->argument, 0, 0);
    e->work[2] = 2;
}
