// DUST_BILLOW_AHEAD: a dust billow 5 units ahead of a character within 45 degrees either side of
// its angle; the wrapper itself ends at its first step.
#include "effect/ef_shine.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

int32_t ef_dust_billow_ahead_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                  int16_t param_a, int16_t param_b) {
    const auto turned = static_cast<int16_t>(angle + effect_degrees(random_float01() * 90.0f - 45.0f));
    position->x += 5.0f * angle_sin_f32(turned);
    position->z += 5.0f * angle_cos_f32(turned);
    ef_request(DUST_BILLOW, position, priority, turned, play, argument, 0, 0);
    return ef_spawn(DUST_BILLOW_AHEAD, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_dust_billow_ahead_ct(effect_instance* e, PlayState*, const void*) { e->timer = 0; }
