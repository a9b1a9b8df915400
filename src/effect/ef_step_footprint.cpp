// STEP_FOOTPRINT: the player's footprint in winter snow and on sand all year, lying on the slope
// and fading.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

namespace {
// Carries the ground kind and heading from make to the constructor, which hands them to the shared
// print code. The struct is a local of make, so the constructor must copy what it needs and keep
// no pointer.
struct StepPrint {
    int16_t kind;
    int16_t angle;
};
} // namespace

int32_t ef_step_footprint_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t param_a, int16_t) {
    // This shifts the caller's own position 6 units along the heading; angle 0 adds 6 to z.
    position->x += angle_sin_f32(angle) * 6.0f;
    position->z += angle_cos_f32(angle) * 6.0f;
    const StepPrint print{param_a, angle};
    return ef_spawn(STEP_FOOTPRINT, position, nullptr, play, &print, argument, priority, 0, 0);
}

void ef_step_footprint_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const auto* print = static_cast<const StepPrint*>(ct_arg);
    effect_print_start(e, print->kind, print->angle);
}

void ef_step_footprint_draw(effect_instance* e, PlayState* play) {
    // The age is right only if effect_print_start sets the timer to 160.
    const auto age = static_cast<int16_t>(160 - e->timer);
    const float s = effect_lerp_by_frame(age, 2, 8, 0.006f, 0.008f);
    // The print holds alpha 150 until age 118 and is gone at 158; at 138 it is 75.
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(effect_lerp_by_frame(age, 118, 158, 150.0f, 0.0f)));
    effect_print_draw(e, play, {s, 0.008f, s}, alpha, false, &effect_ground_models.step_footprint);
}
