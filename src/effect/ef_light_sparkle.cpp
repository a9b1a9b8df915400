// LIGHT_SPARKLE: a sparkle of the appearing light's burst that twinkles every 16 frames while it
// sinks, ending at the twinkle after it has gone below the ground.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_night.h"
#include "effect/ef_night_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <iterator>

int32_t ef_light_sparkle_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                              int16_t param_a, int16_t param_b) {
    return ef_spawn(LIGHT_SPARKLE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_light_sparkle_ct(effect_instance* e, PlayState*, const void*) {
    e->velocity = {};
    e->accel = {};
    e->scale = {};
    e->timer = 500;
    e->velocity.y = -(random_float01() * 0.1f + 0.2f);
    e->work[1] = -1;
    e->work[0] = static_cast<int16_t>(random_float01() * 32.0f);
}

void ef_light_sparkle_move(effect_instance* e, PlayState* play) {
    effect_integrate(e, effect_frame_factor(play));
    const auto u = static_cast<int16_t>(static_cast<int32_t>(e->work[0] + e->time_left) & 15);
    const float s =
        u < 8 ? effect_lerp_by_frame(u, 0, 7, 0.0f, 0.0065f) : effect_lerp_by_frame(u, 8, 15, 0.0065f, 0.0f);
    e->scale = {s, s, s};
    // Once per twinkle: a sparkle under the ground ends.
    if ((u == 0 && e->work[1] != 0) || (e->work[1] >= 0 && e->work[1] > u)) {
        if (e->pos.y < m_collision_bg_ground_height_flat(&e->pos, 0.0f)) {
            e->timer = 0;
            e->time_left = 0.0f;
        }
    }
    e->work[1] = u;
}

// The sparkle model at the current matrix times the scale, in the given alpha.
void night_sparkle_draw(effect_instance* e, PlayState* play, uint8_t alpha) {
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    gfx_setup_translucent(play->state.graph);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, alpha));
    effect_list_segment(list, 8, effect_sparkle_render_mode, std::size(effect_sparkle_render_mode));
    effect_call(list, &effect_mark_models.scheme_sparkle);
}

void ef_light_sparkle_draw(effect_instance* e, PlayState* play) {
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    night_sparkle_draw(e, play, 200);
}
