// SHOOTING_STAR: a streak across the sky with a scrolling texture, 320 frames, that starts a
// sparkle along its path at frame 76.
#include "effect/ef_draw.h"
#include "effect/ef_night.h"
#include "effect/ef_night_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

// Spawns the streak, advances its angle and draws it as a model with a random length. The heading
// travels in the param_b slot of ef_spawn, where the move and draw steps read it back, and the
// caller's own last parameter is dropped. The random work[0] of the constructor sets both the
// drawn length and the param_a of the sparkle; work[1] is a turning angle and work[2] a latch.
int32_t ef_shooting_star_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                              int16_t param_a, int16_t) {
    return ef_spawn(SHOOTING_STAR, position, nullptr, play, nullptr, argument, priority, param_a, angle);
}

void ef_shooting_star_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 320;
    e->work[0] = static_cast<int16_t>(random_float01() * 30.0f + 70.0f);
    e->work[1] = e->work[2] = 0;
}

void ef_shooting_star_move(effect_instance* e, PlayState* play) {
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(effect_frame_factor(play) * 256.0f));
    // work[2] latches the request, because the time test stays true for the rest of the life.
    if (e->work[2] < 1 && 320.0f - e->time_left >= 76.0f + effect_debug_register(3174)) {
        e->work[2] = 1;
        ef_request(STAR_SPARKLE, &e->pos, e->priority, e->param_b, play, e->argument, e->work[0], 0);
    }
}

void ef_shooting_star_draw(effect_instance* e, PlayState* play) {
    const auto t = static_cast<int16_t>(static_cast<int32_t>(320.0f - e->time_left));
    // The scroll offset falls by 6 per frame: 720 at frame 0, 0 at frame 120 and -1200 at frame
    // 320.
    GfxCommand* scroll = gfx_two_tile_scroll(play->state.graph, 0, 0, t * -6 + 720, 8, 256, 1, 0, 0, 8, 32);
    // A full frame list has no room for the scroll: the star is left out this frame.
    if (scroll == nullptr) return;
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    // Turning back, widening x by 3.5% and turning forward again stretches the streak along an
    // axis that circles about Y, without turning the model itself.
    mtxstk_rotate_y(static_cast<int16_t>(-e->work[1]), kMtxCompose);
    mtxstk_scale(1.035f, 1.0f, 1.0f, kMtxCompose);
    mtxstk_rotate_y(e->work[1], kMtxCompose);
    mtxstk_rotate_y(e->param_b, kMtxCompose);
    mtxstk_scale(0.01f, 0.01f, e->work[0] * 0.0001f, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_list_segment(list, 9, scroll, kGfxTwoTileScrollCommands);
    effect_call(list, &effect_night_models.streak);
}
