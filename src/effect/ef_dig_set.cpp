// DIG_SET: the effects of digging, filling and hitting the ground, by mode (param_b) and ground
// kind (param_a); no draw, it ends at its first step.
#include "effect/ef_sets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/m_collision_bg.h"
#include "game/m_weather.h"
#include "game/m_actor.h"
#include "game/svc_player.h"

namespace {

// Both bounds belong to the range.
bool kind_in(int16_t k, int16_t lo, int16_t hi) { return k >= lo && k <= hi; }

void dig_requests(const Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                  int16_t kind, int16_t mode) {
    // Halfway between the position and the point 30 ahead of the player.
    const Actor* player = player_lib_get_actor(play);
    // With no player the position itself stands in, which puts the point p 15 units ahead of it.
    const Vec3f ahead = effect_ahead(player != nullptr ? &player->world.pos : position, angle, 30.0f);
    Vec3f p{(position->x + ahead.x) * 0.5f, position->y, (position->z + ahead.z) * 0.5f};
    // Shortens the calls below. The two parameters come before the angle here, the reverse of the
    // order in ef_request.
    const auto request = [&](int32_t type, const Vec3f* at, int16_t a, int16_t b, int16_t at_angle) {
        ef_request(type, at, priority, at_angle, play, argument, a, b);
    };
    const bool winter = effect_season() == 3;
    switch (mode) {
    case 1:
        // Kind 9 sheds leaves at the player instead of throwing stars, with twigs added in winter.
        if (kind == 9) {
            const Vec3f* at = player != nullptr ? &player->world.pos : position;
            effect_request_n(5, TREE_LEAF, at, priority, angle, play, argument, kind, 1);
            if (winter) effect_request_n(5, WINTER_TWIG, at, priority, angle, play, argument, kind, 0);
            return;
        }
        // On kinds 0 to 2 and 4 to 6 the stars appear only where the ground at p stands at least
        // 10 above it. With p.y at 20, ground at 25 gives nothing and ground at 40 gives stars;
        // other kinds skip the test.
        if ((kind_in(kind, 0, 2) || kind_in(kind, 4, 6)) &&
            m_collision_bg_ground_height(nullptr, &p, 0.0f) < p.y + 10.0f)
            return;
        p.y += 11.0f;
        request(STAR, &p, kind, 0, static_cast<int16_t>(angle + 0x1000));
        request(STAR, &p, kind, 1, static_cast<int16_t>(angle + 0x1000));
        return;
    case 0:
        p.y += 10.0f;
        for (int16_t b = 0; b <= 5; b++) request(DIRT_CLOD, &p, kind, b, angle);
        return;
    case 3:
        p.y += 10.0f;
        // Mode 3 throws only the last three of the six clods that mode 0 throws.
        for (int16_t b = 3; b <= 5; b++) request(DIRT_CLOD, &p, kind, b, angle);
        return;
    // Modes other than 0, 1 and 3 reach the code below.
    default: break;
    }
    p.y += 5.0f;
    // The order of these tests decides overlaps: winter on kinds 0 to 2 wins over rain, and kind
    // 22 throws sand even when it rains. Dust is left for whatever matches none of them.
    if (winter && kind_in(kind, 0, 2)) {
        for (int16_t b = 0x3002; b <= 0x3005; b++) request(YUKIDAMA, &p, kind, b, angle);
    } else if (kind == 22) {
        // Three splashes at -45, 0 and +45 degrees from the angle, each starting 15 units out in
        // its own direction.
        for (int16_t d = -0x2000; d <= 0x2000; d += 0x2000) {
            const auto direction = static_cast<int16_t>(angle + d);
            const Vec3f at = effect_ahead(&p, direction, 15.0f);
            request(SAND_SPLASH, &at, 3, 0, direction);
        }
    } else if (effect_weather() == kWeatherRain || kind == 11) {
        for (int16_t b = 0x3002; b <= 0x3005; b++) request(MIZUTAMA, &p, kind, b, angle);
        if (kind == 11) request(WATER_CROWN, &p, 1, 0, angle);
    } else {
        for (int16_t i = 0; i < 3; i++)
            request(GROUND_DUST, &p, kind, i, static_cast<int16_t>(angle - 0x2000 + i * 0x2000));
    }
}

} // namespace

int32_t ef_dig_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                        int16_t param_a, int16_t param_b) {
    // The requests go out here in the make, so they do not depend on this instance getting a slot.
    // Without a service they are skipped, but the spawn is still tried.
    if (effect_service() != nullptr) dig_requests(position, priority, angle, play, argument, param_a, param_b);
    return ef_spawn(DIG_SET, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_dig_set_ct(effect_instance* e, PlayState* play, const void* ct_arg) { effect_set_ct(e, play, ct_arg); }
