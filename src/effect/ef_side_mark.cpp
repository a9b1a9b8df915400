// SIDE_MARK: a mark tilted beside a character's head, on the side away from the camera's
// direction.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/camera.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// Places the mark to the left or right of its position, plays one sound and fades the mark out.
// The angle reaches the constructor as a pointer to this function's own parameter, so it is
// readable only during the ef_spawn call. The side chosen there is kept in work[0], because the
// draw step needs it again for the tilt.
int32_t ef_side_mark_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument, int16_t,
                          int16_t) {
    return ef_spawn(SIDE_MARK, position, nullptr, play, &angle, argument, priority, 0, 0);
}

void ef_side_mark_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    const int16_t angle = *static_cast<const int16_t*>(ct_arg);
    e->scale = {0.0067f, 0.0067f, 0.0067f};
    e->offset.y += 12.0f;
    e->timer = 56;
    // Bit 15 of the difference tells which half turn the angle lies in. Angle 0x1000 against
    // camera 0x3000 gives -0x2000, the bit is set and the mark goes to +16; equal angles give -16.
    const int16_t side = ((angle - camera_direction_y(play)) & 0x8000) != 0 ? 1 : 0;
    e->work[0] = side;
    e->offset.x += side != 0 ? 16.0f : -16.0f;
    e->work[1] = 0;
}

void ef_side_mark_move(effect_instance* e, PlayState*) {
    if (e->work[1] != 0) return;
    sound_source_se_start(44, &e->pos);
    e->work[1] = 1;
}

void ef_side_mark_draw(effect_instance* e, PlayState* play) {
    // Alpha runs from 255 at age 24 to 0 at age 56, passing 127.5 at age 40.
    const float alpha = lerp_by_time(mark_age(e, 56.0f), 24.0f, 56.0f, 255.0f, 0.0f);
    mark_billboard(play, e->pos);
    const Vec3f o = mark_debug_offset(e->offset);
    mtxstk_translate(o.x, o.y, o.z, kMtxCompose);
    mtxstk_rotate_z(e->work[0] == 0 ? 0x2000 : -0x2000, kMtxCompose);
    const float k = mark_debug_scale();
    mtxstk_scale(e->scale.x * k, e->scale.y * k, e->scale.z * k, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x80, effect_rgba(255, 255, 255, mark_byte(alpha)));
    effect_env_colour(list, effect_rgba(0, 0, 255, 255));
    effect_call(list, &effect_mark_models.side);
}
