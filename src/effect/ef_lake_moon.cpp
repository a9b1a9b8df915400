// LAKE_MOON: the moon's shimmering reflection on the lake, moving with the evening clock; live
// until killed, then drawn wherever the camera is for its 60-frame ending.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_night.h"
#include "effect/ef_night_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_clock.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "game/texanim.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Places a flat moon on the lake by the clock and makes it shimmer by stretching it along two
// turning axes. The ct finds the lake block and keeps its centre in velocity, which serves as
// storage here and not as a speed; each move recomputes pos from it. The ct, move and draw helpers
// are shared with LAKE_MOON_EVENT, which differs in the model index it passes.
const TexAnimScroll2 kMoonScroll = {{{0, 0, 64, 64}, {1, -1, 32, 32}}};
const TexAnimEntry kMoonAnimation[] = {{-1, 0, &kMoonScroll}};
} // namespace

// Clears the output first, so both failure returns leave a zero vector.
bool night_lake_centre(Vec3f* out, float above) {
    *out = {};
    int32_t column, row;
    if (!field_find_block_of_kind(&column, &row, 0x8000)) return false;
    float x, z;
    if (!field_block_origin(&x, &z, column, row)) return false;
    *out = {x + 320.0f, field_block_base_height(column, row) + above, z + 320.0f};
    return true;
}

// Slides x from +100 at 18:00 to -100 at 21:00, with the seconds term worth one hour's 66.67 per
// 3600. At 19:30 that is 100 - 66.67 - 33.33, or the centre. Hours before 18, those after midnight
// included, give +100.
Vec3f lake_moon_point(const Vec3f& base) {
    const RtcDateTime& now = game_clock().now;
    float x = base.x + 100.0f;
    if (now.hour >= 21)
        x = base.x - 100.0f;
    else if (now.hour >= 18)
        x = base.x + 100.0f - static_cast<float>(now.hour - 18) * 66.666664f -
            static_cast<float>(now.min * 60 + now.sec) * 0.018518519f;
    return {x, base.y, base.z};
}

void lake_moon_ct(effect_instance* e) {
    e->offset = {};
    e->work[2] = 0;
    Vec3f centre;
    if (night_lake_centre(&centre, 19.0f)) {
        e->work[3] = 1;
        e->timer = 20000;
    } else {
        e->work[3] = 0;
        e->timer = 0; // no lake: ends at its first step
    }
    e->velocity = centre;
    // Replaces the position passed to the spawn, so the requester's point has no effect on where
    // the moon appears.
    e->pos = lake_moon_point(centre);
}

void lake_moon_move(effect_instance* e, PlayState* play) {
    // Without a lake the moon is not renewed, so it ends as its ct meant.
    if (e->work[3] == 0) return;
    const float f = effect_frame_factor(play);
    const float p = angle_sin_f32(e->work[2]);
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(f * 150.0f));
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(f * -100.0f));
    // The 16-bit phase comes round after 256 steps at factor 1, swaying the moon up to 1.5 units
    // along a diagonal.
    e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(f * 256.0f));
    ef_renew_timer(e, 20000);
    e->pos = lake_moon_point(e->velocity);
    e->offset = {p * 1.5f, 0.0f, p * -1.5f};
}

void lake_moon_draw(effect_instance* e, PlayState* play, int32_t model) {
    if (!effect_in_camera_block(&e->pos) && e->state != kEffectEnding) return;
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x + e->offset.x, e->pos.y + e->offset.y, e->pos.z + e->offset.z, 0);
    // Turning back, scaling and turning forward again stretches the moon 7.5% along a moving axis
    // without turning its picture. The second trio does the same with work[1], which runs the
    // other way, so the outline keeps changing.
    mtxstk_rotate_y(static_cast<int16_t>(-e->work[0]), kMtxCompose);
    mtxstk_scale(1.075f, 1.0f, 1.0f, kMtxCompose);
    mtxstk_rotate_y(e->work[0], kMtxCompose);
    mtxstk_rotate_y(static_cast<int16_t>(-e->work[1]), kMtxCompose);
    mtxstk_scale(1.0f, 1.0f, 1.075f, kMtxCompose);
    mtxstk_rotate_y(e->work[1], kMtxCompose);
    mtxstk_scale(0.049f, 1.0f, 0.049f, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x28, effect_rgba(255, 255, 100, 170));
    texanim_set_segments(play, kMoonAnimation);
    effect_call(list, &effect_night_models.moon[model]);
}

int32_t ef_lake_moon_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(LAKE_MOON, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}
void ef_lake_moon_ct(effect_instance* e, PlayState*, const void*) { lake_moon_ct(e); }
void ef_lake_moon_move(effect_instance* e, PlayState* play) { lake_moon_move(e, play); }
void ef_lake_moon_draw(effect_instance* e, PlayState* play) { lake_moon_draw(e, play, 0); }
