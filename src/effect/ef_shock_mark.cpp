// SHOCK_MARK: a jagged mark that flashes from red through yellow and fades in 14 frames.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"

#include <algorithm>

namespace {
// What the make hands the ct.
struct ShockStart {
    Vec3f velocity;
    Vec3f accel;
    float size;
};
// Size, red, green, blue, alpha.
constexpr float kShockKeys[7][5] = {{0.019f, 255, 0, 0, 200},     {0.02375f, 255, 128, 0, 227},
                                    {0.0285f, 255, 255, 0, 255},  {0.026125f, 255, 191, 0, 191},
                                    {0.02375f, 255, 128, 0, 128}, {0.021375f, 255, 63, 0, 63},
                                    {0.019f, 255, 0, 0, 0}};
} // namespace

// The start values are a local object, so the ct copies them into the effect and keeps no pointer
// to them.
int32_t ef_shock_mark_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                           int16_t) {
    const Vec3f offset{0.0f, 4.0f, 6.0f};
    const ShockStart start{{0.0f, 1.0f, 0.0f}, {0.0f, -0.1f, 0.0f}, 1.0f};
    return ef_spawn(SHOCK_MARK, position, &offset, play, &start, argument, priority, 0, 0);
}

void ef_shock_mark_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const auto* start = static_cast<const ShockStart*>(ct_arg);
    e->velocity = start->velocity;
    e->accel = start->accel;
    e->scale = {start->size, start->size, start->size};
    e->timer = 14;
    e->work[0] = 0;
}

void ef_shock_mark_move(effect_instance* e, PlayState*) {
    // The first work slot is a latch: the sound starts on the first move, and later moves return
    // at once.
    if (e->work[0] != 0) return;
    sound_source_se_start(45, &e->pos);
    e->work[0] = 1;
}

void ef_shock_mark_draw(effect_instance* e, PlayState* play) {
    // One key lasts two frames, so the seven keys cover ages 0 to 12, and the clamp holds the
    // last, fully transparent key until the effect ends.
    const float k = std::clamp(mark_age(e, 14.0f) / 2.0f, 0.0f, 6.0f);
    const auto i = static_cast<int32_t>(k);
    // Stops the second index at the last row, where the first index can also arrive. At age 3 the
    // position is 1.5, halfway between rows 1 and 2, giving size 0.026125, green 191.5 and alpha
    // 241.
    const int32_t j = std::min(i + 1, 6);
    const float u = k - static_cast<float>(i);
    float v[5];
    for (int c = 0; c < 5; c++) v[c] = kShockKeys[i][c] + (kShockKeys[j][c] - kShockKeys[i][c]) * u;
    // The scale has to be set before the matrix is pushed, and it replaces whatever size the ct
    // stored.
    e->scale = {v[0], v[0], v[0]};
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x80, effect_rgba(mark_byte(v[1]), mark_byte(v[2]), mark_byte(v[3]), mark_byte(v[4])));
    effect_call(list, &effect_mark_models.shock);
}
