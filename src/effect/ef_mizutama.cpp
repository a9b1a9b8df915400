// MIZUTAMA: water drops thrown out in a fan that fall, splash on the ground in four frames and
// ring where they land on water. param_b: the kind (0-5) in the top four bits, the fan index
// (0-11) in the rest. Stepped per sub-step without the frame factor.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"

#include <algorithm>

namespace {
// range, base, fan speed, angle speed
constexpr EffectThrow kDropKinds[6] = {{2.0f, 1.5f, 1.5f, 2.0f},   {1.75f, 2.0f, 1.5f, 1.75f},
                                       {1.75f, 2.0f, 1.5f, 2.25f}, {1.25f, 1.35f, 2.5f, 0.0f},
                                       {1.5f, 3.0f, 1.0f, 0.0f},   {2.0f, 3.0f, 1.0f, 0.0f}};
} // namespace

int32_t ef_mizutama_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                         int16_t param_a, int16_t param_b) {
    return ef_spawn(MIZUTAMA, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_mizutama_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    effect_thrown_start(e, *static_cast<const int16_t*>(ct_arg), kDropKinds, 6, 12, -0.375f);
    e->scale = {0.008f, 0.008f, 0.008f};
}

void ef_mizutama_move(effect_instance* e, PlayState* play) { effect_thrown_step(e, play); }

void ef_mizutama_draw(effect_instance* e, PlayState* play) {
    const int32_t frame = std::clamp(e->work[0] / 2, 0, 3);
    const float s = lerp_by_time(e->time_left, 0.0f, 40.0f, 0.004f, 0.008f);
    e->scale = {s, s, s};
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, effect_drop_frames[frame]);
    effect_call(list, &effect_ground_models.drop);
}
