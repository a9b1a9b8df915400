// SWEAT_DROP: a sweat drop thrown up and falling, growing for 14 frames and then shrinking.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

namespace {
// Throws a drop with a random velocity and a steady downward pull, and sizes it from this table.
// The constructor sets the motion, the move step only integrates it, and the draw step looks up
// the size by age. The ten entries cover the 20-frame life at two frames each, so the timer, the
// table and the divisor in the draw step must change together.
constexpr float kDropSizes[10] = {0.00027f, 0.00027f, 0.00027f, 0.00054f, 0.00108f,
                                  0.00162f, 0.00216f, 0.0027f,  0.00135f, 0.00054f};
} // namespace

int32_t ef_sweat_drop_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                           int16_t) {
    return ef_spawn(SWEAT_DROP, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_sweat_drop_ct(effect_instance* e, PlayState*, const void*) {
    effect_random_direction(&e->velocity, 2.7f, 180.0f, 0.0f);
    e->accel = {0.0f, -0.0575f, 0.0f};
    e->scale = {0.0027f, 0.0027f, 0.0027f};
    e->timer = 20;
}

void ef_sweat_drop_move(effect_instance* e, PlayState* play) { effect_integrate(e, effect_frame_factor(play)); }

void ef_sweat_drop_draw(effect_instance* e, PlayState* play) {
    // Age 14 gives key 7, the largest size of 0.0027; age 18 gives key 9, the last entry. The
    // result replaces the scale set by the constructor.
    const float s = mark_key(kDropSizes, 10, mark_age(e, 20.0f) / 2.0f);
    e->scale = {s, s, s};
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(0, 255, 255, 155));
    effect_env_colour(list, effect_rgba(255, 255, 255, 255));
    effect_call(list, &effect_mark_models.sweat_drop);
}
