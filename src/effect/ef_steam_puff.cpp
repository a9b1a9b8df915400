// STEAM_PUFF: a small puff of steam that shoots up thin and tall, settles, cycles three textures
// on a timer shared by all puffs and fades, 30 frames.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

// Animates a steam puff whose shape and alpha come from time_left and whose texture comes from a
// frame number in work[1]. The move step of each puff passes this one timer to
// graph_timer_elapsed, and the puff whose call finds it elapsed advances its own frame number. The
// draw step then binds that frame to segment 8 before calling the model.
float steam_puff_timer;

int32_t ef_steam_puff_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    return ef_spawn(STEAM_PUFF, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_steam_puff_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.0006f, 0.0006f, 0.0006f};
    e->timer = 30;
    // The factor 182.04445 is 65536 / 360, angle units per degree; a draw of 0.5 gives 3640, a
    // tilt of 20 degrees.
    e->work[0] = static_cast<int16_t>(random_float_centered() * 40.0f * 182.04445f);
    e->work[1] = 0;
}

void ef_steam_puff_move(effect_instance* e, PlayState* play) {
    const float l = e->time_left;
    // time_left counts down, so each lerp runs from its last value to its first. The puff reaches
    // 0.003 by 0.009 at 24 frames left, three times as tall as wide, then evens out to 0.0045 both
    // ways at 0.
    if (l < 24.0f) {
        e->scale.x = lerp_by_time(l, 0.0f, 24.0f, 0.0045f, 0.003f);
        e->scale.y = lerp_by_time(l, 0.0f, 24.0f, 0.0045f, 0.009f);
    } else {
        e->scale.x = lerp_by_time(l, 24.0f, 30.0f, 0.003f, 0.0006f);
        e->scale.y = lerp_by_time(l, 24.0f, 30.0f, 0.009f, 0.0006f);
    }
    if (graph_timer_elapsed(&play->state, &steam_puff_timer, 4.0f) != 0)
        e->work[1] = static_cast<int16_t>(e->work[1] < 2 ? e->work[1] + 1 : 0);
}

void ef_steam_puff_draw(effect_instance* e, PlayState* play) {
    // Alpha peaks at 100 and starts to fall at 16 frames left; at 8 it is 50.
    const auto alpha =
        static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(e->time_left, 0.0f, 16.0f, 0.0f, 100.0f)));
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_rotate_z(e->work[0], kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, effect_steam_puff_frames[e->work[1]]);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, alpha));
    effect_call(list, &effect_ground_models.steam_puff);
}
