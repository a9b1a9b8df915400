// The player's collision: body collider, background checks, block keeping and block edges.
#include "game/m_player_bg.h"
#include "game/m_player_act.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "game/m_collision_bg.h"
#include "game/m_collision_obj.h"
#include "game/m_field_info.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/play.h"
#include "game/svc_messages.h"

// Registers the player's body cylinder for collision, picks how the position is tested against the
// background for the current action, and decides when and where the player passes from one
// 640-unit block to the next. An action number is turned into a check kind, and that kind selects
// one of the check functions. The edge tests share one numbering: 1 is +x, 2 is -x, 3 is -z, 4 is
// +z, and 0 means no crossing. The push test combines stick, position and a free path into such a
// number, and the clamp turns a number into the landing point beyond the edge.
uint8_t player_lib_edge_skip;
uint8_t player_bg_wide_edge;

namespace {

void join_list(PlayerActor* p, PlayState* play) {
    collider_check_list_add(play, &play->collision_check, &p->collider_body.head);
}

// The difference is cut to 16 bits so that it wraps at the half turn: 0x7F00 against a centre of
// -0x8000 gives -0x100, a distance of 256. Widening before abs keeps the extreme value -0x8000
// from overflowing.
bool within_window(int16_t angle, int16_t centre, int32_t window) {
    return std::abs(static_cast<int32_t>(static_cast<int16_t>(angle - centre))) < window;
}

} // namespace

void m_player_collider_update(PlayerActor* p, PlayState* play) {
    collider_pipe_set_center(&p->actor, &p->collider_body);
    join_list(p, play);
}

void m_player_collider_update_weighted(PlayerActor* p, PlayState* play) {
    // Replaces the weight that the action change took from the attribute table; only a speed of
    // exactly zero counts as standing.
    p->actor.collision.weight = p->actor.speed == 0.0f ? 254 : 50;
    m_player_collider_update(p, play);
}

void m_player_collider_update_root(PlayerActor* p, PlayState* play) {
    // Starts from the actor's own position, so the cylinder stays there when no animation or
    // joints are loaded.
    Vec3f root = p->actor.world.pos;
    if (p->anime_main.animation != nullptr && p->anime_main.joints != nullptr)
        keyframe_root_world_position(&root, &p->actor.world.pos, 0.0f, 1000.0f, 0.0f, p->actor.shape_angle.y,
                                     &p->actor.scale, &p->anime_main, 0);
    GeomCylinder& c = p->collider_body.cylinder;
    // Only x and z follow the animated root, while the height stays the actor's. The casts drop
    // the fraction towards zero, so 12.9 becomes 12 and -12.9 becomes -12.
    c.centre.x = static_cast<int16_t>(root.x);
    c.centre.y = static_cast<int16_t>(p->actor.world.pos.y);
    c.centre.z = static_cast<int16_t>(root.z);
    join_list(p, play);
}

void m_player_keep_in_block(PlayerActor* p) {
    Vec3f push;
    m_collision_bg_keep_in_block(&push, &p->actor, 18.0f, 0.0f);
}

void m_player_bg_check_walls(PlayerActor* p) {
    Vec3f push;
    m_collision_bg_check_actor(&push, &p->actor, 18.0f, 0.0f, 1, 0, 1);
}

void m_player_bg_check(PlayerActor* p) {
    m_player_bg_check_walls(p);
    // Block keeping comes second so that the block limit is applied to the position the wall check
    // leaves.
    m_player_keep_in_block(p);
}

void m_player_bg_check_ground(PlayerActor* p) {
    Vec3f push;
    m_collision_bg_check_point(&push, &p->actor, 18.0f, 0.0f, 0);
}

void m_player_bg_check_walk(PlayerActor* p) {
    // This condition has to match the one in m_player_block_edge_margin: there the edge counts as
    // reached only within 0.20001, which block keeping at 18 units would prevent.
    if (player_lib_border_mode() == 1 && !act_demo_playback())
        m_player_bg_check_walls(p);
    else
        m_player_bg_check(p);
}

int32_t m_player_bg_check_kind(int32_t a) {
    // Both ends of a pair are inclusive, and a single action is written as a pair of equal
    // numbers. The four lists do not overlap, so their order does not affect the result. An action
    // in none of them, such as 26, gets 0 and no check.
    auto any = [a](std::initializer_list<std::pair<int, int>> ranges) {
        for (auto [lo, hi] : ranges)
            if (a >= lo && a <= hi) return true;
        return false;
    };
    if (any({{1, 1},
             {3, 7},
             {11, 12},
             {14, 14},
             {30, 30},
             {33, 33},
             {37, 41},
             {44, 75},
             {82, 83},
             {85, 91},
             {96, 100},
             {103, 103},
             {106, 109},
             {111, 111},
             {120, 120}}))
        return 1;
    if (any({{2, 2}, {15, 15}, {18, 18}, {80, 80}, {104, 105}, {118, 119}})) return 2;
    if (any({{19, 23}, {25, 25}, {31, 32}})) return 3;
    if (any({{8, 10}, {13, 13}, {42, 43}})) return 4;
    return 0;
}

void m_player_bg_check_for_action(PlayerActor* p) {
    switch (m_player_bg_check_kind(p->action)) {
    case 1: m_player_bg_check(p); break;
    case 2: m_player_bg_check_walls(p); break;
    case 3: m_player_bg_check_ground(p); break;
    case 4: m_player_bg_check_walk(p); break;
    default: break;
    }
}

float m_player_block_edge_margin(void) {
    // The small excess over 18 lets a player held 18 units from the edge still pass the
    // comparisons with this margin.
    return player_lib_border_mode() == 1 && !act_demo_playback() ? 0.20001f : 18.00001f;
}

// Goes by the facing, not the stick, and needs the player to be moving. The x edges are tested
// before the z edges, so facing 0x2000 in the +x, +z corner gives 1 if that neighbour exists,
// otherwise 4. The limits are those of the 18-unit margin even in border mode.
int32_t m_player_block_edge_ahead(PlayerActor* p) {
    if (p->actor.speed == 0.0f) return 0;
    const float s = angle_sin_f32(p->actor.shape_angle.y), c = angle_cos_f32(p->actor.shape_angle.y);
    const Vec3f& pos = p->actor.world.pos;
    Vec3f local;
    field_world_to_block_local(&local, &pos);
    if (s > 0.0f && local.x >= 622.0f && field_block_neighbour_exists(&pos, 1)) return 1;
    if (s < 0.0f && local.x <= 18.00001f && field_block_neighbour_exists(&pos, 2)) return 2;
    if (c < 0.0f && local.z <= 18.00001f && field_block_neighbour_exists(&pos, 3)) return 3;
    if (c > 0.0f && local.z >= 622.0f && field_block_neighbour_exists(&pos, 4)) return 4;
    return 0;
}

int32_t m_player_block_edge_z(PlayerActor* p, int32_t angle, float margin) {
    const float c = angle_cos_f32(static_cast<int16_t>(angle));
    const Vec3f& pos = p->actor.world.pos;
    Vec3f local;
    field_world_to_block_local(&local, &pos);
    if (c < 0.0f && local.z <= margin && field_block_neighbour_exists(&pos, 3)) return 3;
    if (c > 0.0f && local.z >= 640.0f - margin && field_block_neighbour_exists(&pos, 4)) return 4;
    return 0;
}

bool m_player_block_edge_point(PlayState* play, const Vec3f* position, int32_t direction, bool check_actors) {
    const float m = m_player_block_edge_margin();
    Vec3f local;
    field_world_to_block_local(&local, position);
    // The block's world origin: x = 700 has a local x of 60, so ox is 640, and direction 1 with
    // the 18.00001 margin tests a point at about x = 1298.
    const float ox = position->x - local.x, oz = position->z - local.z;
    Vec3f point = *position;
    switch (direction) {
    case 1: point.x = ox + m + 640.0f; break;
    case 2: point.x = ox - m; break;
    case 3: point.z = oz - m; break;
    case 4: point.z = oz + m + 640.0f; break;
    default: return false;
    }
    // The distance is passed squared, so the limit is 36 units around the landing point.
    if (check_actors && m_player_npc_within(play, &point, 36.0f * 36.0f)) return false;
    return m_collision_bg_path_free(position, &point, 18.0f) != 0;
}

int32_t m_player_block_edge_push(PlayState* play, const Vec3f* position, uint16_t stick_angle, float threshold,
                                 int32_t window, bool check_actors) {
    // The title demo's recorded stick while it plays back.
    const float sx = m_player_stick_x(play), sy = m_player_stick_y(play);
    const float m = m_player_block_edge_margin();
    const float h = 640.0f - m;
    // Widens the zone on the near side only: with a margin of 18, a local x of 590 is too far from
    // the +x edge at 622 but inside the widened limit of 582. The landing point does not move.
    const float wide = player_bg_wide_edge ? 40.0f : 0.0f;
    Vec3f local;
    field_world_to_block_local(&local, position);
    const auto angle = static_cast<int16_t>(stick_angle);
    auto reach = [&](int32_t direction) {
        // With the skip flag set, neither the free path nor the actors near the landing point are
        // tested.
        return player_lib_edge_skip || m_player_block_edge_point(play, position, direction, check_actors);
    };
    // Once stick, angle and neighbour agree on a direction, that direction alone decides the
    // result: a failed position or path test returns 0 without trying the others.
    if (sx > threshold && within_window(angle, 0x4000, window) && field_block_neighbour_exists(position, 1))
        return local.x >= h - wide && reach(1) ? 1 : 0;
    if (sx < -threshold && within_window(angle, -0x4000, window) && field_block_neighbour_exists(position, 2))
        return local.x <= m + wide && reach(2) ? 2 : 0;
    // Stick up goes with -z, whose angle is the half turn; the cast turns 0x8000 into -0x8000 for
    // the wrapped comparison.
    if (sy > threshold && within_window(angle, static_cast<int16_t>(0x8000), window) &&
        field_block_neighbour_exists(position, 3))
        return local.z <= m + wide && reach(3) ? 3 : 0;
    if (sy < -threshold && within_window(angle, 0, window) && field_block_neighbour_exists(position, 4))
        return local.z >= h - wide && reach(4) ? 4 : 0;
    return 0;
}

void m_player_block_edge_clamp(const Vec3f* position, Vec3f* out, int32_t direction, float margin) {
    *out = *position;
    int32_t column, row;
    // Outside the block grid the output stays a plain copy of the position.
    if (!field_pos_to_block(&column, &row, position)) return;
    const float bx = 640.0f * static_cast<float>(column), bz = 640.0f * static_cast<float>(row);
    auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    // The coordinate along the edge is held inside the block by the margin, so a crossing near a
    // corner does not land in the edge zone of a second side.
    if (direction == 1 || direction == 2)
        out->z = clamp(out->z, bz + margin, bz + 640.0f - margin);
    else
        out->x = clamp(out->x, bx + margin, bx + 640.0f - margin);
    switch (direction) {
    case 1: out->x = bx + margin + 640.0f; break;
    case 2: out->x = bx - margin; break;
    case 3: out->z = bz - margin; break;
    // Every direction other than 1 to 3 ends here as +z, so a result of 0 from the edge tests must
    // be dropped before the call.
    default: out->z = bz + margin + 640.0f; break;
    }
}

bool m_player_flat_ahead(PlayerActor* p) {
    static constexpr float kDistances[4] = {0.0f, 28.284271f, 56.568542f, 84.85281f};
    static constexpr float kLateral[3] = {0.0f, 20.0f, -20.0f};
    const int16_t facing = p->actor.shape_angle.y;
    const float s = angle_sin_f32(facing), c = angle_cos_f32(facing);
    // Tests twelve points: four distances ahead, starting at the player's own position, each at
    // the centre and 20 units to either side. At facing 0, d moves along z and l along x. One
    // normal that leans in x or z is enough to fail.
    for (float d : kDistances) {
        for (float l : kLateral) {
            const Vec3f point = {p->actor.world.pos.x + d * s + l * c, p->actor.world.pos.y,
                                 p->actor.world.pos.z + d * c - l * s};
            Vec3f normal;
            m_collision_bg_ground_normal(&normal, &point);
            if (normal.x != 0.0f || normal.z != 0.0f) return false;
        }
    }
    return true;
}
