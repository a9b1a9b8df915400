// BUSH_STEP_SET: leaves (and in winter, unless it rains, twigs) from a bush 10 units ahead of a
// walker.
#include "effect/ef_sets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/geometry.h"

#include <algorithm>

namespace {

using BushProc = void (*)(const Vec3f* at, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_b);

// Requests two leaves at the given point; param_b goes through to TREE_LEAF unchanged. The rain
// entry of the table uses this function alone.
void bush_leaves(const Vec3f* at, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                 int16_t param_b) {
    effect_request_n(2, TREE_LEAF, at, priority, angle, play, argument, 9, param_b);
}

// Adds two twigs in season 3; in other seasons the result is the same as from bush_leaves.
void bush_leaves_and_snow(const Vec3f* at, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_b) {
    bush_leaves(at, priority, angle, play, argument, param_b);
    if (effect_season() == 3) effect_request_n(2, WINTER_TWIG, at, priority, angle, play, argument, 9, 0);
}

// By weather kind: rain (1) shakes no snow off.
constexpr BushProc kByWeather[5] = {bush_leaves_and_snow, bush_leaves, bush_leaves_and_snow, bush_leaves_and_snow,
                                    bush_leaves_and_snow};

} // namespace

int32_t ef_bush_step_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                              int16_t param_a, int16_t param_b) {
    // The leaves are requested here in the make, and only for param_a 9 with an effect service
    // present. The spawn below is reached either way and passes 0 for both params.
    if (effect_service() != nullptr && param_a == 9) {
        Vec3f step{0.0f, 0.0f, 10.0f};
        // Angle 0 leaves the step at z + 10.
        vec3_rotate_y_radians(&step, effect_angle_radians(angle));
        const Vec3f at{position->x + step.x, position->y + step.y, position->z + step.z};
        // The clamp keeps an unexpected weather kind inside the five entries: -1 reads entry 0 and
        // 7 reads entry 4.
        kByWeather[std::clamp(effect_weather(), 0, 4)](&at, priority, angle, play, argument, param_b);
    }
    return ef_spawn(BUSH_STEP_SET, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_bush_step_set_ct(effect_instance* e, PlayState* play, const void* ct_arg) { effect_set_ct(e, play, ct_arg); }
