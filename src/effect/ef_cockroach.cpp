// COCKROACH: flies up off the floor, swaying and rolling as it grows in, then thins out and fades
// over its 190 frames.
#include <cmath>

#include "effect/ef_draw.h"
#include "effect/ef_flying.h"
#include "effect/ef_flying_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/texanim.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Lifts an animated picture off the floor and lets it sway until it thins to nothing. The move
// step divides the lifetime by time_left: growth above 160, dying sway below 80, thinning below
// 60. One phase angle in work[1] gives both the sideways offset and the roll, whose amplitudes sit
// in offset.y and offset.z, and the draw combines the results.
const uint8_t kCockroachFrameOfStep[8] = {0, 0, 1, 1, 2, 2, 3, 3};
const void* const kCockroachFrames[4] = {&ef_goki01_0, &ef_goki01_1, &ef_goki01_2, &ef_goki01_3};
// The 8 matches the length of the step table, which holds each of the four images for two steps.
const TexAnimTextures kCockroachImages = {8, kCockroachFrames, kCockroachFrameOfStep};
const TexAnimEntry kCockroachAnimation[] = {{-1, 5, &kCockroachImages}};
} // namespace

int32_t ef_cockroach_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(COCKROACH, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_cockroach_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 190;
    e->scale = e->velocity = e->accel = {};
    e->velocity.y = 2.25f;
    e->accel.y = 0.075f;
    e->offset.y = 2.0f;    // sway amplitude
    e->offset.z = 2000.0f; // roll amplitude
    e->work[0] = 0;
}

void ef_cockroach_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    const float t = e->time_left;
    if (t > 160.0f) {
        const float s = lerp_by_time(t, 160.0f, 190.0f, 0.005f, 0.0f);
        e->scale = {s, s, s};
    }
    if (t < 60.0f) {
        // Width goes to 0 while height doubles: at 30 left they are 0.0025 and 0.0075. Both start
        // from the full 0.005, so the change begins without a jump.
        e->scale.x = lerp_by_time(t, 0.0f, 60.0f, 0.0f, 0.005f);
        e->scale.y = lerp_by_time(t, 0.0f, 60.0f, 0.01f, 0.005f);
    }
    if (t < 80.0f) {
        const float fraction = 1.0f - std::sqrt(0.94f);
        math_decay_f32(&e->offset.y, fraction, 0.5f);
        math_decay_f32(&e->offset.z, fraction, 50.0f);
    }
    effect_integrate(e, f);
    e->velocity.y *= std::pow(std::sqrt(0.65f), f);
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(1000.0f * f));
    // offset.x is added only when drawing, so the sway doesn't build up in pos.
    e->offset.x = angle_sin_f32(e->work[1]) * e->offset.y;
    // Cosine against sine: the roll is greatest, at first 2000 or about 11 degrees, as the body
    // crosses the middle, and zero at the ends of the swing.
    e->work[0] = static_cast<int16_t>(static_cast<int32_t>(-angle_cos_f32(e->work[1]) * e->offset.z));
}

void ef_cockroach_draw(effect_instance* e, PlayState* play) {
    // Ends at 100 rather than 0; the width reaching 0 is what finally hides the picture.
    const auto alpha =
        static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(e->time_left, 0.0f, 20.0f, 100.0f, 255.0f)));
    const float s = effect_debug_scale();
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x + e->offset.x, e->pos.y, e->pos.z, 0);
    mtxstk_scale(e->scale.x * s, e->scale.y * s, e->scale.z * s, kMtxCompose);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_rotate_z(e->work[0], kMtxCompose);
    effect_load_stack_matrix(play);
    texanim_set_segments(play, kCockroachAnimation);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, alpha));
    effect_call(list, &effect_flying_models.cockroach);
}
