// FLOOR_RUNNER: a small toy that runs straight across a house room at 2 a step, squashes and slows
// once near a wall and ends when it leaves the room; one started facing a near wall is refused.
#include <cmath>

#include <initializer_list>

#include "effect/ef_draw.h"
#include "effect/ef_flying.h"
#include "effect/ef_flying_assets.h"
#include "effect/ef_util.h"
#include "game/common_block.h"
#include "game/gfx_setup.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Sends a toy along its heading inside a room rectangle picked by scene. The constructor stores
// the rectangle in the instance, and each move step reads it back to end, squash or slow the
// runner. Scale.z carries the squash from move to draw, while scale.x holds a wall coordinate and
// must not be used as a size.
constexpr uint16_t kRunnerSound = 1103;

// The instance keeps its room in offset (min x, max x, min z) and scale.x (max z).
FloorRunnerRoom runner_room(const effect_instance* e) { return {e->offset.x, e->offset.y, e->offset.z, e->scale.x}; }

// Accepts 15 angle units either side of a nonzero axis, so 0x4000 covers 0x3FF1 to 0x400F.
bool runner_near_axis(uint16_t angle, uint16_t axis) {
    return axis == 0 ? angle <= 15 : angle >= axis - 15 && angle <= axis + 15;
}
} // namespace

// A scene not listed gets an all-zero rectangle, which leaves no room to run in.
FloorRunnerRoom floor_runner_room(int32_t scene) {
    switch (scene) {
    case 6:
    case 21:
    case 41:
    case 48: return {40.0f, 280.0f, 40.0f, 440.0f};
    case 20: return {40.0f, 200.0f, 40.0f, 360.0f};
    case 22:
    case 40:
    case 42:
    case 43:
    case 44:
    case 45:
    case 47: return {40.0f, 360.0f, 40.0f, 520.0f};
    default: return {};
    }
}

int32_t ef_floor_runner_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                             int16_t, int16_t param_b) {
    return ef_spawn(FLOOR_RUNNER, position, nullptr, play, nullptr, argument, priority, angle, param_b);
}

void ef_floor_runner_ct(effect_instance* e, PlayState*, const void*) {
    // The speed is set per move call: position steps are not multiplied by the frame factor.
    e->velocity = {2.0f * angle_sin_f32(e->param_a), 0.0f, 2.0f * angle_cos_f32(e->param_a)};
    e->timer = 360;
    const FloorRunnerRoom r = floor_runner_room(static_cast<int32_t>(common_data.save.header.scene));
    e->offset = {r.min_x, r.max_x, r.min_z};
    e->scale.x = r.max_z;
    const auto heading = static_cast<uint16_t>(e->param_a);
    // Heading along an axis, the distance to the wall ahead decides whether it starts.
    bool along = true;
    float wall = 0.0f;
    if (runner_near_axis(heading, 0))
        wall = r.max_z - e->pos.z;
    else if (runner_near_axis(heading, 0x4000))
        wall = r.max_x - e->pos.x;
    else if (runner_near_axis(heading, 0x8000))
        wall = e->pos.z - r.min_z;
    else if (runner_near_axis(heading, 0xC000))
        wall = e->pos.x - r.min_x;
    else
        along = false;
    // A heading off the axes has no single wall ahead, so it skips the distance test and the start
    // sound and keeps its 360 frames.
    if (!along) return;
    // In scene 20, heading 0 from z 345 leaves 360 - 345 = 15 to the wall, so the runner ends
    // before it makes a sound.
    if (wall < 21.0f) {
        e->timer = 0;
        return;
    }
    sound_source_se_start(kRunnerSound, &e->pos);
    e->work[0] = 0;
}

void ef_floor_runner_move(effect_instance* e, PlayState* play) {
    e->pos.x += e->velocity.x;
    e->pos.y += e->velocity.y;
    e->pos.z += e->velocity.z;
    const FloorRunnerRoom r = runner_room(e);
    // Testing the bounds first guarantees that the wall distances below are not negative, and so
    // neither is the squash.
    if (e->pos.x < r.min_x || e->pos.x > r.max_x || e->pos.z < r.min_z || e->pos.z > r.max_z) {
        e->timer = 0;
        e->scale.z = 0.0f;
        return;
    }
    // The value 1000 means no wall is near. Otherwise d is the first distance under 16 in list
    // order, which in a corner need not be the smallest. Walls beside the runner count as well as
    // the one ahead.
    float d = 1000.0f;
    for (float wall : {e->pos.x - r.min_x, e->pos.z - r.min_z, r.max_x - e->pos.x, r.max_z - e->pos.z})
        if (wall < 16.0f) {
            d = wall;
            break;
        }
    if (d >= 20.0f) {
        e->scale.z = 1.0f;
        return;
    }
    // Squashes along the runner's own length: 8 from the wall gives 0.5.
    e->scale.z = d / 16.0f;
    // The flag makes the slowdown happen once. Without it the speed would shrink again on each
    // step near the wall and the runner might never get out of the room. With a frame factor of 1
    // the speed drops from 2 to 1.
    if (e->work[0] == 0) {
        const float k = std::pow(0.5f, effect_frame_factor(play));
        e->velocity.x *= k;
        e->velocity.z *= k;
        e->work[0] = 1;
    }
}

void ef_floor_runner_draw(effect_instance* e, PlayState* play) {
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_rotate_y(e->param_a, kMtxCompose);
    mtxstk_scale(0.01f, 0.01f, 0.01f * e->scale.z, kMtxCompose);
    gfx_setup_opaque(play->state.graph);
    effect_load_stack_matrix_opaque(play);
    effect_call(graph_list(play->state.graph, kListOpaque), &effect_flying_models.floor_runner);
}
