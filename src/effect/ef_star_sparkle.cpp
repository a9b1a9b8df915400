// STAR_SPARKLE: a spinning sparkle that travels along a shooting star's path, 42 frames.
#include "effect/ef_night.h"
#include "effect/ef_util.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Moves a sparkle in a straight level line through its spawn point while it grows, shrinks and
// makes two full turns. The constructor stores the two ends of the line in accel and velocity, so
// these hold positions here and must not be passed to an integrator. Move and draw both derive the
// elapsed time from this life length, and the draw step leaves the rest of the drawing to
// night_sparkle_draw.
float sparkle_life(void) { return 42.0f + effect_debug_register(3184); }
} // namespace

int32_t ef_star_sparkle_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t) {
    // The heading travels in param_b, since no constructor argument is passed.
    return ef_spawn(STAR_SPARKLE, position, nullptr, play, nullptr, argument, priority, param_a, angle);
}

void ef_star_sparkle_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {};
    e->timer = static_cast<int16_t>(sparkle_life());
    // param_a is a percentage of 115 units: 100 puts the ends 115 units either side of the spawn
    // point.
    const float h = e->param_a * 0.01f * 115.0f;
    const Vec3f along{angle_sin_f32(e->param_b) * h, 0.0f, angle_cos_f32(e->param_b) * h};
    e->accel = {e->pos.x - along.x, e->pos.y, e->pos.z - along.z};    // start
    e->velocity = {e->pos.x + along.x, e->pos.y, e->pos.z + along.z}; // end
}

void ef_star_sparkle_move(effect_instance* e, PlayState*) {
    const float l = sparkle_life(), c = l - e->time_left;
    float s;
    // With a life of 42 the phases change at 29 and 36, the whole parts of 29.4 and 36.54: slow
    // growth, a quicker swell, then shrinking to nothing.
    if (c < static_cast<int16_t>(0.7f * l))
        s = lerp_by_time(c, 0.0f, 0.7f * l, 0.0f, 0.0065f);
    else if (c < static_cast<int16_t>(0.87f * l))
        s = lerp_by_time(c, 0.7f * l, 0.87f * l, 0.0065f, 0.00975f);
    else
        s = lerp_by_time(c, 0.87f * l, l, 0.00975f, 0.0f);
    e->scale = {s, s, s};
    e->pos.x = lerp_by_time(c, 0.0f, l, e->accel.x, e->velocity.x);
    e->pos.z = lerp_by_time(c, 0.0f, l, e->accel.z, e->velocity.z);
}

void ef_star_sparkle_draw(effect_instance* e, PlayState* play) {
    const float l = sparkle_life(), c = l - e->time_left;
    const float alpha = c <= static_cast<int16_t>(0.87f * l) ? lerp_by_time(c, 0.0f, 0.87f * l, 100.0f, 150.0f)
                                                             : lerp_by_time(c, 0.87f * l, l, 150.0f, 100.0f);
    // 131072 is two turns of 65536, and the narrowing wraps it: a quarter of the way through,
    // 32768 becomes -32768, a half turn.
    const auto spin = static_cast<int16_t>(static_cast<int32_t>(lerp_by_time(c, 0.0f, l, 0.0f, 131072.0f)));
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_rotate_z(spin, kMtxCompose);
    night_sparkle_draw(e, play, static_cast<uint8_t>(static_cast<int32_t>(alpha)));
}
