// WALK_EFFECT_SET: a walker's step, dispatched into the effects of the ground, the weather and
// the season (no draw; it ends at its first step).
#include "effect/ef_sets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/m_weather.h"

// Turns one step into requests for other effects, all made in the constructor. The angle travels
// as a pointer to make's own parameter, so it must be read before ef_spawn returns. Ground kinds 8
// and 9 are settled first, then rain, then the remaining kinds and the season.
int32_t ef_walk_effect_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                int16_t param_a, int16_t param_b) {
    return ef_spawn(WALK_EFFECT_SET, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_walk_effect_set_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    const int16_t angle = e->work[0] = *static_cast<const int16_t*>(ct_arg);
    e->timer = 0;
    // Comes before the tests on kind, so a step on any ground reaches it.
    effect_flower_petals(e, play, &e->pos, 2, 0);
    const int16_t kind = e->param_a;
    const Vec3f ahead = effect_ahead(&e->pos, angle, 10.0f);
    // Each effect gets the ground kind as its param_a; WATER_SPRAY, for one, is fainter for kind
    // 0.
    const auto request = [&](int16_t type, const Vec3f* at, int16_t param_b) {
        ef_request(type, at, e->priority, angle, play, e->argument, kind, param_b);
    };
    if (kind == 8) return;
    if (kind == 9) {
        // param_b 1 means tree kind 1 with no flags: a normal-sized leaf with the long life.
        for (int i = 0; i < 3; i++) request(TREE_LEAF, &ahead, 1);
        if (effect_weather() != kWeatherRain && effect_season() == 3)
            for (int i = 0; i < 3; i++) request(WINTER_TWIG, &ahead, 0);
        return;
    }
    if (effect_weather() == kWeatherRain) {
        request(WATER_SPRAY, &e->pos, kind == 11 ? 1 : 0);
        return;
    }
    if (kind == 11)
        request(WATER_SPRAY, &e->pos, 1);
    else if (kind == 22)
        request(SAND_SPLASH, &e->pos, 0);
    else if (effect_season() == 3 && kind >= 0 && kind <= 3)
        request(SNOW_SPLASH, &e->pos, e->param_b);
    else
        request(DUST_BILLOW, &e->pos, 8);
}
