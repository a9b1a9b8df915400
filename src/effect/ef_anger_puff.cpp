// ANGER_PUFF: a puff of steam above an angry character, animated through five textures, red
// turning white.
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>

namespace {
// The entry count is tied to the factor 10 and the upper bound 9 in ef_anger_puff_make().
constexpr Vec3f kPuffSpots[10] = {{3, 0, 4},  {-4, 0, -1}, {1, 0, 1},  {2, 0, 4},  {-2, 0, 2},
                                  {3, 0, -4}, {2, 0, 4},   {1, 0, -3}, {-2, 0, 1}, {3, 0, -5}};
constexpr float kPuffHeights[5] = {0.0085f, 0.01445f, 0.0289f, 0.01445f, 0.0085f};
} // namespace

// Overwrites the caller's position with the puff's own: the chosen spot, 23 units up and 5 units
// ahead in the direction of angle.
int32_t ef_anger_puff_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                           int16_t, int16_t) {
    // A random value of 0.73 picks entry 7. The clamp keeps the index inside the table even if the
    // value reaches 1.0.
    const int32_t pick = std::clamp(static_cast<int32_t>(random_float01() * 10.0f), 0, 9);
    const Vec3f ahead = mark_turned({0.0f, 0.0f, 5.0f}, angle);
    const Vec3f& spot = kPuffSpots[pick];
    *position = {position->x + spot.x + ahead.x, position->y + spot.y + 23.0f + ahead.y,
                 position->z + spot.z + ahead.z};
    return ef_spawn(ANGER_PUFF, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_anger_puff_ct(effect_instance* e, PlayState*, const void*) {
    e->work[0] = effect_random_direction(nullptr, 3.0f, 14.0f, 0.0f);
    e->offset.z = -6.0f;
    e->timer = 26;
    sound_source_se_start(318, &e->pos);
}

void ef_anger_puff_move(effect_instance* e, PlayState* play) {
    // The puff rises only during its first four frames, about 12 units in all, then hangs there.
    // The frame factor keeps the height independent of the frame rate.
    if (mark_age(e, 26.0f) < 4.0f) e->offset.y += 3.0f * effect_frame_factor(play);
}

void ef_anger_puff_draw(effect_instance* e, PlayState* play) {
    mark_puff_draw(e, play, mark_age(e, 26.0f), 0.0085f, kPuffHeights, false);
}
