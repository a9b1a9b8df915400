// SPARKLE_SHOWER: sparkles spiralling around a point on a radius of 22 for 60 steps, rising from
// 25 below it to 10 above, one every second step.
#include "effect/ef_shine.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

// Moves an angle around the centre and requests a sparkle on every second step. The given angle
// only sets where the spiral begins, and the height comes from the timer, not from a stored
// position.
int32_t ef_sparkle_shower_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t param_a, int16_t param_b) {
    return ef_spawn(SPARKLE_SHOWER, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_sparkle_shower_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->work[0] = static_cast<int16_t>(*static_cast<const int16_t*>(ct_arg) + 0x4000);
    e->work[1] = 0;
    e->timer = 60;
}

void ef_sparkle_shower_move(effect_instance* e, PlayState* play) {
    // The angle falls about 9 degrees per step, so 60 steps make one and a half turns and
    // successive sparkles lie about 18 degrees apart.
    e->work[0] = static_cast<int16_t>(e->work[0] - 1638);
    const bool second = e->work[1] == 1;
    e->work[1] = second ? 0 : 1;
    if (!second) return;
    Vec3f at;
    at.x = e->pos.x + 22.0f * angle_sin_f32(e->work[0]) + 5.0f * random_float_centered();
    // The timer counts down, so the height rises: -25 at 60, -7.5 at 30 and 10 at 0.
    at.y = e->pos.y + effect_lerp_by_frame(e->timer, 0, 60, 10.0f, -25.0f) + 5.0f * random_float_centered();
    at.z = e->pos.z + 22.0f * angle_cos_f32(e->work[0]) + 5.0f * random_float_centered();
    ef_request(SPARKLE, &at, e->priority, 0, play, e->argument, 0, 0);
}
