/*
 * Gives creature actors guarded access to effects, water flow and the player. The player tests all
 * go through creature_player, so without a usable player they answer false, or -1 for the action,
 * and the player library is not asked.
 */
#include "actor/creature/ac_creature_lib.h"

#include <cmath>

#include "effect/ef_service.h"
#include "game/m_collision_bg.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/m_environment.h"

void creature_effect(int32_t type, const Vec3f* position, uint16_t angle, PlayState* play, int32_t variant) {
    effect_service_table* effects = service_table_pointers().effect_service;
    if (effects != nullptr && effects->make != nullptr)
        effects->make(type, position, 2, static_cast<int16_t>(angle), play, 0xFFFF, static_cast<int16_t>(variant), 0);
}

int16_t creature_upstream(const Actor* actor) {
    Vec3f flow{};
    m_collision_bg_water_flow(&flow, creature_ground_attr(actor));
    // Adding 0x8000 is half a turn, which reverses the flow's direction. The cast wraps the sum:
    // 0x4000 becomes 0xC000, which is -0x4000 as a signed angle.
    return static_cast<int16_t>(angle_atan2_s16(flow.z, flow.x) + 0x8000);
}

// Height is ignored: offsets of 3 in x and 4 in z give 5, whatever the y values.
float creature_distance_xz(const Vec3f& a, const Vec3f& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

PlayerActor* creature_player(PlayState* play) {
    PlayerActor* p = play != nullptr ? m_player_of(play) : nullptr;
    // Only the real player (its own part of the lists) carries the service table behind its head.
    return p != nullptr && p->actor.profile_id == 0 && p->actor.part == kPartPlayer &&
                   p->service_table.ask_net_head != nullptr
               ? p
               : nullptr;
}

int32_t creature_player_action(PlayState* play) {
    PlayerActor* p = creature_player(play);
    return p != nullptr ? p->action : -1;
}

// The null check must stay on the left, since && then skips the library call.
bool creature_player_ground_target(PlayState* play) {
    return creature_player(play) != nullptr && player_lib_axe_target(play, nullptr) != 0;
}

bool creature_player_net_swing(PlayState* play) {
    return creature_player(play) != nullptr && player_lib_net_position(play, nullptr) != 0;
}

bool creature_player_work_hit(PlayState* play) {
    return creature_player(play) != nullptr && player_lib_tool_point(play, nullptr) != 0;
}
