// WATER_SPLASH: a four-frame water spray, its size by param_a.
#include "effect/ef_assets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"

#include <algorithm>

// Plays a water spray on the spot where it was made. The constructor picks the size from param_a,
// and draw passes model 0 to the shared effect_spray_draw, which finds the picture from time_left.
int32_t ef_water_splash_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t) {
    return ef_spawn(WATER_SPLASH, position, nullptr, play, nullptr, argument, priority, param_a, 0);
}

void ef_water_splash_ct(effect_instance* e, PlayState*, const void*) {
    // effect_spray_draw counts from 16, so the two numbers must stay equal.
    e->timer = 16;
    float s;
    switch (e->param_a) {
    case 1: s = 0.013f; break;
    case 2: s = 0.014f; break;
    case 3: s = 0.009f; break;
    case 4: s = 0.007f; break;
    default: s = 0.01f; break;
    }
    e->scale = {s, s, s};
}

void effect_spray_draw(effect_instance* e, PlayState* play, int32_t model) {
    // Each picture lasts two counts: 9 left gives 3.5, so index 3. The clamp keeps the last count
    // at 7, where 0 left would give 8.
    const auto frame = static_cast<int32_t>(std::clamp((16.0f - e->time_left) * 0.5f, 0.0f, 7.0f));
    effect_push_scaled_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, effect_splash_frames[model][frame]);
    effect_call(list, &effect_models.splash[model]);
}

void ef_water_splash_draw(effect_instance* e, PlayState* play) { effect_spray_draw(e, play, 0); }
