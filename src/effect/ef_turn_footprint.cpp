// TURN_FOOTPRINT: the scuff the player leaves where it turns on snow or sand; it widens during
// its first frames and fades from frame 118.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"

namespace {
struct TurnPrint {
    int16_t kind;
    int16_t facing;
};
} // namespace

int32_t ef_turn_footprint_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t param_a, int16_t) {
    const TurnPrint print{param_a, angle};
    return ef_spawn(TURN_FOOTPRINT, position, nullptr, play, &print, argument, priority, 0, 0);
}

void ef_turn_footprint_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const auto* print = static_cast<const TurnPrint*>(ct_arg);
    effect_print_start(e, print->kind, print->facing);
}

void ef_turn_footprint_draw(effect_instance* e, PlayState* play) {
    const auto age = static_cast<int16_t>(160 - e->timer);
    const float w = effect_lerp_by_frame(age, 2, 8, 0.0054375f, 0.00725f);
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(effect_lerp_by_frame(age, 118, 159, 150.0f, 0.0f)));
    effect_print_draw(e, play, {w, 0.00725f, w}, alpha, true, &effect_ground_models.turn_footprint);
}
