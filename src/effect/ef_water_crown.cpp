// WATER_CROWN: a small crown of water rising a little ahead of (or behind) where something hit
// the water, widening and flattening over its 10 frames.
#include "effect/ef_coin.h"
#include "effect/ef_coin_assets.h"
#include "effect/ef_draw.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

// Makes a crown that starts at its base size and then sinks and spreads as it fades. make moves
// the caller's own position, 10 along the angle for param_a 1 and 13 against it otherwise, and
// lifts it by 2. The constructor keeps the base size in offset.x, and move works out each scale
// from that, not from the last one. Move and draw both go by time_left, which starts at 10.
int32_t ef_water_crown_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    const float along = param_a == 1 ? 10.0f : -13.0f;
    position->x += angle_sin_f32(angle) * along;
    position->y += 2.0f;
    position->z += angle_cos_f32(angle) * along;
    return ef_spawn(WATER_CROWN, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_water_crown_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 10;
    // For param_a 2 the size grows with param_b: 50 gives 0.02 and 100 gives 0.03.
    e->offset.x = e->param_a == 2 ? e->param_b * 0.01f * 0.02f + 0.01f : 0.0126f;
    e->scale = {e->offset.x, e->offset.x, e->offset.x};
}

void ef_water_crown_move(effect_instance* e, PlayState*) {
    const float a = e->offset.x;
    const auto n = static_cast<int16_t>(static_cast<int32_t>(e->time_left));
    if (n < 10) {
        // time_left runs down, so the lerp is passed from its end to its start: at 4 the crown is
        // 1.2a wide and 0.85a high, at 0 it is 1.3a and 0.5a.
        const float xz = effect_lerp_by_frame(n, 0, 8, 1.3f * a, 1.1f * a);
        e->scale = {xz, effect_lerp_by_frame(n, 0, 8, 0.5f * a, 1.2f * a), xz};
    } else {
        e->scale = {a, a, a};
    }
}

void ef_water_crown_draw(effect_instance* e, PlayState* play) {
    const auto n = static_cast<int16_t>(static_cast<int32_t>(e->time_left));
    // Fades from 155 at 6 counts left to 50 at the end.
    const float alpha = effect_lerp_by_frame(n, 0, 6, 50.0f, 155.0f);
    effect_push_scaled_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0, effect_rgba(0, 255, 255, static_cast<uint8_t>(static_cast<int32_t>(alpha))));
    effect_env_colour(list, effect_rgba(255, 255, 255, 255));
    effect_call(list, &effect_coin_models.crown);
}
