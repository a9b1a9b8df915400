/*
 * Small helpers for effects that act by requesting other effects. The petal helper checks the
 * field item and passes its result to the repeated request, which goes through the effect service
 * for each one.
 */
#include "effect/ef_sets.h"

#include "effect/ef_util.h"
#include "game/m_field_info.h"
#include "static/gamemath/gamemath.h"

Vec3f effect_ahead(const Vec3f* position, int16_t angle, float d) {
    return {position->x + angle_sin_f32(angle) * d, position->y, position->z + angle_cos_f32(angle) * d};
}

void effect_flower_petals(const effect_instance* set, PlayState* play, const Vec3f* at, int32_t n, int16_t param_b) {
    const uint16_t* item = field_item_ptr_at_pos(&set->pos);
    // The item is looked up at the set's own position, not where the petals appear. Item 0x0847,
    // for example, gives petal number 2.
    if (item == nullptr || *item < 0x0845 || *item > 0x084D) return;
    effect_request_n(n, FLOWER_PETAL, at, set->priority, 0, play, set->argument, static_cast<int16_t>(*item - 0x0845),
                     param_b);
}

void effect_request_n(int32_t n, int32_t type, const Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                      uint16_t argument, int16_t param_a, int16_t param_b) {
    // A count of zero or less requests nothing, and the results of the requests are dropped.
    for (int32_t i = 0; i < n; i++) ef_request(type, position, priority, angle, play, argument, param_a, param_b);
}

void effect_set_ct(effect_instance* effect, PlayState*, const void*) { effect->timer = 0; }
