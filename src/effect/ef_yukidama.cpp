// YUKIDAMA: a snow clump thrown up that falls, breaks in four frames where it lands and rings on
// water. param_b: the throw kind (0-4) in the top four bits, the clump index (0-9) in the rest.
// Stepped per sub-step without the frame factor.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"

#include <algorithm>

namespace {
// vertical speed spread and base, sideways speed, forward push
constexpr EffectThrow kThrows[5] = {{1.5f, 1.25f, 1.0f, 1.75f},
                                    {2.0f, 1.35f, 1.0f, 1.6f},
                                    {2.0f, 1.35f, 1.0f, 2.0f},
                                    {1.5f, 1.85f, 1.5f, 0.0f},
                                    {2.0f, 2.5f, 1.0f, 0.0f}};
} // namespace

int32_t ef_yukidama_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                         int16_t param_a, int16_t param_b) {
    return ef_spawn(YUKIDAMA, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_yukidama_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    effect_thrown_start(e, *static_cast<const int16_t*>(ct_arg), kThrows, 5, 10, -0.3f);
}

void ef_yukidama_move(effect_instance* e, PlayState* play) { effect_thrown_step(e, play); }

void ef_yukidama_draw(effect_instance* e, PlayState* play) {
    const int32_t frame = std::clamp(e->work[0] / 2, 0, 3);
    const float s = lerp_by_time(e->time_left, 10.0f, 30.0f, 0.0035f, 0.007f);
    const Vec3f size{s, s, s};
    effect_push_billboard_matrix(play, &e->pos, &size);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, effect_snow_clump_frames[frame]);
    effect_call(list, &effect_ground_models.snow_clump);
}
