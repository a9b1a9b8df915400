// GROUND_BURST_SET: effects thrown just ahead as some player actions start, by ground kind.
#include "effect/ef_sets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/m_weather.h"

namespace {

// Chooses and requests the visible effects for one burst by ground kind k, season and weather,
// then spawns a short-lived instance whose constructor adds flower petals further ahead. The kinds
// with a fixed response are tested before rain, so weather changes only the kinds left over.
// Winter adds twigs on kind 9 and replaces the response of kinds 0 to 3.
void burst_requests(const Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                    int16_t k, int16_t b) {
    Vec3f low_ahead = effect_ahead(position, angle, 5.0f);
    Vec3f high_ahead = low_ahead;
    high_ahead.y += 5.0f;
    const auto five = [&](int32_t type, int16_t a) {
        // The second parameter packs the piece number with a flag for b: piece 3 is 0x1003 when b
        // is 0, otherwise 0x2003.
        for (int16_t i = 0; i < 5; i++)
            ef_request(type, &high_ahead, priority, angle, play, argument, a,
                       static_cast<int16_t>(i + (b == 0 ? 0x1000 : 0x2000)));
    };
    const bool winter = effect_season() == 3;
    if (k == 9) {
        effect_request_n(4, TREE_LEAF, position, priority, angle, play, argument, 9, 1);
        if (winter) effect_request_n(4, WINTER_TWIG, position, priority, angle, play, argument, 9, 0);
    } else if (k == 22) {
        ef_request(SAND_SPLASH, &low_ahead, priority, angle, play, argument, 2, 0);
    } else if (k == 11) {
        five(MIZUTAMA, 11);
    } else if (winter && k >= 0 && k <= 3) {
        five(YUKIDAMA, k);
    } else if (k == 8) {
        return;
    } else if (effect_weather() == kWeatherRain) {
        five(MIZUTAMA, k);
    } else {
        // Values 5 and 6 give GROUND_DUST the faster throw of 5.5 and the larger end size of 0.02.
        ef_request(GROUND_DUST, position, priority, angle, play, argument, k, b == 0 ? 5 : 6);
        ef_request(DUST_BILLOW, position, priority, angle, play, argument, k, b == 0 ? 1 : 2);
    }
}

} // namespace

int32_t ef_ground_burst_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                                 int16_t param_a, int16_t param_b) {
    // Without the service no effects are requested, but the instance is still spawned.
    if (effect_service() != nullptr) burst_requests(position, priority, angle, play, argument, param_a, param_b);
    return ef_spawn(GROUND_BURST_SET, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_ground_burst_set_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    // Make passes the address of its int16_t angle, so the type read here must match.
    e->work[0] = *static_cast<const int16_t*>(ct_arg);
    const Vec3f petals = effect_ahead(&e->pos, e->work[0], 30.0f);
    effect_flower_petals(e, play, &petals, 3, 4);
    e->timer = 0;
}
