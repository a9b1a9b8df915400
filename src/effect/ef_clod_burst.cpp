// CLOD_BURST: two volleys of three dirt clods where the field item layer plants or removes an
// item; param_a the ground kind. Draws nothing.
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"

int32_t ef_clod_burst_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    return ef_spawn(CLOD_BURST, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_clod_burst_ct(effect_instance* e, PlayState*, const void*) { e->timer = 16; }

void ef_clod_burst_move(effect_instance* e, PlayState* play) {
    if ((e->timer & 7) != 0) return;
    effect_clod_volley(e, play, (e->timer & 15) == 0 ? 0 : 1, 7);
}
