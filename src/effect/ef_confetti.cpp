// CONFETTI: two paper pieces of one colour thrown up from a party popper that flutter down with
// drag and gravity for 86-90 frames. Piece 1 moves in pos and velocity, piece 2 in scale and
// accel; offset is their shared spin axis.
#include <cmath>
#include <initializer_list>

#include "effect/ef_draw.h"
#include "effect/ef_shine.h"
#include "effect/ef_shine_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Indexed by colour, then primitive or environment colour, then red, green, blue.
const uint8_t kConfettiColours[4][2][3] = {{{100, 20, 20}, {155, 30, 30}},
                                           {{20, 100, 20}, {30, 155, 30}},
                                           {{20, 20, 100}, {30, 30, 155}},
                                           {{100, 100, 100}, {155, 155, 155}}};
int16_t random_angle(void) { return static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f)); }

// A piece's start velocity: 7 along a direction up to `spread` degrees off vertical, tipped
// about X by `tilt`, then turned about Y by `heading`.
Vec3f piece_velocity(float spread, int16_t tilt, int16_t heading) {
    // The random direction is built around the vertical first and tipped afterwards, so the spread
    // is a cone around the tilted throw. With no spread, a tilt of 4096 (22.5 degrees) turns (0,
    // 7, 0) into about (0, 6.47, 2.68), and the heading then swings the 2.68 round Y.
    const int16_t d = effect_degrees(random_float01() * spread);
    const int16_t h = random_angle();
    const float sd = angle_sin_f32(d);
    const Vec3f v{7.0f * sd * angle_sin_f32(h), 7.0f * angle_cos_f32(d), 7.0f * sd * angle_cos_f32(h)};
    const float st = angle_sin_f32(tilt), ct = angle_cos_f32(tilt);
    const Vec3f x{v.x, v.y * ct - v.z * st, v.y * st + v.z * ct};
    const float sh = angle_sin_f32(heading), ch = angle_cos_f32(heading);
    return {x.x * ch + x.z * sh, x.y, x.z * ch - x.x * sh};
}

void piece_step(Vec3f* position, Vec3f* velocity, float f, float drag) {
    position->x += velocity->x * f;
    position->y += velocity->y * f;
    position->z += velocity->z * f;
    velocity->x *= drag;
    velocity->z *= drag;
    // Gravity is added before the drag, so the fall speed levels off instead of growing: at factor
    // 1 it approaches about 1.85 units per frame.
    velocity->y = (velocity->y - 0.1f * f) * drag;
}
} // namespace

int32_t ef_confetti_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                         int16_t param_a, int16_t param_b) {
    return ef_spawn(CONFETTI, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_confetti_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    // The constructor argument must point to the int16_t angle that the make function passes by
    // address.
    const int16_t heading = *static_cast<const int16_t*>(ct_arg);
    e->velocity = piece_velocity(35.0f, e->param_b, heading);
    e->scale = e->pos;
    // Both pieces start at the same point but draw their own random throw, the second from a wider
    // cone of 40 degrees, so they drift apart.
    e->accel = piece_velocity(40.0f, e->param_b, heading);
    e->work[0] = random_angle();
    e->work[1] = effect_degrees(15.0f + 15.0f * random_float_centered());
    // Turning the unit z axis by three random angles gives a spin axis of length 1. The push and
    // pop leave the matrix stack as it was.
    Vec3f axis{0.0f, 0.0f, 1.0f};
    mtxstk_push();
    mtxstk_rotate_zyx(random_angle(), random_angle(), random_angle(), 0);
    mtxstk_transform_point(&axis, &e->offset);
    mtxstk_pop();
    e->timer = static_cast<int16_t>(90 - static_cast<int32_t>(random_float01() * 5.0f));
}

void ef_confetti_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // The base is the square root of 0.9, and raising it to the frame factor keeps the drag even
    // across frame rates: two steps at factor 1 slow a piece as much as one at factor 2, to 0.9.
    const float drag = std::pow(0.94868326f, f);
    piece_step(&e->pos, &e->velocity, f, drag);
    piece_step(&e->scale, &e->accel, f, drag);
    // The sway follows the sine of the spin angle, so both pieces are pushed to the same side at a
    // time, each by its own random amount. The angle is advanced only afterwards.
    const float flutter = angle_sin_f32(e->work[0]);
    e->velocity.x += flutter * random_float01() * 0.15f * f;
    e->accel.x += flutter * random_float01() * 0.15f * f;
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(e->work[1] * f));
}

void ef_confetti_draw(effect_instance* e, PlayState* play) {
    // A colour outside 0 to 3 falls back to the last row, the grey and white one.
    const auto& colour = kConfettiColours[e->param_a >= 0 && e->param_a <= 3 ? e->param_a : 3];
    // Opaque until the last 10 frames, then a straight fade: 5 frames left give 127.
    const auto alpha =
        static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(e->time_left, 0.0f, 10.0f, 0.0f, 255.0f)));
    // The debug register adds a percentage to the base size: 0 leaves 0.003 and 100 doubles it.
    const float s = 0.003f * (1.0f + effect_debug_register(3195) / 100.0f);
    gfx_setup_translucent(play->state.graph);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(colour[0][0], colour[0][1], colour[0][2], alpha));
    effect_env_colour(list, effect_rgba(colour[1][0], colour[1][1], colour[1][2], 255));
    for (const Vec3f* at : {&e->pos, &e->scale}) {
        mtxstk_translate(at->x, at->y, at->z, 0);
        mtxstk_rotate_axis(e->work[0], &e->offset, kMtxCompose);
        mtxstk_scale(s, s, s, kMtxCompose);
        effect_load_stack_matrix(play);
        effect_call(list, &effect_shine_models.confetti);
    }
}
