// WATER_SPRAY: a short animated spray at the foot of a walker, blank for its first 4 frames.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <algorithm>

// Shows a short run of spray pictures at a fixed tilt. make shifts the caller's own position, 3
// down and 5 along z, before spawning. Nothing moves afterwards: draw picks the picture from
// time_left and builds its own matrix, since the tilt has to go in with the scale.
int32_t ef_water_spray_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    position->y -= 3.0f;
    position->z += 5.0f;
    return ef_spawn(WATER_SPRAY, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_water_spray_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.011f, 0.011f, 0.011f};
    e->timer = 12;
    e->work[0] = 12;
}

void ef_water_spray_draw(effect_instance* e, PlayState* play) {
    // Two counts per picture: 7 left gives 2.5, so index 2. At 0 left the sum is 6, which the
    // clamp holds at 5.
    const auto k = std::clamp(static_cast<int32_t>((12.0f - e->time_left) / 2.0f), 0, 5);
    const EffectTexture* texture = effect_water_spray_frames[k];
    // An empty entry is a blank picture, left before any matrix memory is taken.
    if (texture == nullptr) return;
    GraphContext* graph = play->state.graph;
    auto* m = static_cast<Q64Mtx*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), sizeof(Q64Mtx)));
    if (m == nullptr) return;
    const float f = effect_size_factor();
    // 0xEAAB as a signed angle is -5461, a tilt of about -30 degrees.
    fmtx_scale_rotate_translate(m, e->scale.x * f, e->scale.y * f, e->scale.z * f, static_cast<int16_t>(0xEAAB), 0, 0,
                                e->pos.x, e->pos.y, e->pos.z);
    gfx_setup_translucent(graph);
    TwoEndArena* list = effect_translucent(play);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    // Ground kind 0 gives the fainter spray.
    effect_prim_colour(list, 0xFF, effect_rgba(200, 255, 255, e->param_a == 0 ? 155 : 235));
    effect_env_colour(list, effect_rgba(0, 0, 0, 255));
    effect_segment(list, 8, texture);
    effect_call(list, &effect_ground_models.water_spray);
}
