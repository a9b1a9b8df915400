// SLEEP_EMITTER: lets two bubbles rise from a sleeper's nose, then two letters float up, and
// then stays silent until it is killed.
#include "effect/ef_control.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_util.h"

int32_t ef_sleep_emitter_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                              int16_t, int16_t) {
    return ef_spawn(SLEEP_EMITTER, position, nullptr, play, &angle, argument, priority, 0, 0);
}

void ef_sleep_emitter_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->timer = 112;
    e->work[0] = *static_cast<const int16_t*>(ct_arg);
    e->work[1] = e->work[2] = 0;
}

namespace {
// Two requests by progress: the first at `first` frames, the second at `second`.
void emit_pair(effect_instance* e, PlayState* play, int16_t* progress, float c, float first, float second, int16_t type,
               int16_t first_param) {
    if (*progress == 0 && c >= first) {
        ef_request(type, &e->pos, e->priority, e->work[0], play, e->argument, first_param, 0);
        *progress = 1;
    }
    if (*progress != 2 && c >= second) {
        ef_request(type, &e->pos, e->priority, e->work[0], play, e->argument, 1, 0);
        *progress = 2;
    }
}
} // namespace

void ef_sleep_emitter_move(effect_instance* e, PlayState* play) {
    ef_renew_timer(e, 120);
    if (e->state == kEffectRunning)
        emit_pair(e, play, &e->work[1], 112.0f - e->time_left, 16.0f, 44.0f, SLEEP_BUBBLE, 0);
    else if (e->state == kEffectRenewed)
        emit_pair(e, play, &e->work[2], 120.0f - e->time_left, 46.0f, 74.0f, SLEEP_Z, 1);
}
