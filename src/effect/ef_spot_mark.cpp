// SPOT_MARK: an orange marker at the spot a player action points at; it stays until the action
// kills it and then fades over 6 frames.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"

// Fades the marker in, holds it at full opacity and fades it out when it is ended. The move step
// picks the alpha from the effect's state and leaves it in work[0] for the draw step, so the draw
// needs no knowledge of the state.
int32_t ef_spot_mark_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                          int16_t) {
    return ef_spawn(SPOT_MARK, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_spot_mark_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 4;
    // Alpha starts at 0, so a draw before the first move shows nothing.
    e->work[0] = 0;
}

void ef_spot_mark_move(effect_instance* e, PlayState*) {
    ef_renew_timer(e, 60);
    float alpha = 255.0f;
    // The fade in takes three of the four starting frames; with 2.5 frames left alpha is 127.
    // States other than running and ending keep the default of 255.
    if (e->state == kEffectRunning) alpha = lerp_by_time(4.0f - e->time_left, 0.0f, 3.0f, 0.0f, 255.0f);
    if (e->state == kEffectEnding) alpha = lerp_by_time(6.0f - e->time_left, 0.0f, 6.0f, 255.0f, 0.0f);
    e->work[0] = static_cast<int16_t>(alpha);
}

void ef_spot_mark_draw(effect_instance* e, PlayState* play) {
    gfx_setup_translucent(play->state.graph);
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 80, 30, static_cast<uint8_t>(e->work[0])));
    effect_call(list, &effect_mark_models.spot);
}
