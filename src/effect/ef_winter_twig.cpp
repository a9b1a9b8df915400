// WINTER_TWIG: a bare bit of a bush thrown up in winter that falls straight and fades.
#include "effect/ef_assets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

int32_t ef_winter_twig_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    return ef_spawn(WINTER_TWIG, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_winter_twig_ct(effect_instance* e, PlayState*, const void*) {
    const float s = 1.5f + 1.5f * random_float01();
    // One shift serves both x and y, so the twigs start scattered along a diagonal and not over a
    // square.
    const float shift = random_float_centered() * 6.0f;
    e->pos.x += shift;
    e->pos.y += shift;
    // With param_b 1 each axis gets its own random speed, y and z never negative. Other values,
    // such as the 0 passed by ef_young_tree_move, throw the twig in a random direction at speed s.
    if (e->param_b == 1) {
        const float x = 2.0f * random_float_centered(), y = random_float01();
        e->velocity = {x, y, random_float01()};
    } else {
        effect_random_direction(&e->velocity, s, 45.0f, 45.0f);
    }
    e->accel = {0.0f, -0.125f, 0.0f};
    e->scale = {0.005f, 0.005f, 0.005f};
    e->timer = 60;
}

void ef_winter_twig_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate(e, f);
}

void ef_winter_twig_draw(effect_instance* e, PlayState* play) {
    // The fade counts age from the timer of 60 set in the constructor, so the two must change
    // together. At age 46 it is halfway and alpha is 100.
    const auto alpha = static_cast<uint8_t>(
        static_cast<int32_t>(effect_lerp_by_frame(static_cast<int16_t>(60 - e->timer), 32, 60, 200.0f, 0.0f)));
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(40, 40, 40, alpha));
    effect_call(list, &effect_models.twig);
}
