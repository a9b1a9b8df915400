// NET_SWING_SET: the effects of a net swing: leaves from a bush, or a splash over water.
#include "effect/ef_sets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/m_collision_bg.h"
#include "game/m_sound.h"
#include "game/m_actor.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

// Turns one swing into requests for other effects. kind is the ground attribute; param_b 0 selects
// the bush case and any other value the water case. A swing that does not fit its case returns
// without a request or sound.
void net_swing_requests(const Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                        int16_t kind, int16_t param_b) {
    if (param_b == 0) {
        // Leaves need attribute 9 and a net less than 10 units above the ground: 9.9 passes, 10
        // does not.
        if (kind != 9 || position->y - m_collision_bg_ground_height(nullptr, position, 0.0f) >= 10.0f) return;
        effect_request_n(5, TREE_LEAF, position, priority, angle, play, argument, 9, 3);
        // Season 3 adds four twigs on top of the five leaves; it does not replace them.
        if (effect_season() == 3) effect_request_n(4, WINTER_TWIG, position, priority, angle, play, argument, 9, 0);
        return;
    }
    // Attribute 11 splashes too, whatever the water test says about it.
    if (!m_collision_bg_attr_is_water(static_cast<uint32_t>(kind)) && kind != 11) return;
    // The negative distance puts the splash 13 units against the angle. The drops, the rings and
    // the sound share this raised point, while the crown uses the position as given.
    Vec3f q = effect_ahead(position, angle, -13.0f);
    q.y += 5.0f;
    for (int32_t k = 0; k < 8; k++) {
        // Eight drops stand 0x2000 (45 degrees) apart, which fills the full turn. 182.04445 is
        // 65536 / 360, so the random part is 40 degrees times the centred value in 16-bit units;
        // the narrowing cast below wraps sums past half a turn.
        const auto spread = static_cast<int32_t>(random_float_centered() * 40.0f * 182.04445f);
        // 0x5000 is drop kind 5 with fan index 0, so the directions around the circle come from
        // the angle passed here.
        ef_request(MIZUTAMA, &q, priority, static_cast<int16_t>(k * 0x2000 + spread), play, argument, kind, 0x5000);
    }
    ef_request(WATER_CROWN, position, priority, angle, play, argument, 0, 0);
    ef_request(WATER_RING, &q, priority, 0, play, argument, 0, 0);
    // Smaller rings stepping from the splash towards the player.
    if (const Actor* player = player_lib_get_actor(play)) {
        // A sixth of the way to the player for each ring, so the three lie at 1/6, 1/3 and 1/2.
        // With the player 60 units off in x they are at 10, 20 and 30; the height stays that of
        // the splash.
        const float dx = (player->world.pos.x - q.x) / 6.0f, dz = (player->world.pos.z - q.z) / 6.0f;
        for (int16_t i = 1; i <= 3; i++) {
            const Vec3f at{q.x + i * dx, q.y, q.z + i * dz};
            ef_request(WATER_RING, &at, priority, 0, play, argument, i, 0);
        }
    }
    // Outside the player test, so the sound starts even when there is no player and the stepping
    // rings are left out.
    sound_source_se_start(348, &q);
}

} // namespace

// The requests need the service table, but the instance is spawned with or without it. They go out
// before the spawn, so a full pool that refuses this instance does not hold them back.
int32_t ef_net_swing_set_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                              int16_t param_a, int16_t param_b) {
    if (effect_service() != nullptr) net_swing_requests(position, priority, angle, play, argument, param_a, param_b);
    return ef_spawn(NET_SWING_SET, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

// The constructor is the whole life of the instance, as its move and draw in the profile table do
// nothing.
void ef_net_swing_set_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    // Stored before the petal call, which is handed the instance and so finds the angle already in
    // place.
    e->work[0] = *static_cast<const int16_t*>(ct_arg);
    effect_flower_petals(e, play, &e->pos, 2, 2);
    // Replaces the default life of 10 set by the spawn; the copied time left is then 0 and the
    // first end test succeeds.
    e->timer = 0;
}
