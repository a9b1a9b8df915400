// LIGHT_CIRCLE: the glow on the ground under the appearing light, drawn into the shadow list;
// steady while it lives, fading out and back over its 195-frame ending.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_night.h"
#include "effect/ef_night_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// Lays a glow on the ground whose alpha the move works out from elapsed frames and effect state,
// and leaves in work[0] for the draw. The ct replaces the given height with the ground height.
// Both fades go through a dark gap in the middle.
int32_t ef_light_circle_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t param_b) {
    return ef_spawn(LIGHT_CIRCLE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_light_circle_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 195;
    e->work[0] = 0;
    e->pos.y = m_collision_bg_ground_height_flat(&e->pos, 0.0f);
}

void ef_light_circle_move(effect_instance* e, PlayState*) {
    ef_renew_timer(e, 195);
    const auto c = static_cast<int16_t>(static_cast<int32_t>(195.0f - e->time_left));
    float alpha = 0.0f;
    switch (e->state) {
    case kEffectRunning:
        // Fades from 170 to 0 by frame 119, stays dark to 149, then rises to the steady 50 by 175;
        // frame 163 gives 25.
        if (c <= 119)
            alpha = effect_lerp_by_frame(c, 0, 119, 170.0f, 0.0f);
        else if (c >= 150)
            alpha = effect_lerp_by_frame(c, 151, 175, 0.0f, 50.0f);
        break;
    case kEffectRenewed: alpha = 50.0f; break;
    default:
        // Starts from the steady 50 so that the kill shows no jump, goes dark over the same
        // frames, then rises to 170 at 195; frame 173 gives 85.
        if (c <= 119)
            alpha = effect_lerp_by_frame(c, 0, 119, 50.0f, 0.0f);
        else if (c >= 150)
            alpha = effect_lerp_by_frame(c, 151, 195, 0.0f, 170.0f);
        break;
    }
    e->work[0] = static_cast<int16_t>(alpha);
}

void ef_light_circle_draw(effect_instance* e, PlayState* play) {
    GraphContext* graph = play->state.graph;
    // The lift of 0.1 keeps the glow from lying in the same plane as the ground.
    mtxstk_translate(e->pos.x, e->pos.y + 0.1f, e->pos.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    gfx_setup_shadow(graph);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    if (m == nullptr) return;
    TwoEndArena* list = graph_list(graph, kListShadow);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    // The alpha in work[0] stays between 0 and 170, so it fits the byte.
    effect_prim_colour(list, 0, effect_rgba(255, 255, 220, static_cast<uint8_t>(e->work[0])));
    effect_env_colour(list, effect_rgba(255, 255, 255, 100));
    effect_call(list, &effect_night_models.circle);
}
