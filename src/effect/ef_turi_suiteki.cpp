// TURI_SUITEKI: one water drop on a fixed arc that makes a ring where it falls back into water.
#include "effect/ef_assets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/m_collision_bg.h"
#include "static/gamemath/gamemath.h"

namespace {
// About 74.5 degrees. The constructor takes the life from it and draw the arc, so both follow a
// change here.
constexpr int16_t kLaunchElevation = 0x3500;
}

int32_t ef_turi_suiteki_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t param_b) {
    return ef_spawn(TURI_SUITEKI, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_turi_suiteki_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.0015f, 0.0015f, 0.0015f};
    // The arc is back at launch height after 12.85 counts. Adding 2 and truncating gives 14,
    // doubled to a life of 28, which leaves time to fall below the start.
    const auto half = static_cast<int32_t>(angle_sin_f32(kLaunchElevation) * 10.0f / 0.75f + 2.0f);
    e->work[0] = e->timer = static_cast<int16_t>(2 * half);
    // accel holds the sideways speeds that draw uses, not an acceleration.
    e->accel.x = random_float01() * 5.0f;
    e->accel.z = random_float01() * 5.0f;
}

void ef_turi_suiteki_move(effect_instance* e, PlayState* play) {
    Vec3f drop = e->velocity;
    if (!m_collision_bg_attr_is_water(m_collision_bg_ground_kind_at(&drop, nullptr))) return;
    const float h = m_collision_bg_water_height(&drop);
    // The drop must be at or under the surface, and the surface less than 10 above the launch
    // point. Clearing both counters ends the drop, so it makes one ring.
    if (h >= e->velocity.y && h < e->pos.y + 10.0f) {
        ef_request(WATER_RING, &e->velocity, 1, 0, play, 0, 3, 0);
        e->timer = 0;
        e->time_left = 0.0f;
    }
}

void ef_turi_suiteki_draw(effect_instance* e, PlayState* play) {
    const float d = static_cast<float>(e->work[0]) - e->time_left;
    // The heading is a share of a full circle: 3 of 8 gives 135 degrees. A param_b of 0 would
    // divide by zero and gives heading 0.
    const int16_t h =
        e->param_b != 0 ? effect_degrees(static_cast<float>(e->param_a) * 360.0f / static_cast<float>(e->param_b)) : 0;
    const float c = angle_cos_f32(kLaunchElevation), s = angle_sin_f32(kLaunchElevation);
    e->velocity.x = e->pos.x + c * (d * e->accel.x) * angle_sin_f32(h);
    e->velocity.z = e->pos.z + c * (d * e->accel.z) * angle_cos_f32(h);
    // With 8 counts gone the drop is 38.55 - 24, about 14.5 above its start.
    e->velocity.y = e->pos.y + s * d * 5.0f - 0.375f * d * d;
    effect_push_scaled_matrix(play, &e->velocity, &e->scale);
    effect_call(effect_translucent(play), &effect_models.drop);
}
