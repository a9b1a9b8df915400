/*
 * Sizes a dust puff evenly on three axes by its age and draws it facing the camera, blending two
 * textures by the step the age has reached.
 */
#include "effect/ef_puff.h"

#include "effect/ef_util.h"

#include <algorithm>

void effect_puff_grow(effect_instance* e, float elapsed, float frames, float from, float to) {
    const float size = lerp_by_time(elapsed, 0.0f, frames, from, to);
    e->scale = {size, size, size};
}

void effect_puff_draw(effect_instance* e, PlayState* play, float elapsed, const EffectPuffStep* table, int32_t last,
                      uint32_t colour, const EffectModel* model) {
    // A step lasts two frames: elapsed 5 gives s = 2.5, halfway from table[2] to table[3]. Past 2
    // * last frames the final step holds.
    const float s = std::clamp(elapsed * 0.5f, 0.0f, static_cast<float>(last));
    const int32_t i = std::min(static_cast<int32_t>(s), last);
    const int32_t j = std::min(i + 1, last);
    const auto fraction =
        static_cast<int32_t>(table[i].fraction + (table[j].fraction - table[i].fraction) * (s - static_cast<float>(i)));
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    // Both textures come from step i; only the fraction moves towards step j.
    effect_segment(list, 8, effect_dust_textures[table[i].first]);
    effect_segment(list, 9, effect_dust_textures[table[i].second]);
    effect_prim_colour(list, static_cast<uint8_t>(fraction), colour);
    effect_call(list, model);
}
