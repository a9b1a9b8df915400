// FURNITURE_FLIGHT: a small furniture model flies on an arc from before the player to its place,
// growing as it goes, and raises a dust billow where it lands.
#include <initializer_list>

#include "effect/ef_draw.h"
#include "effect/ef_flying.h"
#include "effect/ef_flying_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

// Flies a model between two stored points, computing the position afresh from the time left
// instead of integrating a velocity. The constructor keeps the target in offset and the start in
// accel, so neither field has its usual meaning here. Drawing builds a transform on the matrix
// stack, and the loader copies it into the opaque list, so it must run after the last stack change
// and before the model lists.
void effect_load_stack_matrix_opaque(PlayState* play) {
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    if (m != nullptr) gfx_list_append(graph_list(play->state.graph, kListOpaque), 0xDA380003u, gfx_addr32(m), m);
}

int32_t ef_furniture_flight_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                                 int16_t param_a, int16_t param_b) {
    return ef_spawn(FURNITURE_FLIGHT, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_furniture_flight_ct(effect_instance* e, PlayState* play, const void*) {
    e->offset = e->pos;
    // Without a player the model starts at its place.
    Vec3f start = e->pos;
    if (const Actor* player = player_lib_get_actor(play)) {
        const int16_t p = player->shape_angle.y;
        // Starts 10 ahead of the player along the facing direction and 20 above the player's
        // position.
        start = {player->world.pos.x + 10.0f * angle_sin_f32(p), player->world.pos.y + 20.0f,
                 player->world.pos.z + 10.0f * angle_cos_f32(p)};
    }
    e->accel = start;
    e->pos = start;
    e->scale = {};
    e->work[0] = 0;
    e->timer = 36;
}

void ef_furniture_flight_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    const auto c = static_cast<int16_t>(e->time_left);
    const Vec3f& start = e->accel;
    const Vec3f& target = e->offset;
    // The count runs down, so 36 is the start and 8 the target. The z window opens later, at 28,
    // which bends the path seen from above.
    e->pos.x = effect_lerp_by_frame(c, 8, 36, target.x, start.x);
    e->pos.y = effect_lerp_by_frame(c, 8, 36, target.y, start.y);
    e->pos.z = effect_lerp_by_frame(c, 8, 28, target.z, start.z);
    math_ease_f32(&e->scale.x, 0.01f, 0.13397461f, 0.0015f, 0.00005f);
    e->scale.y = e->scale.z = e->scale.x;
    if (c > 10) {
        // A parabola on top of the straight path: 0.10204082 is 20 / 14², so the lift peaks at 20
        // when c is 18 and is 0 at 32. At 11, the last count that uses it, it is still 15.
        const float d = static_cast<float>(c - 18);
        e->pos.y += 20.0f - d * d * 0.10204082f;
        e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int16_t>(2340.0f * f));
    } else if (e->work[1] == 0 && 36.0f - e->time_left >= 34.0f) {
        e->work[1] = 1;
        e->pos.y += 5.0f;
        ef_request(DUST_BILLOW, &e->pos, e->priority, 0, play, e->argument, 0, 3);
    }
}

void ef_furniture_flight_draw(effect_instance* e, PlayState* play) {
    const float s = effect_debug_scale();
    gfx_setup_opaque(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    if (e->param_a == 0) {
        // The sine turns the steadily growing angle into a rock of up to 5120 units, about 28
        // degrees, either way. Other models skip both this and the billboard turn.
        mtxstk_rotate_z(static_cast<int16_t>(static_cast<int32_t>(angle_sin_f32(e->work[0]) * 5120.0f)), kMtxCompose);
        mtxstk_multiply(&play->billboard, kMtxCompose);
    }
    mtxstk_scale(e->scale.x * s, e->scale.y * s, e->scale.z * s, kMtxCompose);
    effect_load_stack_matrix_opaque(play);
    TwoEndArena* list = graph_list(play->state.graph, kListOpaque);
    for (const GfxCommand* model : {furniture_variant_dl_a(e->param_a), furniture_variant_dl_b(e->param_a)})
        if (model != nullptr) gfx_list_append(list, kGfxCallList, gfx_addr32(model), model);
}
