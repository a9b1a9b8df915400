// WOOD_CHIPS: a chip thrown behind the chopper that tumbles, bounces on the ground losing speed
// and steps back off a step it flies into.
#include <cmath>

#include "effect/ef_draw.h"
#include "effect/ef_flying.h"
#include "effect/ef_flying_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
float chip_ground(const Vec3f* p) { return m_collision_bg_ground_height(nullptr, p, 0.0f); }
} // namespace

int32_t ef_wood_chips_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    return ef_spawn(WOOD_CHIPS, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_wood_chips_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    // The random part is cut to a whole number before doubling, so lifetimes are even: 0.37 gives
    // 60 + 2 * 3 = 66.
    e->timer = static_cast<int16_t>(60 + 2 * static_cast<int32_t>(random_float01() * 10.0f));
    const float s = 0.004f + 0.002f * random_float_centered();
    e->scale = {s, s, s};
    e->pos.x += 10.0f * random_float_centered();
    e->pos.y += 10.0f * random_float_centered();
    e->pos.z += 10.0f * random_float_centered();
    // The offset is not a position here: x keeps the height before a step, y the latest ground
    // height and z the ground height before that. The move uses them to tell a landing from a
    // step.
    e->offset.x = e->pos.y;
    e->offset.y = chip_ground(&e->pos) + 3.0f;
    // Half a turn from the given angle plus a random spread to one side only, up to about 80
    // degrees.
    const auto d = static_cast<int16_t>(a + 0x8000 + static_cast<int32_t>(random_float01() * 14562.0f));
    const float l = random_float01() * 1.75f + 0.5f;
    const float up = random_float01() * 4.0f + 1.5f;
    e->velocity = {l * angle_sin_f32(d), up, l * angle_cos_f32(d)};
    e->accel = {0.0f, -0.25f, 0.0f};
    e->work[0] = effect_random_angle();
    e->work[2] = effect_random_angle();
    // work[1] and work[3] are the turning speeds for the angles in work[0] and work[2]; the mask
    // keeps them from 0 to just under an eighth of a turn.
    e->work[1] = static_cast<int16_t>(effect_random_angle() & 0x1FFF);
    e->work[3] = static_cast<int16_t>(effect_random_angle() & 0x1FFF);
}

void ef_wood_chips_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    e->offset.x = e->pos.y;    // the height before the step
    e->offset.z = e->offset.y; // the ground before the step
    // Taken before the integration, so the new height is compared with the ground under the old
    // position.
    const float g = chip_ground(&e->pos);
    e->offset.y = g;
    effect_integrate(e, f);
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(e->work[1] * f));
    e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(e->work[3] * f));
    if (!(g > e->pos.y)) return;
    // A landing: the chip was at or above this ground before the step and is falling.
    if (g <= e->offset.x && e->velocity.y < 0.0f) {
        // The power makes the loss independent of the step size: two half steps multiply to the
        // same 0.6 as one whole step. At f = 1 a fall of -2 becomes a rise of 1.2.
        const float k = std::pow(0.6f, f);
        e->velocity.x *= k;
        e->velocity.z *= k;
        e->velocity.y = -k * e->velocity.y;
        e->work[1] = static_cast<int16_t>(e->work[1] >> 1);
        e->work[3] = static_cast<int16_t>(e->work[3] >> 1);
        e->pos.y = g;
    }
    // After a bounce pos.y equals g and this is false. It holds when the ground has risen above
    // the chip while the chip is still at or above the earlier ground, which means a step in its
    // way.
    if (g > e->pos.y && e->pos.y >= e->offset.z) {
        e->pos.x -= e->velocity.x;
        e->pos.y -= e->velocity.y;
        e->pos.z -= e->velocity.z;
        e->velocity.x *= -0.6f;
        e->velocity.z *= -0.6f;
    }
}

void ef_wood_chips_draw(effect_instance* e, PlayState* play) {
    // Fades over the last 16 frames: with 8 left alpha is 127.
    const auto alpha =
        static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(e->time_left, 0.0f, 16.0f, 0.0f, 255.0f)));
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_rotate_x(e->work[0], kMtxCompose);
    mtxstk_rotate_z(e->work[2], kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 200, alpha));
    effect_call(list, &effect_flying_models.wood_chip);
}
