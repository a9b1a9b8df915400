// TEAR_DROP: a tear thrown out sideways from the face that falls and shrinks; it flies in its
// offset from the face, turned with the character's angle when drawn.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/geometry.h"
#include "static/gamemath/matrix.h"

namespace {
// Hands the heading and side to the constructor, which keeps them in work. The tear's motion is
// worked out in the character's own frame: the move step integrates into offset and leaves pos at
// the anchor. The draw step turns that offset by the stored heading and adds it to pos, so one set
// of launch numbers suits any facing.
struct TearStart {
    int16_t angle;
    int16_t side;
};
} // namespace

int32_t ef_tear_drop_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t) {
    const Vec3f offset = mark_debug_offset({0.0f, 0.0f, 10.0f});
    const TearStart start{angle, param_a};
    return ef_spawn(TEAR_DROP, position, &offset, play, &start, argument, priority, 0, 0);
}

void ef_tear_drop_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const auto* start = static_cast<const TearStart*>(ct_arg);
    e->timer = 30;
    e->work[0] = start->angle;
    e->work[1] = start->side;
    effect_random_direction(&e->velocity, 1.85f, 40.0f, 40.0f);
    // 0.9599311 radians is 55 degrees; side 0 turns the throw one way and any other value the
    // opposite way.
    vec3_rotate_z_radians(&e->velocity, start->side == 0 ? 0.9599311f : -0.9599311f);
    e->accel = {0.0f, -0.0675f, 0.0f};
    e->scale = {};
}

void ef_tear_drop_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate_into(e, &e->offset, f);
    const float t = mark_age(e, 30.0f);
    // Grows to 0.0027 by age 18, holds until 20 and shrinks to nothing at 30; ages 9 and 25 both
    // give 0.00135.
    const float s =
        t < 20.0f ? lerp_by_time(t, 0.0f, 18.0f, 0.0f, 0.0027f) : lerp_by_time(t, 20.0f, 30.0f, 0.0027f, 0.0f);
    e->scale = {s, s, s};
}

void ef_tear_drop_draw(effect_instance* e, PlayState* play) {
    const Vec3f o = mark_turned(e->offset, e->work[0]);
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    // The offset goes in before the billboard matrix, so it follows the character's heading and
    // not the camera.
    mtxstk_translate(o.x, o.y, o.z, kMtxCompose);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    effect_call(effect_translucent(play), &effect_mark_models.tear);
}
