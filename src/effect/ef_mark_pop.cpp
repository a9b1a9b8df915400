/*
 * Draws a mark that pops into shape and later fades, with the model chosen by the caller. Age is
 * turned into a stretch through two key tables, then into a scale, and the matrix and colour are
 * set before the model is called. Nothing is kept between calls except the scale written to the
 * effect.
 */
#include "effect/ef_mark_pop.h"

#include "effect/ef_draw.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

#include <algorithm>

namespace {
constexpr int32_t kKeys = 26;
constexpr float kStretchX[kKeys] = {0.5f, 0.5f, 0.5f, 1.2f, 2.0f, 1.5f, 1, 1, 1, 1, 1, 1, 1,
                                    1,    1,    1,    1,    1,    1,    1, 1, 1, 1, 1, 1, 1};
constexpr float kStretchY[kKeys] = {0.5f, 1.2f, 2.0f, 1.4f, 0.7f, 0.8f, 1, 1, 1, 1, 1, 1, 1,
                                    1,    1,    1,    1,    1,    1,    1, 1, 1, 1, 1, 1, 1};
} // namespace

void mark_pop_stretch(float t, float* sx, float* sy) {
    // Keys are two frames apart, and 50 / 2 lands on the last index, 25. At t = 7, k is 3.5,
    // giving x = 1.6 and y = 1.05.
    const float k = std::min(t, 50.0f) / 2.0f;
    *sx = mark_key(kStretchX, kKeys, k);
    *sy = mark_key(kStretchY, kKeys, k);
}

void mark_pop_draw(effect_instance* e, PlayState* play, const EffectModel* model) {
    const float t = mark_age(e, 72.0f);
    const float alpha = lerp_by_time(t, 64.0f, 72.0f, 255.0f, 0.0f);
    float sx, sy;
    mark_pop_stretch(t, &sx, &sy);
    e->scale = {sx * 0.008f, sy * 0.008f, 0.008f};
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x80, effect_rgba(255, 255, 255, mark_byte(alpha)));
    effect_call(list, model);
}
