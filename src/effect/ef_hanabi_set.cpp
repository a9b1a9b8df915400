// HANABI_SET: a 200-frame volley between the player and the lake that fires the bursts of one of
// eight timed patterns at random spots; the finale patterns in the event's last hour.
#include <cstdio>

#include "effect/ef_hanabi.h"
#include "effect/ef_util.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/svc_player.h"
#include "port/core/globals.h"
#include "static/gamemath/gamemath.h"

namespace {

// Frames count from the start of the volley. A pattern's entries must be in ascending frame order,
// because the firing loop stops at the first one not yet due; equal frames go off together.
struct HanabiEntry {
    int16_t frame;
    int16_t type;
};
struct HanabiPattern {
    const HanabiEntry* entries;
    int32_t count;
};

constexpr int16_t Y = HANABI_Y, B = HANABI_B, D = HANABI_B_DOUBLE, H = HANABI_H;
const HanabiEntry kPattern0[] = {{0, H}, {30, H}, {50, H}, {120, B}, {190, B}};
const HanabiEntry kPattern1[] = {{0, B}, {50, B}, {80, B}, {140, D}, {190, D}};
const HanabiEntry kPattern2[] = {{0, Y}, {50, Y}, {80, Y}, {140, D}, {190, D}};
const HanabiEntry kPattern3[] = {{0, H}, {50, Y}, {80, Y}, {140, B}, {190, B}};
const HanabiEntry kPattern4[] = {{0, H}, {20, H}, {50, D}, {90, D}, {140, H}, {160, B}, {170, B}, {170, B}};
const HanabiEntry kPattern5[] = {{0, B}, {20, D}, {50, D}, {90, Y}, {140, Y}, {160, H}, {170, D}, {170, D}};
const HanabiEntry kPattern6[] = {{0, D}, {20, D}, {50, H}, {90, H}, {140, Y}, {160, Y}, {170, Y}, {170, Y}};
const HanabiEntry kPattern7[] = {{0, Y}, {10, Y}, {20, Y}, {30, Y}, {140, D}, {160, D}, {170, D}, {190, D}};
// The constructor relies on this order: patterns 0 to 3 are the ordinary ones and 4 to 7 the
// finale ones. Each count must match its array's length.
const HanabiPattern kPatterns[8] = {{kPattern0, 5}, {kPattern1, 5}, {kPattern2, 5}, {kPattern3, 5},
                                    {kPattern4, 8}, {kPattern5, 8}, {kPattern6, 8}, {kPattern7, 8}};
constexpr int32_t kFireworksEvent = 0x20;

// Halfway between the player and the lake centre, 40 units nearer the front; (0, 0, 0) without
// either.
Vec3f set_position(PlayState* play) {
    Vec3f lake;
    const Actor* player = player_lib_get_actor(play);
    // The player is tested first, and lake is read only after the lookup has succeeded in filling
    // it. With the lake at z 800 and the player at z 1000 the result is 900 - 40 = 860; y is the
    // lake's own.
    if (player == nullptr || !hanabi_lake_position(&lake)) return {};
    return {(lake.x + player->world.pos.x) / 2.0f, lake.y, (lake.z + player->world.pos.z) / 2.0f - 40.0f};
}

bool hidden_block(const Vec3f& point) {
    int32_t column, row;
    // The column and row are read only if the conversion succeeds, so a point outside the field
    // counts as not hidden.
    return field_pos_to_block(&column, &row, &point) && field_block_has_any_flag(column, row, kHanabiHiddenFlags);
}

} // namespace

int32_t ef_hanabi_set_make(Vec3f*, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t, int16_t) {
    const Vec3f at = set_position(play);
    return ef_spawn(HANABI_SET, &at, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_hanabi_set_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 200;
    // A roll of 637 gives 637 % 4 = 1, which becomes pattern 5 in the finale hour.
    int16_t pattern = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 1000.0f) % 4);
    const int16_t finale = game_clock().now.hour == event_last_hour(kFireworksEvent) ? 1 : 0;
    if (finale != 0) pattern = static_cast<int16_t>(pattern + 4);
    e->work[0] = pattern;
    e->work[1] = finale;
    e->work[2] = 0;
}

void ef_hanabi_set_move(effect_instance* e, PlayState* play) {
    // The centre is worked out again on every move, so later bursts follow the player as they
    // walk.
    e->pos = set_position(play);
    const float t = 200.0f - e->time_left;
    const HanabiPattern& pattern = kPatterns[e->work[0] & 7];
    int32_t next = e->work[2];
    // Fires everything that has come due, so a long frame skips no entry: if t goes from 165 to
    // 171 in pattern 4, both entries at 170 fire. Saving next in work[2] afterwards keeps each
    // from firing twice.
    for (; next < pattern.count && pattern.entries[next].frame <= t; next++) {
        Vec3f point;
        point.x = e->pos.x + random_float01() * 250.0f - 125.0f;
        point.y = e->pos.y;
        point.z = e->pos.z + random_float01() * 250.0f - 125.0f;
        int16_t type = pattern.entries[next].type;
        // The camera test uses the volley's centre and the flag test each burst's own point.
        // Either one swaps in the dummy, so the flash and bang still happen.
        if (!effect_in_camera_block(&e->pos) || hidden_block(point)) type = HANABI_DUMMY;
        if (pc_verbose)
            std::printf("[HANABI] set mv: burst id=%d dummy=%d pos=(%.1f, %.1f, %.1f) t=%.1f\n", type,
                        type == HANABI_DUMMY ? 1 : 0, point.x, point.y, point.z, t);
        // work[1] travels as the burst's param_a, which is what brightens the flash in a finale.
        ef_request(type, &point, e->priority, 0, play, e->argument, e->work[1], 0);
    }
    e->work[2] = static_cast<int16_t>(next);
}
