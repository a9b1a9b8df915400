// BODY_PRINT: the print of the player's body where it fell flat on snow (800 frames) or sand
// (600); it widens a little, lies on the slope and fades, and vanishes within frames once its spot
// becomes a hole.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {

// Lays a flat mark on the ground once and then only widens it, fades it or hurries it away. The
// constructor reads height and slope where the body fell, shifts the mark ahead and stores tilt,
// heading and ground kind in work for the draw. The move step watches the field item at that spot
// and sets a flag that cuts the remaining time short.
float tan16(int16_t a) { return angle_sin_f32(a) / angle_cos_f32(a); }

bool is_hole(uint16_t code) { return (code >= 0x0011 && code <= 0x0029) || code == 0x005D; }

} // namespace

int32_t ef_body_print_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t param_b) {
    return ef_spawn(BODY_PRINT, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_body_print_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    if (!effect_ground_takes_mark(e->param_a)) {
        e->timer = 0;
        return;
    }
    const int16_t a = *static_cast<const int16_t*>(ct_arg);
    e->scale = {0.016f, 0.016f, 0.016f};
    RotAngles tilt{};
    e->pos.y = m_collision_bg_ground_height(&tilt, &e->pos, 0.0f) + 0.6f;
    const float s = angle_sin_f32(a), c = angle_cos_f32(a);
    e->pos.x += 7.0f * s;
    e->pos.z += 7.0f * c;
    // The height was read before the 7-unit shift, so the slope's rise over that distance is
    // added, plus 1.4 of clearance. Heading 0 with tilt.x at -45 degrees gives 7 + 1.4 = 8.4.
    if (tilt.x != 0 || tilt.z != 0) e->pos.y += (tan16(tilt.z) * s - tan16(tilt.x) * c) * 7.0f + 1.4f;
    e->work[0] = tilt.x;
    e->work[1] = a;
    e->work[2] = tilt.z;
    e->work[4] = 0;
    const bool sand = effect_ground_is_sand(e->param_a);
    e->work[3] = sand ? 1 : 0;
    // The draw works out the age from these same two numbers, so they must change together.
    e->timer = sand ? 600 : 800;
}

void ef_body_print_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    if (e->scale.x < 0.021f) {
        e->scale.x += 0.0005f * f;
        if (e->scale.x > 0.021f) e->scale.x = 0.021f;
        e->scale.z = e->scale.x;
    }
    // A latch: once a hole has been seen the mark keeps vanishing, even if the item changes later.
    if (e->work[4] != 1) {
        const uint16_t* item = field_item_ptr_at_pos(&e->pos);
        if (item != nullptr && is_hole(*item)) e->work[4] = 1;
    }
    // The guard keeps this cut from taking time_left below zero. From 800 at f = 1, eleven cuts of
    // 70 alone leave 30, where the snow print's alpha is about 14.
    if (e->work[4] == 1 && e->time_left >= 70.0f * f) e->time_left -= 70.0f * f;
}

void ef_body_print_draw(effect_instance* e, PlayState* play) {
    // Refused: its fields are the slot's old ones until the step loop frees it.
    if (e->timer <= 0) return;
    const bool sand = e->work[3] == 1;
    const auto age = static_cast<int16_t>(static_cast<int32_t>((sand ? 600.0f : 800.0f) - e->time_left));
    const float alpha =
        sand ? effect_lerp_by_frame(age, 360, 600, 150.0f, 0.0f) : effect_lerp_by_frame(age, 500, 799, 150.0f, 0.0f);
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    mtxstk_rotate_z(e->work[2], kMtxCompose);
    mtxstk_rotate_x(e->work[0], kMtxCompose);
    // Innermost, so the heading turns the flat print first and the slope then tilts it.
    mtxstk_rotate_y(e->work[1], kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_mark_colour(sand, static_cast<uint8_t>(static_cast<int32_t>(alpha))));
    effect_call(list, &effect_ground_models.body_print);
}
