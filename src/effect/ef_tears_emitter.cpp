// TEARS_EMITTER: throws tears to alternate sides of the face with a looping crying sound until
// it is killed.
#include "effect/ef_control.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

// Moves the caller's position 6 units back along the heading, then spawns an emitter there that
// requests TEAR_DROP effects at a steady rate. Each request passes on the stored heading and a
// side taken from a running count.
int32_t ef_tears_emitter_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                              int16_t, int16_t) {
    const Vec3f at = mark_turned({0.0f, 0.0f, -6.0f}, angle);
    *position = {position->x + at.x, position->y + at.y, position->z + at.z};
    return ef_spawn(TEARS_EMITTER, position, nullptr, play, &angle, argument, priority, 0, 0);
}

void ef_tears_emitter_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->work[0] = *static_cast<const int16_t*>(ct_arg);
    e->work[1] = e->work[2] = 0;
    e->timer = 32;
}

void ef_tears_emitter_move(effect_instance* e, PlayState* play) {
    ef_renew_timer(e, 18);
    // The count gains 100 per unit of frame factor and a tear costs 200: a factor of 1 gives a
    // tear every second move, 2 one per move. Subtracting 200 keeps the remainder, so uneven
    // frames do not lose time.
    e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(effect_frame_factor(play) * 100.0f));
    if (e->work[2] > 199 && effect_service() != nullptr) {
        e->work[2] = static_cast<int16_t>(e->work[2] - 200);
        // The low bit of the count gives sides 0, 1, 0, 1.
        ef_request(TEAR_DROP, &e->pos, e->priority, e->work[0], play, e->argument, static_cast<int16_t>(e->work[1] & 1),
                   0);
        e->work[1] = static_cast<int16_t>(e->work[1] + 1);
    }
    mark_keep_sound(e, 46);
}
