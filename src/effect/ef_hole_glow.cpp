// HOLE_GLOW: the glow the field item layer keeps over a hole; it fades in, stays until killed,
// then fades out over its 60-frame ending.
#include "effect/ef_assets.h"
#include "effect/ef_control.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_event.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// Draws a flat glow 4 units above the given point, its alpha taken from the timer and the effect
// state. A non-zero param_a selects both the larger scale in the ct and the second model in the
// draw, so the two choices must stay paired. The move keeps renewing the timer, and while renewed
// the alpha stays at 200.
int32_t ef_hole_glow_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    position->y += 4.0f;
    return ef_spawn(HOLE_GLOW, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_hole_glow_ct(effect_instance* e, PlayState*, const void*) {
    const float s = e->param_a != 0 ? 0.037f : 0.03f;
    e->scale = {s, s, s};
    e->timer = 60;
}

void ef_hole_glow_move(effect_instance* e, PlayState*) { ef_renew_timer(e, 120); }

void ef_hole_glow_draw(effect_instance* e, PlayState* play) {
    // Skips the drawing alone; the move goes on renewing the timer, so the glow is still there
    // afterwards.
    if (event_get_demo_play_no() == -9) return;
    float alpha = 200.0f;
    // The timer counts down, so the fade-in runs from its high end: 60 gives alpha 0, 30 gives 100
    // and 0 gives 200. The ending mirrors this.
    if (e->state == kEffectRunning) alpha = effect_lerp_by_frame(e->timer, 0, 60, 200.0f, 0.0f);
    if (e->state == kEffectEnding) alpha = effect_lerp_by_frame(e->timer, 0, 60, 0.0f, 200.0f);
    // A ground glow: drawn into the shadow list.
    GraphContext* graph = play->state.graph;
    gfx_setup_shadow(graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    // Without a matrix nothing is appended to the list, and the glow misses this frame.
    if (m == nullptr) return;
    TwoEndArena* list = graph_list(graph, kListShadow);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, static_cast<uint8_t>(static_cast<int32_t>(alpha))));
    effect_call(list, &effect_models.hole_glow[e->param_a != 0 ? 1 : 0]);
}
