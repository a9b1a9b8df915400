// GROUND_IMPACT_SET: the player hits the ground (param_b 1) or steps hard on it, by ground kind.
#include "effect/ef_sets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/m_weather.h"

namespace {

// Turns one hit or hard step into a set of effects picked by ground kind, season and weather, then
// spawns an instance that scatters flower petals and has no time of its own. The tests run from
// special ground kinds to general ones and return early, so their order decides which response
// wins. In a turn of 65536 units this step is about 37 degrees, the spacing of the sand and dust
// fans.
constexpr int16_t kFanStep = 6735;

void impact_requests(Vec3f p, int32_t priority, int16_t angle, PlayState* play, uint16_t argument, int16_t k,
                     int16_t param_b) {
    const auto descending = [&](int32_t type, const Vec3f* at, int16_t a) {
        // Ten requests at one point, told apart only by the last parameter, from 9 down to 0.
        for (int16_t b = 9; b >= 0; b--) ef_request(type, at, priority, angle, play, argument, a, b);
    };
    const bool winter = effect_season() == 3;
    if (k == 8) return;
    if (k == 9) {
        p = effect_ahead(&p, angle, 15.0f);
        const int32_t n = param_b == 0 ? 3 : 7;
        effect_request_n(n, TREE_LEAF, &p, priority, angle, play, argument, 9, param_b == 0 ? 1 : 2);
        if (winter) effect_request_n(n, WINTER_TWIG, &p, priority, angle, play, argument, 9, 0);
        return;
    }
    if (k == 11) {
        p.y += 5.0f;
        descending(MIZUTAMA, &p, 11);
        return;
    }
    if (k == 22) {
        if (param_b != 1) return;
        p.y += 10.0f;
        for (int32_t i = -2; i <= 2; i++) {
            // The sum is made in int and then narrowed, so a direction past half a turn wraps
            // round; the outer two lie 13470 units either side of angle.
            const auto direction = static_cast<int16_t>(angle + i * kFanStep);
            const Vec3f at = effect_ahead(&p, direction, 20.0f);
            ef_request(SAND_SPLASH, &at, priority, direction, play, argument, 1, 0);
        }
        return;
    }
    if (winter && k >= 0 && k <= 3) {
        if (param_b == 1) {
            p = effect_ahead(&p, angle, 7.0f);
            p.y += 5.0f;
            descending(YUKIDAMA, &p, k);
        } else {
            ef_request(SNOW_SPLASH, &p, priority, angle, play, argument, k, param_b);
        }
        return;
    }
    // From here on only a fall has an effect; a hard step on the remaining ground kinds requests
    // nothing.
    if (param_b != 1) return;
    if (effect_weather() == kWeatherRain) {
        p.y += 5.0f;
        descending(MIZUTAMA, &p, k);
        return;
    }
    p.y += 10.0f;
    p = effect_ahead(&p, angle, 15.0f);
    // The index is also GROUND_DUST's param_b, so i = 2 goes straight ahead without delay and the
    // outer puffs start four frames later.
    for (int16_t i = 0; i < 5; i++)
        ef_request(GROUND_DUST, &p, priority, static_cast<int16_t>(angle - 2 * kFanStep + i * kFanStep), play, argument,
                   k, i);
}

} // namespace

int32_t ef_ground_impact_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                  int16_t param_a, int16_t param_b) {
    // The position is passed by value, so the raising and shifting above does not move the point
    // used by the spawn below.
    if (effect_service() != nullptr) impact_requests(*position, priority, angle, play, argument, param_a, param_b);
    return ef_spawn(GROUND_IMPACT_SET, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_ground_impact_set_ct(effect_instance* e, PlayState* play, const void*) {
    effect_flower_petals(e, play, &e->pos, 3, 1);
    e->timer = 0;
}
