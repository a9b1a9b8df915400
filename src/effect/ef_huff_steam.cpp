// HUFF_STEAM: a puff of steam above a huffy character, a five-texture morph animation.
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"

namespace {
// Raises a puff briefly and hands its age to the shared puff drawing with these five heights,
// which swell to about 2.4 times the end values in the middle. The variant chosen by the requester
// travels from param_a through the ct argument into work[1].
constexpr float kSteamHeights[5] = {0.00595f, 0.00833f, 0.014161f, 0.00833f, 0.00595f};
} // namespace

int32_t ef_huff_steam_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t) {
    position->y += 23.0f;
    return ef_spawn(HUFF_STEAM, position, nullptr, play, &param_a, argument, priority, 0, 0);
}

void ef_huff_steam_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->work[1] = *static_cast<const int16_t*>(ct_arg);
    e->work[0] = effect_random_direction(nullptr, 1.5f, 16.0f, 0.0f);
    e->offset.z = 10.0f;
    e->timer = 26;
    sound_source_se_start(315, &e->pos);
}

void ef_huff_steam_move(effect_instance* e, PlayState* play) {
    // Lifts the offset, not pos, by about 6 units in the first 4 frames, so pos stays at the spawn
    // point.
    if (mark_age(e, 26.0f) < 4.0f) e->offset.y += effect_frame_factor(play) * 1.5f;
}

void ef_huff_steam_draw(effect_instance* e, PlayState* play) {
    mark_puff_draw(e, play, mark_age(e, 26.0f), 0.00595f, kSteamHeights, true);
}
