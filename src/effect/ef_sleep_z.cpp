// SLEEP_Z: a letter Z that rises, sways and tilts along the way it moved.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

// Starts the letter beside the sleeper's head, lets it accelerate upward while it grows, and turns
// it by its motion between draws. The move step advances two separate phases, work[2] for the
// stretch and work[3] for the sway. The draw step adds the sway to x without changing the stored
// position, and leaves the drawn point in offset for the next draw to compare with.
int32_t ef_sleep_z_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                        int16_t param_a, int16_t param_b) {
    return ef_spawn(SLEEP_Z, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_sleep_z_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    e->work[0] = a;
    // The sign of the angle picks the side, 5 units left or right, before the offset is turned.
    const Vec3f o = mark_turned({a < 0 ? -5.0f : 5.0f, 10.0f, 13.0f}, a);
    e->pos = {e->pos.x + o.x, e->pos.y + o.y, e->pos.z + o.z};
    e->timer = 64;
    e->velocity = {0.0f, 0.18f, 0.0f};
    e->accel = {0.0f, 0.008f, 0.0f};
    e->scale = {};
    e->offset = e->pos;
}

void ef_sleep_z_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // The stretch repeats every 32 frames, while the sway at 1152 per frame takes about 57.
    e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(f * 2048.0f));
    effect_integrate(e, f);
    e->work[3] = static_cast<int16_t>(e->work[3] + static_cast<int32_t>(f * 1152.0f));
    // The size reaches 0.003 at age 40; at age 20 it is 0.0015.
    const float s = lerp_by_time(mark_age(e, 64.0f), 0.0f, 40.0f, 0.0f, 0.003f);
    e->work[1] = 255;
    e->scale = {(angle_sin_f32(e->work[2]) * 0.3f + 1.0f) * s, (angle_cos_f32(e->work[2]) * 0.3f + 1.0f) * s, s};
}

void ef_sleep_z_draw(effect_instance* e, PlayState* play) {
    const float x = e->pos.x + angle_sin_f32(e->work[3]) * 2.7f;
    const auto heading = static_cast<int16_t>(angle_atan2_s16(e->pos.y - e->offset.y, x - e->offset.x));
    mark_translucent_billboard(play, {x, e->pos.y, e->pos.z});
    mtxstk_rotate_z(static_cast<int16_t>(-heading - 0x8000), kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, static_cast<uint8_t>(e->work[1])));
    effect_call(list, &effect_mark_models.sleep_z);
    // This must follow the heading calculation, which needs the point of the previous draw; saving
    // it earlier would make both differences zero.
    e->offset = {x, e->pos.y, e->pos.z};
}
