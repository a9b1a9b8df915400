// GLOOM_MARK: wavering gloom lines with a falling shade over a character's head, live until
// killed and then fading over 10 frames.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

// Keeps a two-part mark alive by renewing its timer in each move, so it stays until its state
// becomes ending. Move never integrates the position; it uses velocity and accel as storage for
// the wave's amplitude, stretch and speed. Draw emits the lines first, then the scrolling shade,
// and picks alpha and shade height from the effect's state.
int32_t ef_gloom_mark_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                           int16_t) {
    const Vec3f offset{0.0f, 0.0f, 19.0f};
    return ef_spawn(GLOOM_MARK, position, &offset, play, nullptr, argument, priority, 0, 0);
}

void ef_gloom_mark_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 22;
    e->work[0] = e->work[1] = 0;
    e->accel.x = 10000.0f; // wave speed
    // x is the wave amplitude, while y and z are the height and width factors; those two stay 0
    // until the first move fills them, so the lines have no size before it.
    e->velocity = {0.4f, 0.0f, 0.0f};
    e->pos.y += 17.0f;
}

void ef_gloom_mark_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(f * 416.0f));
    e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(f * e->accel.x));
    const float a = angle_sin_f32(e->work[1]) * e->velocity.x;
    // Height and width change in opposite directions: amplitude 0.4 at the wave's peak gives 0.6
    // high and 1.4 wide.
    e->velocity.y = 1.0f - a;
    e->velocity.z = 1.0f + a;
    // Amplitude and speed ease towards 0.025 and 2000, so a strong, quick wobble settles into a
    // faint, slow one.
    math_ease_f32(&e->velocity.x, 0.025f, 0.022f, 0.1f, 0.001f);
    math_ease_f32(&e->accel.x, 2000.0f, 0.022f, 6000.0f, 0.01f);
    ef_renew_timer(e, 100);
}

void ef_gloom_mark_draw(effect_instance* e, PlayState* play) {
    float shade = 0.0135f, line_alpha = 255.0f, shade_alpha = 100.0f;
    if (e->state == kEffectEnding) {
        // The fade ends at n = 9, one frame before the time runs out; n = 4.5 gives line alpha
        // 127.5 and shade alpha 50.
        const float n = 10.0f - e->time_left;
        line_alpha = lerp_by_time(n, 0.0f, 9.0f, 255.0f, 0.0f);
        shade_alpha = lerp_by_time(n, 0.0f, 9.0f, 100.0f, 0.0f);
    } else {
        // While running, the shade unrolls from elapsed frame 10 to 21, reaching 0.00675 at 15.5;
        // in later states it keeps the full 0.0135.
        if (e->state == kEffectRunning) shade = lerp_by_time(22.0f - e->time_left, 10.0f, 21.0f, 0.0f, 0.0135f);
        mark_keep_sound(e, 89);
    }
    TwoEndArena* list = effect_translucent(play);
    // The lines.
    mark_translucent_billboard(play, {e->pos.x, e->pos.y + 4.0f, e->pos.z});
    const Vec3f o = mark_debug_offset(e->offset);
    mtxstk_translate(o.x, o.y, o.z + 2.0f, kMtxCompose);
    if (effect_debug_register(3168) != 0) {
        const float d = lerp_by_time(22.0f - e->time_left, 0.0f, 10.0f, 0.0f, 0.01f);
        // Turning back, scaling and turning forward again moves the axis of the 2.5 percent
        // stretch without spinning the picture itself.
        mtxstk_rotate_z(static_cast<int16_t>(-e->work[0]), kMtxCompose);
        mtxstk_scale(d * 1.025f, d, d, kMtxCompose);
        mtxstk_rotate_z(e->work[0], kMtxCompose);
    } else {
        mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    }
    mtxstk_scale(e->velocity.z * 1.3f, e->velocity.y, 1.0f, kMtxCompose);
    effect_load_stack_matrix(play);
    effect_prim_colour(list, 0xFF, effect_rgba(40, 30, 40, mark_byte(line_alpha)));
    effect_env_colour(list, effect_rgba(100, 100, 255, 255));
    effect_call(list, &effect_mark_models.gloom_lines);
    // The shade scrolls through the segment-9 tile list, which a full frame buffer cannot give:
    // then the shade is left out this frame.
    const auto scroll_y = static_cast<int32_t>(graph_total_frames(&play->state) * 25.0);
    GfxCommand* scroll = gfx_two_tile_scroll(play->state.graph, 0, 0, 0, 16, 16, 1, 0, scroll_y, 64, 32);
    // The lines are already in the list by now, so leaving here costs only the shade.
    if (scroll == nullptr) return;
    mark_billboard(play, e->pos);
    mtxstk_translate(o.x, o.y, o.z, kMtxCompose);
    // Only the vertical scale uses shade, so the shade grows in height at a fixed width.
    mtxstk_scale(0.015f, shade, 0.01f, kMtxCompose);
    effect_load_stack_matrix(play);
    effect_prim_colour(list, 0xFF, effect_rgba(0, 255, 255, mark_byte(shade_alpha)));
    effect_list_segment(list, 9, scroll, kGfxTwoTileScrollCommands);
    effect_call(list, &effect_mark_models.gloom_shade);
}
