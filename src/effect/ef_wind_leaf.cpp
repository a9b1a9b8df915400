// WIND_LEAF: a leaf carried by a gust across the view: it drifts sideways and sinks in the
// camera-facing frame, spins once and a quarter, and shrinks away.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/camera.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

int32_t ef_wind_leaf_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(WIND_LEAF, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_wind_leaf_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    const int16_t angle = *static_cast<const int16_t*>(ct_arg);
    e->timer = 60;
    e->work[0] = angle;
    e->work[3] = 0;
    e->accel.x = e->accel.z = 0.0f;
    e->scale = {0.0048f, 0.0048f, 0.0048f};
    // Adding 0x4000 turns a range test around zero into one unsigned compare: a difference from
    // -0x4000 to 0x4000 lands in 0 to 0x8000 and gives false. A difference of 0 gives 0x4000, so
    // the leaf starts at +40.
    const bool side = static_cast<uint16_t>(angle - camera_direction_y(play) + 0x4000) > 0x8000;
    e->work[1] = side ? 0 : 1;
    e->offset = {side ? -40.0f : 40.0f, 14.0f, 15.0f};
}

namespace {
// The sideways push is opposite in sign to the starting offset, so a leaf that starts at +40 is
// driven towards -x and one from -40 towards +x.
void drift(effect_instance* e, float f) {
    e->velocity.y -= 0.02875f * f;
    e->velocity.x += (e->work[1] == 1 ? -0.095f : 0.095f) * f;
}
} // namespace

void ef_wind_leaf_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // The age in frames picks one of three phases: drift up to 19, a full turn from 20 to 39, then
    // a further quarter turn with drift again.
    const auto b = static_cast<int16_t>(60 - e->timer);
    if (b < 20) {
        drift(e, f);
    } else if (b <= 39) {
        // No drift is added during the full turn, but the velocity gained so far still moves the
        // leaf.
        e->work[3] = effect_degrees(effect_lerp_by_frame(b, 20, 39, 0.0f, 360.0f));
    } else {
        e->work[3] = effect_degrees(effect_lerp_by_frame(b, 40, 59, 360.0f, 450.0f));
        drift(e, f);
    }
    e->velocity.x += e->accel.x * f;
    e->velocity.y += e->accel.y * f;
    e->velocity.z += e->accel.z * f;
    e->offset.x += e->velocity.x * f;
    e->offset.y += e->velocity.y * f;
    e->offset.z += e->velocity.z * f;
}

void ef_wind_leaf_draw(effect_instance* e, PlayState* play) {
    const auto b = static_cast<int16_t>(60 - e->timer);
    if (b < 0) return;
    float size = 0.0048f;
    if (b <= 10) size = effect_lerp_by_frame(b, 0, 10, 0.0f, 0.0048f);
    // The shrink ends with the 60-frame life: at age 56 the size is half, 0.0024.
    if (b > 50) size = effect_lerp_by_frame(b, 52, 60, 0.0048f, 0.0f);
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_translate(e->offset.x + static_cast<float>(effect_debug_register(3192)),
                     e->offset.y + static_cast<float>(effect_debug_register(3193)),
                     e->offset.z + static_cast<float>(effect_debug_register(3194)), kMtxCompose);
    // The angle is negated for leaves that travel towards -x, so the two directions mirror each
    // other.
    mtxstk_rotate_z(static_cast<int16_t>(e->work[1] == 1 ? -e->work[3] : e->work[3]), kMtxCompose);
    mtxstk_scale(size, size, size, kMtxCompose);
    effect_load_stack_matrix(play);
    effect_call(effect_translucent(play), &effect_ground_models.wind_leaf);
}
