// TAPE_PIECE: a strip of tape that waits 6 frames, spreads to full width, flies out and flutters
// down with drag, and fades over its last frames.
#include <cmath>

#include "effect/ef_draw.h"
#include "effect/ef_scene_assets.h"
#include "effect/ef_scene_effects.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Sends a strip of tape off at a tilt from its own up axis and reshapes it as time_left falls. The
// constructor turns the launch velocity by param_a and param_b, the same rotations the draw step
// applies to the model, so flight and strip stay aligned. The move step holds still at first, then
// integrates and applies drag. The widths come from a separate function of time alone.
constexpr int16_t kTapeTilt = 3640; // about 20 degrees
} // namespace

// Gives the model's y scale in c and its z scale in b for t frames left. c opens from 0 at 80 to
// 0.01 at 68 and holds until 56; then it narrows to 0.007 while b grows to 0.01, so at 28 they are
// 0.0085 and 0.005.
void effect_tape_widths(float t, float* c, float* b) {
    if (t > 68.0f) {
        *c = lerp_by_time(t, 68.0f, 80.0f, 1.0f, 0.0f) * 0.01f;
        *b = 0.0f;
    } else if (t > 56.0f) {
        *c = 0.01f;
        *b = 0.0f;
    } else {
        *c = lerp_by_time(t, 0.0f, 56.0f, 0.7f, 1.0f) * 0.01f;
        *b = lerp_by_time(t, 0.0f, 56.0f, 1.0f, 0.0f) * 0.01f;
    }
}

int32_t ef_tape_piece_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    return ef_spawn(TAPE_PIECE, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_tape_piece_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t h = *static_cast<const int16_t*>(ct_arg);
    e->timer = 80;
    e->work[0] = kTapeTilt;
    e->work[1] = h;
    const float st = angle_sin_f32(kTapeTilt);
    const Vec3f v{2.0f * st * angle_sin_f32(h), 2.0f * angle_cos_f32(kTapeTilt), 2.0f * st * angle_cos_f32(h)};
    // The matrix stack serves as a calculator here; the push and pop leave the caller's matrix as
    // it was.
    mtxstk_push();
    mtxstk_rotate_y(e->param_a, 0);
    mtxstk_rotate_x(e->param_b, kMtxCompose);
    mtxstk_transform_point(&v, &e->velocity);
    mtxstk_pop();
    e->accel = {0.0f, -0.025f, 0.0f};
}

void ef_tape_piece_move(effect_instance* e, PlayState* play) {
    // Flight starts below 74 frames left, while the strip is only about half open.
    if (e->time_left >= 74.0f) return;
    const float f = effect_frame_factor(play);
    // The root makes a frame factor of 2 leave exactly 0.9 of the velocity.
    const float d = std::pow(std::sqrt(0.9f), f);
    effect_integrate(e, f);
    e->velocity.x *= d;
    e->velocity.y *= d;
    e->velocity.z *= d;
}

void ef_tape_piece_draw(effect_instance* e, PlayState* play) {
    const float t = e->time_left;
    float c = 0.0f, b = 0.0f;
    effect_tape_widths(t, &c, &b);
    const int32_t alpha = t > 14.0f ? 255 : static_cast<int32_t>(lerp_by_time(t, 0.0f, 28.0f, 0.0f, 255.0f));
    // The debug register scales the whole strip by hundredths: 0 leaves it unchanged and 10 gives
    // 1.1.
    const float k = 1.0f + static_cast<float>(effect_debug_register(3195)) * 0.01f;
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_rotate_y(e->param_a, kMtxCompose);
    mtxstk_rotate_x(e->param_b, kMtxCompose);
    mtxstk_rotate_zyx(e->work[0], e->work[1], 0, kMtxCompose);
    mtxstk_scale(k * 0.01f, k * c, k * b, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(155, 155, 0, static_cast<uint8_t>(alpha)));
    effect_call(list, &effect_scene_models.tape);
}
