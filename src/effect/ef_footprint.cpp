// FOOTPRINT: a walker's footprint in winter snow and on sand all year that lies on the slope and
// fades; on wet sand it rings at once and 10 frames later.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/m_collision_bg.h"

namespace {
// Carries the ground kind and walker's angle from the make function to the constructor, which
// rejects ground that takes no mark and otherwise lays the print on the slope. The struct is a
// local of the make function, so its pointer must not be kept. The move step therefore reads the
// kind from param_a, which holds the same value.
struct FootprintStart {
    int16_t kind;
    int16_t angle;
};
constexpr int16_t kWetSand = 11;
} // namespace

int32_t ef_footprint_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    const FootprintStart start{param_a, angle};
    return ef_spawn(FOOTPRINT, position, nullptr, play, &start, argument, priority, param_a, param_b);
}

void ef_footprint_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    const auto* start = static_cast<const FootprintStart*>(ct_arg);
    if (!effect_ground_takes_mark(start->kind)) {
        e->timer = 0;
        return;
    }
    // The lift of 2 keeps the print above the ground surface, and the ring requested below starts
    // at this height too.
    e->pos.y = m_collision_bg_ground_height_at(&e->pos) + 2.0f;
    e->work[2] = start->angle;
    effect_ground_tilt(&e->pos, &e->work[0], &e->work[1]);
    e->work[3] = effect_ground_is_sand(start->kind) ? 1 : 0;
    if (start->kind == kWetSand) ef_request(WATER_RING, &e->pos, e->priority, 0, play, e->argument, 2, 0);
    e->timer = 160;
    e->work[4] = 0;
}

void ef_footprint_move(effect_instance* e, PlayState* play) {
    // Work[4] marks the second ring as sent; without it a ring would follow on each step after age
    // 10.
    if (e->param_a != kWetSand || e->work[4] != 0 || 160.0f - e->time_left < 10.0f) return;
    ef_request(WATER_RING, &e->pos, e->priority, 0, play, e->argument, 2, 0);
    e->work[4] = 1;
}

void ef_footprint_draw(effect_instance* e, PlayState* play) {
    const float t = 160.0f - e->time_left;
    // Holds 150 until age 118, then fades to 0 at 159, just before the 160-frame life ends.
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(t, 118.0f, 159.0f, 150.0f, 0.0f)));
    const float d = effect_size_factor();
    effect_print_draw(e, play, {0.005f * d, 0.005f * d, 0.0075f}, alpha, true, &effect_ground_models.footprint);
}
