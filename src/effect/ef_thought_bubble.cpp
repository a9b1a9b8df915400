// THOUGHT_BUBBLE: a large and a small bubble rising over a character's head that wobble and live
// until killed, then fade over their 7-frame ending.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// Spawns the pair 21 units above the given position, changing the caller's vector as well. One
// instance holds both bubbles: the move step advances an angle for each and an alpha for both, and
// the draw step builds the shared base matrix twice, once per bubble. The move step must run
// before the first draw, because it is what writes the alpha in work[4].
int32_t ef_thought_bubble_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                               int16_t) {
    position->y += 21.0f;
    return ef_spawn(THOUGHT_BUBBLE, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_thought_bubble_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.01f, 0.01f, 0.01f};
    e->work[0] = e->work[1] = e->work[2] = 0;
    e->timer = 36;
}

void ef_thought_bubble_move(effect_instance* e, PlayState*) {
    ef_renew_timer(e, 20);
    // The bubbles turn in the first 10 of every 25 steps and rest for 15. The large one gains
    // about 2.5 degrees a step and the small one turns back about 3.75.
    if (e->work[0] < 10) {
        const int16_t before = e->work[1];
        e->work[1] = static_cast<int16_t>(e->work[1] + 455);
        e->work[2] = static_cast<int16_t>(e->work[2] - 682);
        // Going from negative to zero or above means the large bubble has finished a full turn,
        // after 145 turning steps. Resetting both angles then brings the pair back into step.
        if (before < 0 && e->work[1] >= 0) e->work[1] = e->work[2] = 0;
    }
    e->work[0] = static_cast<int16_t>((e->work[0] + 1) % 25);
    if (e->state == kEffectEnding) {
        // Timer 7 gives 255, 4 gives 127 and 1 gives 0.
        e->work[4] = static_cast<int16_t>(effect_lerp_by_frame(static_cast<int16_t>(7 - e->timer), 0, 6, 255.0f, 0.0f));
    } else {
        mark_keep_sound(e, 88);
        e->work[4] = 255;
    }
}

namespace {
// Billboard, the bubbles' raised offset and the size: the part both bubbles share.
void bubble_base(effect_instance* e, PlayState* play) {
    mark_billboard(play, e->pos);
    // Added after the billboard, so the offset runs along the camera's axes.
    const Vec3f o = mark_debug_offset({e->offset.x, e->offset.y - 6.0f, e->offset.z + 30.0f});
    mtxstk_translate(o.x, o.y, o.z, kMtxCompose);
    const float k = mark_debug_scale();
    mtxstk_scale(e->scale.x * k, e->scale.y * k, e->scale.z * k, kMtxCompose);
}
} // namespace

void ef_thought_bubble_draw(effect_instance* e, PlayState* play) {
    if (e->state == kEffectRunning) {
        // Growth takes the first 7 frames. A timer renewed to 20 reads as age 16, well past that,
        // so the bubbles do not grow in again.
        const float s = effect_lerp_by_frame(static_cast<int16_t>(36 - e->timer), 0, 7, 0.0f, 0.008f);
        e->scale = {s, s, 1.0f};
    } else {
        e->scale = {0.008f, 0.008f, 0.8f};
    }
    TwoEndArena* list = effect_translucent(play);
    bubble_base(e, play);
    // These shifts come after the scale: at 0.008 they move the large bubble 3.8 units sideways
    // and 7.6 up.
    mtxstk_translate(-475.0f, 950.0f, 0.0f, kMtxCompose);
    mtxstk_rotate_z(e->work[1], kMtxCompose);
    effect_load_stack_matrix(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, static_cast<uint8_t>(e->work[4])));
    effect_call(list, &effect_mark_models.think_large);
    // The base is rebuilt because the large bubble's shift and turn are now part of the matrix.
    bubble_base(e, play);
    mtxstk_translate(475.0f, 0.0f, 0.0f, kMtxCompose);
    mtxstk_rotate_z(e->work[2], kMtxCompose);
    effect_load_stack_matrix(play);
    effect_call(list, &effect_mark_models.think_small);
}
