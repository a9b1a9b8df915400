// COLD_SWEAT: a four-frame sweat model beside a character with a looping sound, until killed.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

int32_t ef_cold_sweat_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                           int16_t) {
    // The 30 units along z stay apart from the position and are handed to the model matrix
    // separately at each draw.
    const Vec3f offset{0.0f, 0.0f, 30.0f};
    return ef_spawn(COLD_SWEAT, position, &offset, play, nullptr, argument, priority, 0, 0);
}

void ef_cold_sweat_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.006f, 0.006f, 0.006f};
    e->work[0] = 0;
    e->timer = 26;
}

void ef_cold_sweat_move(effect_instance* e, PlayState*) {
    // Renewing the timer on each move keeps it from running out, so the effect needs an outside
    // kill to end.
    ef_renew_timer(e, 52);
    e->work[0] = static_cast<int16_t>(e->work[0] + 1);
    mark_keep_sound(e, 41);
}

void ef_cold_sweat_draw(effect_instance* e, PlayState* play) {
    // Each model is held for 4 counts in a cycle of 16: count 9 gives 9 / 4 = 2. The unsigned cast
    // keeps the index from going negative once the counter passes 32767, and 65536 is a multiple
    // of 16, so the wrap causes no jump.
    const int32_t frame = (static_cast<uint16_t>(e->work[0]) / 4) % 4;
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    effect_call(effect_translucent(play), &effect_mark_models.cold_sweat[frame]);
}
