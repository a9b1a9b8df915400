// Walking: arrival at waypoints, the obstacle reaction with its detour search, where a villager
// may go, the walk circle around its home, the side probes and the structure in front.
#include "actor/npc/npc_procs.h"

#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "static/gamemath/gamemath.h"

#include <cmath>

namespace {

// Turns of 22.5, 45 and 90 degrees, since 0x10000 is a full circle, tried from the smallest up.
constexpr int16_t kDetourAngles[3] = {0x1000, 0x2000, 0x4000};

// Angle 0 points toward +z and 0x4000 toward +x; a negative distance gives the point on the
// opposite side.
Vec3f ahead(const Actor* a, int16_t angle, float distance) {
    return {a->world.pos.x + angle_sin_f32(angle) * distance, a->world.pos.y,
            a->world.pos.z + angle_cos_f32(angle) * distance};
}

// A walk to a fixed point (kind 3, sub-kind 1); none while a walk of kind 3 runs.
void walk_request(npc_actor* npc, const Vec3f& to, uint8_t mode) {
    if (npc->action_kind == 3) return;
    npc_request_argument argument{};
    argument.x = static_cast<int16_t>(to.x);
    argument.z = static_cast<int16_t>(to.z);
    argument.mode = mode;
    const uint8_t priority = npc->action_priority != 0 ? npc->action_priority : 1;
    npc_set_request(npc_base(npc), priority, 3, 1, &argument);
}

bool is_structure(uint16_t item) {
    return (item >= 0x5000 && item <= 0x50ED) || item == 0x5851 || (item >= 0xF005 && item <= 0xF0EA) || item == 0xF124;
}

// The probe goes toward smaller z whichever way the villager faces.
bool structure_at(const Actor* a, float dz) {
    const Vec3f at{a->world.pos.x, a->world.pos.y, a->world.pos.z - dz};
    const uint16_t* item = field_item_ptr_at_pos(&at);
    return item != nullptr && is_structure(*item);
}

} // namespace

// Works in two stages: reaching a detour's waypoint only makes the goal the new waypoint and still
// answers false; true comes once waypoint and goal are the same point.
bool npc_walk_arrived(npc_actor* npc) {
    const Actor* a = npc_base(npc);
    const float dx = npc->waypoint_x - a->world.pos.x, dz = npc->waypoint_z - a->world.pos.z;
    // arrival_sq is a squared distance, which saves the root; without a positive value the 72
    // stands for about 8.5 units.
    const float limit = npc->arrival_sq > 0.0f ? npc->arrival_sq : 72.0f;
    if (dx * dx + dz * dz >= limit) return false;
    if (npc->waypoint_x == npc->goal_x && npc->waypoint_z == npc->goal_z) return true;
    npc->waypoint_x = npc->goal_x;
    npc->waypoint_z = npc->goal_z;
    npc->waypoint_mode = 0;
    return false;
}

// npc_side_probes sets bit 1 for the side at +0x4000 and bit 2 for the opposite one. The search
// turns away from the blocked side, so 1 asks for side 1, which uses negative angles.
void npc_obstacle_reaction(npc_actor* npc, PlayState*) {
    const Actor* a = npc_base(npc);
    switch (npc->blocked) {
    case 1:
        if (npc->waypoint_mode != 3) npc_detour_search(npc, 1);
        break;
    case 2:
        if (npc->waypoint_mode != 3) npc_detour_search(npc, 0);
        break;
    case 3:
        // With both sides blocked, a walk without a detour turns 112.5 degrees to a random side; a
        // running detour searches again on the side it already took, as side 0 sets mode 1 and
        // side 1 sets mode 2.
        if (npc->waypoint_mode == 0) {
            const int16_t turn = random_float01() < 0.5f ? 0x5000 : -0x5000;
            walk_request(npc, ahead(a, static_cast<int16_t>(a->shape_angle.y + turn), 40.0f), 0);
        } else if (npc->waypoint_mode == 1) {
            npc_detour_search(npc, 0);
        } else if (npc->waypoint_mode == 2) {
            npc_detour_search(npc, 1);
        }
        break;
    default: break;
    }
}

void npc_detour_search(npc_actor* npc, int32_t side) {
    const Actor* a = npc_base(npc);
    const uint8_t mode = side == 0 ? 1 : 2;
    for (int32_t depth = 0; depth < 3; depth++) {
        const int16_t offset = side == 0 ? kDetourAngles[depth] : static_cast<int16_t>(-kDetourAngles[depth]);
        const Vec3f p = ahead(a, static_cast<int16_t>(a->shape_angle.y + offset), 80.0f);
        // A villager that has not moved or turned gets the same points again, so skipping the
        // current waypoint passes on to the next larger turn.
        if (!npc_may_enter(npc, p.x, p.z) || (p.x == npc->waypoint_x && p.z == npc->waypoint_z)) continue;
        // The smallest turn only moves the waypoint and keeps the goal, to which npc_walk_arrived
        // returns later; larger turns request a new walk.
        if (depth == 0) {
            npc->waypoint_x = p.x;
            npc->waypoint_z = p.z;
            npc->waypoint_mode = mode;
        } else {
            walk_request(npc, p, mode);
        }
        return;
    }
    walk_request(npc, ahead(a, static_cast<int16_t>(a->shape_angle.y + 0x8000), 40.0f), 0);
}

bool npc_may_enter(const npc_actor* npc, float x, float z) {
    if (npc->ground_check_mode != 3 || (npc->flags & kNpcFlagNoGroundCheck)) return true;
    if (npc->inside_circle) {
        const float dx = x - npc->home_x, dz = z - npc->home_z;
        return dx * dx + dz * dz < npc->walk_radius * npc->walk_radius;
    }
    const Actor* a = npc_base(npc);
    // Without inside_circle the villager keeps to the 640-unit square it stands in, less a margin:
    // at x = 700 with a radius of 20, x may lie between 660 and 1260, ends excluded.
    const float left = std::floor(a->world.pos.x / 640.0f) * 640.0f;
    const float top = std::floor(a->world.pos.z / 640.0f) * 640.0f;
    const float r = npc->ground_check_radius;
    return x > left + r && x < left + 640.0f - r && z > top + r && z < top + 640.0f - r;
}

// Outside the circle the push-back leads to its nearest point; it moves only a villager that has
// been inside once (and does not follow the player in sub-kind 2).
void npc_walk_circle(npc_actor* npc) {
    if ((npc->flags & kNpcFlagNoWalkCircle) || npc->ground_check_mode != 3) return;
    Actor* a = npc_base(npc);
    const float dx = a->world.pos.x - npc->home_x, dz = a->world.pos.z - npc->home_z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    const bool outside = distance > npc->walk_radius;
    if (!npc->inside_circle) {
        if (!outside && npc->structure_front == 0) npc->inside_circle = 1;
        return;
    }
    if (!outside) return;
    const bool following =
        npc->action_sub_kind == 2 && (npc->target_actor == nullptr || npc->target_actor->part == kPartPlayer);
    if (following) return;
    // At distance 120 with radius 100, k is 1/6, which takes 20 units off along the line to the
    // home.
    const float k = (distance - npc->walk_radius) / distance;
    a->world.pos.x -= dx * k;
    a->world.pos.z -= dz * k;
}

void npc_side_probes(npc_actor* npc, PlayState*) {
    const Actor* a = npc_base(npc);
    const int16_t across = static_cast<int16_t>(a->shape_angle.y + 0x4000);
    for (int32_t i = 0; i < 2; i++) {
        const Vec3f p = ahead(a, across, i == 0 ? 20.0f : -20.0f);
        float rise = 0.0f;
        // A step of 20 units up or down blocks the side; a point the villager may not enter gets
        // exactly 20 to count as blocked too. Bits are only added here, not cleared.
        if (npc_may_enter(npc, p.x, p.z))
            rise = m_collision_bg_ground_height_flat(&p, 0.0f) - a->world.pos.y;
        else if (npc->ground_check_mode == 3)
            rise = 20.0f;
        if (std::fabs(rise) >= 20.0f) npc->blocked |= i == 0 ? 1 : 2;
    }
}

uint8_t npc_structure_front(const npc_actor* npc) {
    if (npc->flags & kNpcFlagNoStructureFront) return 0;
    const Actor* a = npc_base(npc);
    // The nearer point is tested first, so 2 wins when both hold a structure.
    if (structure_at(a, 40.0f)) return 2;
    if (structure_at(a, 80.0f)) return 1;
    return 0;
}
