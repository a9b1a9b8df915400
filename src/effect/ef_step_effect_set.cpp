// STEP_EFFECT_SET: the player's footstep: a snow, sand, water or dust spray by the ground kind
// under the foot (param_a), the season and the weather, on some frames of the walk cycle
// (param_b); it draws nothing and ends at once.
#include "effect/ef_ground_types.h"
#include "effect/ef_sets.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

namespace {

// Sprays come on every fourth frame of the cycle up to `last`.
bool spray_frame(int16_t frame, int16_t last) { return (frame & 3) == 0 && frame <= last; }

void behind(Vec3f* p, int16_t a, float d, float up) {
    p->x -= angle_sin_f32(a) * d;
    p->y += up;
    p->z -= angle_cos_f32(a) * d;
}

void step_requests(Vec3f* p, int32_t priority, int16_t a, PlayState* play, uint16_t argument, int16_t kind,
                   int16_t frame) {
    p->y += 2.0f;
    const bool winter = effect_season() == 3;
    if (kind == 9) return;
    if (winter && kind >= 0 && kind <= 2) {
        if (!spray_frame(frame, 13)) return;
        behind(p, a, 10.0f, 5.0f);
        ef_request(SNOW_SPLASH, p, priority, a, play, argument, kind, 0);
        return;
    }
    if (!spray_frame(frame, 9)) return;
    if (kind == 22) {
        behind(p, a, 13.0f, 6.0f);
        ef_request(SAND_SPLASH, p, priority, a, play, argument, 2, 0);
    } else if (effect_weather() == 1 || kind == 11) {
        behind(p, a, 13.0f, 6.0f);
        ef_request(WATER_SPRAY, p, priority, a, play, argument, kind, 0);
    } else {
        p->y += 7.0f;
        ef_request(DUST_BILLOW, p, priority, a, play, argument, kind, 8);
    }
}

} // namespace

int32_t ef_step_effect_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                int16_t param_a, int16_t param_b) {
    if (effect_service() != nullptr) step_requests(position, priority, angle, play, argument, param_a, param_b);
    return ef_spawn(STEP_EFFECT_SET, position, nullptr, nullptr, nullptr, argument, priority, 0, 0);
}

void ef_step_effect_set_ct(effect_instance* e, PlayState* play, const void* ct_arg) { effect_set_ct(e, play, ct_arg); }
