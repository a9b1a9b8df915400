// Background collision: the walls of the unit square (height steps, split units, shore
// attributes, pairs of items), the item obstacles, and the push-out passes of the actor check.
#include "game/m_collision_bg.h"

#include "game/m_actor.h"
#include "game/m_field_info.h"
#include "static/gamemath/geometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Gathers what can block an actor into lists of walls and round obstacles, then works out how far
// to push the actor clear. m_collision_bg_build_unit_square reads the units; the build functions
// turn their heights, attributes and items into BgWall and BgObstacle entries, with extra walls
// between neighbouring obstacles. The push functions take those lists with a BgCheckContext, which
// supplies the last position and radius and collects contacts. A wall blocks from the side its
// normal points to, and its class decides whether heights matter.
constexpr float kDiag = 0.70710677f;

// The angle and normal must name the same direction, with nx the sine and nz the cosine of the
// angle. The kind picks the line in kind_segment.
struct Face {
    uint16_t angle;
    float nx, nz;
    uint8_t kind;
};

// Entries 0 to 3 lie on the unit's sides and face into it. Entries 4 to 7 are its two diagonals,
// each with both facings.
constexpr Face kTemplates[8] = {{0x0000, 0, 1, 0},           {0xC000, -1, 0, 3},        {0x4000, 1, 0, 1},
                                {0x8000, 0, -1, 2},          {0x2000, kDiag, kDiag, 4}, {0x6000, kDiag, -kDiag, 5},
                                {0xA000, -kDiag, -kDiag, 4}, {0xE000, -kDiag, kDiag, 5}};

// Template numbers of the attribute walls of 27-62 (-1: none).
constexpr int8_t kAttrWalls[36][2] = {{4, -1}, {5, -1}, {6, -1}, {7, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {3, -1},
                                      {3, -1}, {6, -1}, {5, -1}, {4, -1}, {5, -1},  {6, -1}, {7, -1}, {0, -1}, {1, -1},
                                      {2, -1}, {3, -1}, {0, -1}, {1, -1}, {2, -1},  {3, -1}, {0, 2},  {3, 2},  {3, 1},
                                      {0, 1},  {4, -1}, {5, -1}, {6, -1}, {7, -1},  {0, 2},  {3, 2},  {3, 1},  {0, 1}};

// c is how far a wall reaches past each end and d is twice that, the total added length. With 5
// and 10, the wall of a 40-wide unit is 50 long, so walls that meet overlap.
struct Overlap {
    float c, d;
};
Overlap overlap_of(int32_t option) { return option == 0 ? Overlap{5.0f, 10.0f} : Overlap{0.000001f, 0.000002f}; }

// The segment of a geometry kind on the unit with corner (x0, z0).
void kind_segment(BgWall* w, int kind, float x0, float z0, Overlap o) {
    const float c = o.c, d = o.d;
    // With c at 5 and x0 at 80, kind 0 runs from x 75 to 125. Kinds 0 and 1 start at the (x0, z0)
    // corner, which step_wall needs to put its start heights at the right end. Kinds 4 and 5 are
    // the diagonals.
    switch (kind) {
    case 0: w->sx = x0 - c, w->sz = z0, w->ex = x0 - c + 40 + d, w->ez = z0; break;
    case 1: w->sx = x0, w->sz = z0 - c, w->ex = x0, w->ez = z0 - c + 40 + d; break;
    case 2: w->sx = x0 - c + 40 + d, w->sz = z0 + 40, w->ex = x0 - c, w->ez = z0 + 40; break;
    case 3: w->sx = x0 + 40, w->sz = z0 - c, w->ex = x0 + 40, w->ez = z0 - c + 40 + d; break;
    case 4: w->sx = x0 - c, w->sz = z0 + 40 + c, w->ex = x0 - c + 40 + d, w->ez = z0 + c - d; break;
    default: w->sx = x0 - c, w->sz = z0 - c, w->ex = x0 - c + 40 + d, w->ez = z0 - c + 40 + d; break;
    }
    w->kind = static_cast<uint8_t>(kind);
}

void set_face(BgWall* w, uint16_t angle, float nx, float nz) {
    w->angle = static_cast<int16_t>(angle);
    w->nx = nx;
    w->nz = nz;
}

// The split kind the walls use: 5 when A = C and B differs from D, else 4.
int wall_split_kind(const BgUnitInfo* u) { return (u->a == u->c && u->b != u->d) ? 5 : 4; }

void split_wall(BgWallList* list, const BgUnitInfo* u, Overlap o) {
    const int kind = wall_split_kind(u);
    // Kind 4 separates corners A and C, kind 5 separates B and D. The names describe kind only: hi
    // may be the lower of the two, and the comparisons below then turn the face so that it points
    // to the lower half.
    const float hi = kind == 4 ? u->a : u->b, lo = kind == 4 ? u->c : u->d;
    if (hi == lo) return; // level halves: no step to block
    BgWall* w = m_collision_bg_wall_add(list);
    if (w == nullptr) return;
    kind_segment(w, kind, static_cast<float>(u->ux * 40), static_cast<float>(u->uz * 40), o);
    if (kind == 4)
        hi > lo ? set_face(w, 0x2000, kDiag, kDiag) : set_face(w, 0xA000, -kDiag, -kDiag);
    else
        hi > lo ? set_face(w, 0x6000, kDiag, -kDiag) : set_face(w, 0xE000, -kDiag, kDiag);
    // Each half is treated as level, so the wall has the same height at both ends. Halves at 60
    // and 40 give top 60 and bottom 40.
    w->start_top = w->end_top = std::fmax(hi, lo);
    w->start_bottom = w->end_bottom = std::fmin(hi, lo);
}

// A working copy, so the shore and split rules can change corners without touching the unit
// records.
struct Corners {
    float a, b, c, d;
};

// The corners a unit shows to its neighbour, with the shore rule applied; false: no wall.
bool step_corners(const BgUnitInfo* u, const BgUnitInfo* n, bool shore, Corners* cu, Corners* cn) {
    *cu = {u->a, u->b, u->c, u->d};
    *cn = {n->a, n->b, n->c, n->d};
    if (shore) {
        // A unit with attribute 27 to 35 gets a step only against attribute 23. Beside other
        // neighbours, a second shore unit included, there is no wall.
        const bool us = bg_in_range(u->attribute, 27, 35), ns = bg_in_range(n->attribute, 27, 35);
        if (us || ns) {
            if (us && n->attribute == 23) {
                // The whole shore unit counts as level at its lowest corner: corners 40, 40, 0, 0
                // all become 0.
                const float low = std::fmin(std::fmin(u->a, u->b), std::fmin(u->c, u->d));
                *cu = {low, low, low, low};
                return true;
            }
            if (ns && u->attribute == 23) {
                const float low = std::fmin(std::fmin(n->a, n->b), std::fmin(n->c, n->d));
                *cn = {low, low, low, low};
                return true;
            }
            return false;
        }
    }
    return true;
}

// Builds at most one wall on the edge between u and its -z or -x neighbour n, with separate
// heights at each end.
void step_wall(BgWallList* list, const BgUnitInfo* u, const BgUnitInfo* n, bool minus_z, bool shore, Overlap o) {
    if (u->split && n->split) return;
    Corners cu, cn;
    // Marks a unit that step_corners has already levelled, so the split adjustment below leaves it
    // alone.
    const bool u_shore = shore && bg_in_range(u->attribute, 27, 35) && n->attribute == 23;
    const bool n_shore = shore && bg_in_range(n->attribute, 27, 35) && u->attribute == 23;
    if (!step_corners(u, n, shore, &cu, &cn)) return;
    // The edge belongs to one half of a split unit, so both its ends take the height of that
    // half's corner off the diagonal. On the -z edge, A-D, that is D for kind 5 and A for kind 4.
    if (u->split && !u_shore) {
        const int k = wall_split_kind(u);
        if (minus_z)
            k == 5 ? cu.a = cu.d : cu.d = cu.a;
        else
            k == 5 ? cu.a = cu.b : cu.b = cu.a;
    }
    // The same for the neighbour, seen from its opposite edge: B-C on the -z side and D-C on the
    // -x side.
    if (n->split && !n_shore) {
        const int k = wall_split_kind(n);
        if (minus_z)
            k == 5 ? cn.c = cn.b : cn.b = cn.c;
        else
            k == 5 ? cn.c = cn.d : cn.d = cn.c;
    }
    // Shared edge: -z side U's A-D against N's B-C; -x side U's A-B against N's D-C.
    const float u0 = cu.a, u1 = minus_z ? cu.d : cu.b;
    // These are the same two ground points as u0 and u1: on the -z side, N's corner B meets U's
    // corner A.
    const float n0 = minus_z ? cn.b : cn.d, n1 = cn.c;
    // Equal heights at both ends leave no step, however much the edge slopes.
    if (n0 == u0 && n1 == u1) return;
    BgWall* w = m_collision_bg_wall_add(list);
    if (w == nullptr) return;
    // The wall faces the lower unit. If the heights cross along the edge, the neighbour counts as
    // the higher one.
    const bool higher = n0 > u0 || n1 > u1;
    kind_segment(w, minus_z ? 0 : 1, static_cast<float>(u->ux * 40), static_cast<float>(u->uz * 40), o);
    if (minus_z)
        higher ? set_face(w, 0x0000, 0, 1) : set_face(w, 0x8000, 0, -1);
    else
        higher ? set_face(w, 0x4000, 1, 0) : set_face(w, 0xC000, -1, 0);
    // The ends are kept apart so a step can taper off: U at 20, 20 against N at 40, 20 gives a top
    // of 40 at the start and 20 at the end.
    w->start_top = std::fmax(u0, n0);
    w->start_bottom = std::fmin(u0, n0);
    w->end_top = std::fmax(u1, n1);
    w->end_bottom = std::fmin(u1, n1);
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

} // namespace

int32_t m_collision_bg_wall_class(const BgWall* wall) {
    // Ownership comes first, so a wall of a moving object is class 2. Class 1 walls block at any
    // height; the other two are tested against the foot.
    if (wall->owner != nullptr) return 2;
    return wall->attr_wall ? 1 : 0;
}

BgWall* m_collision_bg_wall_add(BgWallList* list) {
    // A full list gives null and callers leave the wall out. This limit also lets
    // m_collision_bg_push_walls use fixed arrays.
    if (list->count >= kBgWallLimit) return nullptr;
    BgWall* w = &list->walls[list->count++];
    *w = BgWall{};
    return w;
}

// Gives up to two angles for the attribute at a position, with -1 for an unused place. Returns 0
// if there is none, as for attribute 31, whose table row is empty.
int32_t m_collision_bg_shore_wall_angles(int16_t out[2], const Vec3f* position) {
    out[0] = out[1] = -1;
    const uint32_t a = m_collision_bg_attr_at(position);
    if (!bg_in_range(a, 27, 62)) return 0;
    int32_t given = 0;
    for (int i = 0; i < 2; i++) {
        const int t = kAttrWalls[a - 27][i];
        if (t < 0) continue;
        // Half a turn from the wall's face, wrapping in 16 bits: 0x4000 gives 0xC000 and 0x8000
        // gives 0.
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(kTemplates[t].angle + 0x8000));
        given = 1;
    }
    return given;
}

void m_collision_bg_build_unit_square(BgUnitInfo* out, int32_t ux, int32_t uz, int32_t size) {
    // The size must be odd and out must hold size * size records. Size 3 covers one unit either
    // way with the centre at index 4. Rows run along x with z rising, so i - size is the -z
    // neighbour and i - 1 the -x one, as m_collision_bg_build_walls expects.
    const int32_t h = size / 2;
    int32_t i = 0;
    for (int32_t z = uz - h; z <= uz + h; z++)
        for (int32_t x = ux - h; x <= ux + h; x++) m_collision_bg_unit_info_at_unit(&out[i++], x, z);
}

void m_collision_bg_build_walls(BgWallList* list, const BgUnitInfo* square, int32_t size, int32_t option, int32_t mode,
                                int32_t was_on_ground, int32_t shore_rule) {
    const Overlap o = overlap_of(option);
    const bool shore = mode == 0 && shore_rule != 0;
    for (int32_t i = 0; i < size * size; i++) {
        const BgUnitInfo* u = &square[i];
        // With the shore rule on, a split unit of attribute 27 to 35 gets no diagonal wall, in
        // line with step_corners treating it as level.
        if (u->split && (mode == 1 || !(shore && bg_in_range(u->attribute, 27, 35)))) split_wall(list, u, o);
        // Looking back to the -z and -x neighbours handles each shared edge once. The first row
        // and first column have no such neighbour in the square.
        if (i >= size) step_wall(list, u, &square[i - size], true, shore, o);
        if (i % size != 0) step_wall(list, u, &square[i - 1], false, shore, o);
        // Attribute walls need mode 1 and an actor that was on the ground. The range check also
        // keeps the table index between 0 and 35.
        if (mode == 1 && was_on_ground && bg_in_range(u->attribute, 27, 62)) {
            for (int k = 0; k < 2; k++) {
                // Attribute 51 reads row 24, templates 0 and 2, and so gets walls on its -z and -x
                // sides.
                const int t = kAttrWalls[u->attribute - 27][k];
                if (t < 0) continue;
                BgWall* w = m_collision_bg_wall_add(list);
                if (w == nullptr) continue;
                kind_segment(w, kTemplates[t].kind, static_cast<float>(u->ux * 40), static_cast<float>(u->uz * 40), o);
                set_face(w, kTemplates[t].angle, kTemplates[t].nx, kTemplates[t].nz);
                // Makes the wall class 1, which is why no heights are filled in.
                w->attr_wall = 1;
            }
        }
    }
}

void m_collision_bg_build_pair_walls(BgWallList* list, const BgObstacle* obstacles, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        // Both orders of a pair come through, so two neighbouring obstacles take four places in
        // the wall list.
        for (int32_t j = 0; j < count; j++) {
            if (i == j) continue;
            const int32_t dx = obstacles[i].ux - obstacles[j].ux, dz = obstacles[i].uz - obstacles[j].uz;
            // Only the eight surrounding units count as neighbours; two obstacles on the same unit
            // get no wall.
            if (dx < -1 || dx > 1 || dz < -1 || dz > 1 || (dx == 0 && dz == 0)) continue;
            // A wall stops movement from its front only, so the line between two centres needs two
            // opposite faces. A pair lying along x faces +z and -z.
            Face faces[2];
            if (dz == 0) {
                faces[0] = {0x0000, 0, 1, 0};
                faces[1] = {0x8000, 0, -1, 0};
            } else if (dx == 0) {
                faces[0] = {0x4000, 1, 0, 3};
                faces[1] = {0xC000, -1, 0, 3};
            } else if (dx == dz) {
                faces[0] = {0x6000, kDiag, -kDiag, 5};
                faces[1] = {0xE000, -kDiag, kDiag, 5};
            } else {
                faces[0] = {0xA000, -kDiag, -kDiag, 4};
                faces[1] = {0x2000, kDiag, kDiag, 4};
            }
            for (const Face& f : faces) {
                BgWall* w = m_collision_bg_wall_add(list);
                if (w == nullptr) continue;
                w->sx = obstacles[i].x;
                w->sz = obstacles[i].z;
                w->ex = obstacles[j].x;
                w->ez = obstacles[j].z;
                set_face(w, f.angle, f.nx, f.nz);
                w->kind = f.kind;
                // Class 1 again: the line between two obstacles blocks whatever their height.
                w->attr_wall = 1;
            }
        }
    }
}

// Looks up the radius, height and kind for an item code. The outputs are written only when it
// returns 1, so they must not be read after a 0. The radii stay under 20, half a unit, which keeps
// the circle inside its own unit.
int32_t m_collision_bg_item_obstacle(uint16_t code, int32_t flat_on, float* radius, float* height, int16_t* kind) {
    auto any = [code](std::initializer_list<uint16_t> codes) {
        for (uint16_t c : codes)
            if (c == code) return true;
        return false;
    };
    auto set = [&](float r, float h, int16_t k) {
        *radius = r;
        *height = h;
        *kind = k;
        return 1;
    };
    // These codes count only when flat_on is set. They have no height and are kind 1, which
    // m_collision_bg_push_obstacles applies only in mode 1 to an actor that was on the ground.
    if (flat_on && ((code >= 17 && code <= 41) || code == 93 || code == 0xFE19)) return set(19, 0, 1);
    // This list and the three groups after it share radius 19 and differ in height: 30, 40, 60 and
    // 80.
    if (any({0x801, 0x806, 0x80E, 0x816, 0x81E, 0x826, 0x82E, 0x833, 0x838, 0x850, 0x855, 0x85E, 0x864}))
        return set(19, 30, 0);
    if (any({0x802, 0x807, 0x80F, 0x817, 0x81F, 0x827, 0x82F, 0x834, 0x839, 0x851, 0x856, 0x85F, 0x865}))
        return set(19, 40, 0);
    if (any({0x803, 0x808, 0x810, 0x818, 0x820, 0x828, 0x830, 0x835, 0x83A, 0x852, 0x857, 0x860, 0x866}))
        return set(19, 60, 0);
    if ((code >= 0x5E && code <= 0x61) || code == 0x69 || (code >= 0x78 && code <= 0x7A) ||
        (code >= 0x7F && code <= 0x82) || code == 0x804 || (code >= 0x809 && code <= 0x80C) ||
        (code >= 0x811 && code <= 0x814) || (code >= 0x819 && code <= 0x81C) || (code >= 0x821 && code <= 0x824) ||
        (code >= 0x829 && code <= 0x82C) || any({0x831, 0x836, 0x83B, 0x853, 0x861, 0x867, 0x868, 0xFE1A}) ||
        (code >= 0x858 && code <= 0x85B))
        return set(19, 80, 0);
    if (any({1, 112, 116, 123})) return set(10, 30, 0);
    if ((code >= 2 && code <= 4) || (code >= 113 && code <= 115) || (code >= 117 && code <= 119) ||
        (code >= 124 && code <= 126))
        return set(18, 30, 0);
    if ((code >= 99 && code <= 103) || (code >= 106 && code <= 111)) return set(19, 31.5f, 0);
    if ((code >= 0x900 && code <= 0x920) || code == 0xF102) return set(19, 45, 0);
    if (code >= 0xF001 && code <= 0xF004) return set(15, 50, 0);
    if (code == 0xF114 || code == 0xF122) return set(19, 160, 0);
    if (code == 0xFE30) return set(10, 45, 0);
    return 0;
}

int32_t m_collision_bg_unit_obstacle(BgObstacle* out, const BgUnitInfo* unit, int32_t flat_on, BgObstacleFilter filter,
                                     int32_t excluded_ux, int32_t excluded_uz) {
    if (unit->ux == excluded_ux && unit->uz == excluded_uz) return 0;
    // A nonzero answer from the filter means the item does not block.
    if (filter != nullptr && filter(unit->item, unit, flat_on) != 0) return 0;
    float radius, height;
    int16_t kind;
    if (!m_collision_bg_item_obstacle(unit->item, flat_on, &radius, &height, &kind)) return 0;
    // The middle of the unit: ux 3 gives x 140.
    const Vec3f centre = {static_cast<float>(unit->ux * 40 + 20), 0.0f, static_cast<float>(unit->uz * 40 + 20)};
    const float ground = m_collision_bg_ground_height_flat(&centre, 0.0f);
    *out = {centre.x, ground, centre.z, ground + height, radius, kind, unit->ux, unit->uz};
    return 1;
}

void m_collision_bg_build_obstacles(BgObstacle* list, int32_t* count, const BgUnitInfo* square, int32_t size,
                                    int32_t flat_on, BgObstacleFilter filter, int32_t excluded_ux,
                                    int32_t excluded_uz) {
    *count = 0;
    // The limit is tested before each unit, because a match is written straight into the next
    // place of the list.
    for (int32_t i = 0; i < size * size && *count < kBgObstacleLimit; i++)
        if (m_collision_bg_unit_obstacle(&list[*count], &square[i], flat_on, filter, excluded_ux, excluded_uz))
            (*count)++;
}

// ---- Plane geometry --------------------------------------------------------------------------

int32_t bg_plane_in_front(const BgWall* w, float px, float pz) {
    // A point exactly on the wall's line counts as in front.
    return w->nx * px + w->nz * pz - (w->nx * w->sx + w->nz * w->sz) >= 0.0f;
}

float bg_plane_distance(const BgWall* w, float px, float pz) {
    // The result is a true distance only for a normal of length 1. The sign is dropped, so it does
    // not tell the two sides apart.
    return std::fabs(w->nx * px + w->nz * pz - (w->nx * w->sx + w->nz * w->sz));
}

int32_t bg_plane_in_span(float px, float pz, float sx, float sz, float ex, float ez) {
    const float vx = ex - sx, vz = ez - sz;
    // Compares without dividing by the length. For a segment from (0, 0) to (40, 0), the point
    // (10, 5) gives 400 against 1600 and is in span. Both ends count as inside.
    const float t = (px - sx) * vx + (pz - sz) * vz;
    return t >= 0.0f && t <= vx * vx + vz * vz;
}

int32_t bg_plane_segments_cross(float px, float pz, float qx, float qz, float sx, float sz, float ex, float ez) {
    auto cross = [](float ax, float az, float bx, float bz, float cx, float cz) {
        return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
    };
    const float s1 = cross(px, pz, qx, qz, sx, sz), s2 = cross(px, pz, qx, qz, ex, ez);
    const float p1 = cross(sx, sz, ex, ez, px, pz), p2 = cross(sx, sz, ex, ez, qx, qz);
    // Each segment must have the other's ends strictly on opposite sides, so touching at an end or
    // lying along the same line is not a crossing.
    return s1 * s2 < 0.0f && p1 * p2 < 0.0f;
}

// Finds the wall's top and bottom beside a point and tells whether the top is at least 3 above the
// foot. With foot 20, a top of 23 blocks and 22 does not. out may be null.
int32_t m_collision_bg_wall_height_at(float out[2], float foot, const BgWall* w, float px, float pz) {
    float top = 0.0f, bottom = 0.0f;
    // Boxes have level walls, so either end will do.
    if (w->owner != nullptr) {
        top = w->end_top;
        bottom = w->end_bottom;
    } else if (w->kind <= 3) {
        const bool along_x = w->kind == 0 || w->kind == 2;
        const float span = along_x ? w->ex - w->sx : w->ez - w->sz;
        // Kind 2 runs towards -x, but then both the difference and the span are negative and t
        // still goes from 0 to 1. A span near zero uses the start height instead of dividing.
        const float t = std::fabs(span) < kGeomSmall ? 0.0f : ((along_x ? px - w->sx : pz - w->sz) / span);
        top = lerp(w->start_top, w->end_top, t);
        bottom = lerp(w->start_bottom, w->end_bottom, t);
    } else if (w->kind <= 5) {
        const float vx = w->ex - w->sx, vz = w->ez - w->sz;
        const float len_sq = vx * vx + vz * vz;
        float t = 0.0f;
        if (len_sq >= kGeomSmall * kGeomSmall) {
            // The point can stand off the diagonal, so it is first projected onto the line and the
            // height is read there.
            const float s = ((px - w->sx) * vx + (pz - w->sz) * vz) / len_sq;
            // The projection's fraction along x (along z on an upright segment).
            const float hx = w->sx + s * vx, hz = w->sz + s * vz;
            // Measured along x unless the segment has next to no width in x, where dividing by vx
            // would fail.
            t = std::fabs(vx) >= kGeomSmall ? (hx - w->sx) / vx : (hz - w->sz) / vz;
        }
        top = lerp(w->start_top, w->end_top, t);
        bottom = lerp(w->start_bottom, w->end_bottom, t);
    }
    if (out != nullptr) {
        out[0] = top;
        out[1] = bottom;
    }
    return top >= foot + 3.0f;
}

// ---- Contacts and pushes ---------------------------------------------------------------------

void m_collision_bg_record_contact(BgCheckContext* ctx, const float heights[2], int16_t angle, int16_t kind) {
    // Null heights keep the previous values. Given heights are stored even when the angle below is
    // already known.
    if (heights != nullptr) {
        ctx->contact_top = heights[0];
        ctx->contact_bottom = heights[1];
    }
    // One place for each angle, so an actor held against a wall by several tests does not use up
    // both contacts. Once both are taken, new angles are dropped.
    if (ctx->contacts[0].angle == angle || ctx->contacts[1].angle == angle) return;
    for (BgContact& c : ctx->contacts) {
        if (c.angle == kBgNoContact) {
            c = {angle, kind};
            return;
        }
    }
}

void m_collision_bg_push_obstacles(Vec3f* out, BgCheckContext* ctx, const Vec3f* position, const BgObstacle* list,
                                   int32_t count, int16_t mode) {
    *out = {0.0f, 0.0f, 0.0f};
    const float foot = position->y + ctx->ground_offset;
    for (int32_t i = 0; i < count; i++) {
        const BgObstacle* o = &list[i];
        const float lx = ctx->last_pos.x - o->x, lz = ctx->last_pos.z - o->z;
        // An obstacle whose circle already held the actor's last position does not push, so the
        // actor can walk out of it.
        if (std::sqrt(lx * lx + lz * lz) <= o->radius) continue;
        // A top less than 3 above the foot is low enough to pass over.
        if (o->kind == 0 && o->top < foot + 3.0f) continue;
        if (o->kind == 1 && !(mode == 1 && ctx->was_on_ground)) continue;
        // Includes the push so far, so each obstacle is tested against the point the earlier ones
        // left.
        const float px = position->x + out->x, pz = position->z + out->z;
        const float dx = px - o->x, dz = pz - o->z;
        const float d = std::sqrt(dx * dx + dz * dz);
        const float r = o->radius + ctx->radius;
        const float heights[2] = {o->top, o->bottom};
        const int16_t angle = static_cast<int16_t>(angle_atan2_s16(dz, dx));
        if (d < r) {
            // Stretches the offset until its length is r: at distance 15 with r 20, k is one third
            // and the point moves 5 outwards. The first form avoids dividing by a distance near
            // zero.
            const float k = d < kGeomSmall ? (r - d) : (r - d) / d;
            out->x += k * dx;
            out->z += k * dz;
            m_collision_bg_record_contact(ctx, o->kind == 0 ? heights : nullptr, angle, o->kind == 0 ? 0 : 1);
        } else if (d - r > 0.0f && d - r < 2.7f) {
            m_collision_bg_record_contact(ctx, o->kind == 0 ? heights : nullptr, angle, o->kind == 0 ? 0 : 1);
        }
    }
}

namespace {

// State shared by the wall tests. Each push changes cx and cz for the walls that follow, so their
// order affects the result, while the start is left as m_collision_bg_push_walls set it.
struct WallPass {
    BgCheckContext* ctx;
    Actor* actor;
    BgWallList* list;
    float cx, cz; // the tested point, corrected as the tests go
    float sx, sz; // the pulled-back start
};

void touched(WallPass& p, const BgWall* w, const float* heights) {
    m_collision_bg_record_contact(p.ctx, heights, w->angle, w->attr_wall);
    // The moving object learns who touched it. Without an actor, only the contact is noted.
    if (w->owner != nullptr && p.actor != nullptr) m_collision_bg_move_add_hit(w->owner, p.actor->profile_id, w->angle);
}

// Class 0 and 2 walls block only what their top reaches: the last foot height less 5, plus 3.
bool height_blocks(const WallPass& p, const BgWall* w, float px, float pz, float heights[2]) {
    // The heights array is not filled here, and callers pass null to touched for class 1.
    if (m_collision_bg_wall_class(w) == 1) return true;
    const float f = p.ctx->last_foot - 5.0f;
    // A cheap refusal before the height beside the point is worked out. With a last foot of 40,
    // walls whose higher end is below 38 do not block.
    if (std::fmax(w->start_top, w->end_top) < f + 3.0f) return false;
    return m_collision_bg_wall_height_at(heights, f, w, px, pz) != 0;
}

// Keeps the actor's circle off the flat length of a wall. The start must be in front of it and
// between its ends.
void segment_test(WallPass& p, const BgWall* w) {
    if (!bg_plane_in_front(w, p.sx, p.sz) || !bg_plane_in_span(p.sx, p.sz, w->sx, w->sz, w->ex, w->ez)) return;
    const float e = bg_plane_distance(w, p.cx, p.cz);
    const float r = p.ctx->radius;
    float heights[2] = {0, 0};
    const bool with_heights = m_collision_bg_wall_class(w) != 1;
    if (e < r) {
        if (!height_blocks(p, w, p.cx, p.cz, heights)) return;
        // The small extra puts the point just beyond the radius. At distance 12 with radius 18 it
        // moves 6.00001 along the normal.
        const float k = r - e + 0.00001f;
        p.cx += k * w->nx;
        p.cz += k * w->nz;
        touched(p, w, with_heights ? heights : nullptr);
    } else if (std::fabs(e - r) < 2.7f) {
        if (!height_blocks(p, w, p.cx, p.cz, heights)) return;
        touched(p, w, with_heights ? heights : nullptr);
    }
}

// The end is skipped when another wall has an end within 0.1 of the tested point and a face
// less than 0x3F00 below this wall's.
bool shared_end(const WallPass& p, const BgWall* self) {
    for (int32_t i = 0; i < p.list->count; i++) {
        const BgWall* o = &p.list->walls[i];
        if (o == self) continue;
        const bool near_start = std::fabs(o->sx - p.cx) < 0.1f && std::fabs(o->sz - p.cz) < 0.1f;
        const bool near_end = std::fabs(o->ex - p.cx) < 0.1f && std::fabs(o->ez - p.cz) < 0.1f;
        // The 16-bit difference wraps, so the test is one-sided: 0x2000 against 0x0000 gives
        // 0x2000 and skips the end, while the reverse gives 0xE000 and does not.
        if ((near_start || near_end) && static_cast<uint16_t>(self->angle - o->angle) < 0x3F00) return true;
    }
    return false;
}

// Handles a wall's ends as round corners, for a circle that overlaps an end point. Both the start
// and the tested point have to be in front.
void corner_test(WallPass& p, const BgWall* w) {
    if (!bg_plane_in_front(w, p.sx, p.sz) || !bg_plane_in_front(w, p.cx, p.cz)) return;
    const float r = p.ctx->radius;
    if (bg_plane_distance(w, p.cx, p.cz) >= r) return;
    float ex, ez, top, bottom;
    auto within = [&](float x, float z) { return vec2_distance(x, z, p.cx, p.cz) < r; };
    // The start is tried first, so if both ends are within the radius the start is used.
    if (within(w->sx, w->sz)) {
        ex = w->sx, ez = w->sz, top = w->start_top, bottom = w->start_bottom;
    } else if (within(w->ex, w->ez)) {
        ex = w->ex, ez = w->ez, top = w->end_top, bottom = w->end_bottom;
    } else {
        return;
    }
    if (shared_end(p, w)) return;
    // Solves for the shift along the normal that puts the point exactly r from the end. With
    // normal (0, 1), r 10, the end at (0, 0) and the point at (6, 4), the roots are 12 and -4; the
    // negative one moves the point to (6, 8), 10 away.
    const float a = w->nx * w->nx + w->nz * w->nz;
    const float qx = ex - p.cx, qz = ez - p.cz;
    const float b = 2.0f * (w->nx * qx + w->nz * qz);
    const float disc = b * b - 4.0f * a * (qx * qx + qz * qz - r * r);
    if (disc < 0.0f || a == 0.0f) return;
    const int32_t cls = m_collision_bg_wall_class(w);
    // The same limit as in height_blocks, but using the height of the end that was hit.
    if (cls != 1 && top < p.ctx->last_foot - 2.0f) return;
    const float root = std::sqrt(disc);
    const float t1 = (-b + root) / (2.0f * a), t2 = (-b - root) / (2.0f * a);
    float t;
    if (t1 < 0.0f)
        t = t1;
    else if (t2 < 0.0f)
        t = t2;
    else
        return;
    p.cx -= t * w->nx;
    p.cz -= t * w->nz;
    const float heights[2] = {top, bottom};
    touched(p, w, cls != 1 ? heights : nullptr);
}

// Catches a move that carried the point through a wall, which segment_test cannot recognise
// because its distance has no sign.
void crossing_test(WallPass& p, const BgWall* w) {
    if (!bg_plane_in_front(w, p.sx, p.sz)) return;
    const float mx = p.cx - p.sx, mz = p.cz - p.sz;
    const float dot = mx * w->nx + mz * w->nz, cross = mx * w->nz - mz * w->nx;
    // A zero move gets 1 degree, which fails the 89.5 test, so an actor standing still is not
    // treated as crossing.
    const float degrees =
        (dot == 0.0f && cross == 0.0f) ? 1.0f : std::fabs(angle_atan2_radians(dot, cross)) * 57.29578f;
    if (!(degrees > 89.5f)) return;
    if (!bg_plane_segments_cross(p.sx, p.sz, p.cx, p.cz, w->sx, w->sz, w->ex, w->ez)) return;
    const int32_t cls = m_collision_bg_wall_class(w);
    if (cls == 1) {
        // Back to the crossing point on the wall line.
        const float e = bg_plane_distance(w, p.cx, p.cz);
        p.cx += e * w->nx;
        p.cz += e * w->nz;
        touched(p, w, nullptr);
        return;
    }
    float heights[2] = {0, 0};
    // Heights are read beside the start point, since the tested point is already past the wall.
    if (!height_blocks(p, w, p.sx, p.sz, heights)) return;
    // Covers the distance behind the wall plus the radius: a point 4 past it with radius 18 moves
    // about 22 along the normal.
    const float k = bg_plane_distance(w, p.cx, p.cz) + p.ctx->radius + 0.00001f;
    p.cx += k * w->nx;
    p.cz += k * w->nz;
    touched(p, w, heights);
}

// Stable merge sort of wall indices by key.
void merge_sort(int16_t* idx, int16_t* tmp, const float* key, int32_t n) {
    // Sorted runs double in length each round. tmp needs room for n entries, and equal keys take
    // the left run first, which keeps their order.
    for (int32_t width = 1; width < n; width *= 2) {
        for (int32_t lo = 0; lo < n; lo += 2 * width) {
            // The last runs may be short or empty, so both limits are cut off at n.
            const int32_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            int32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) tmp[k++] = key[idx[j]] < key[idx[i]] ? idx[j++] : idx[i++];
            while (i < mid) tmp[k++] = idx[i++];
            while (j < hi) tmp[k++] = idx[j++];
        }
        for (int32_t i = 0; i < n; i++) idx[i] = tmp[i];
    }
}

} // namespace

// Runs the wall tests on a copy of the position and leaves the difference in ctx->push for x and
// z; the position itself is not changed.
void m_collision_bg_push_walls(BgCheckContext* ctx, Vec3f* position, BgWallList* list, Actor* actor) {
    WallPass p{ctx, actor, list, position->x, position->z, ctx->last_pos.x, ctx->last_pos.z};
    const float mx = ctx->move_x, mz = ctx->move_z;
    const float sum = std::fabs(mx) + std::fabs(mz);
    // Pulls the start back against the move by 0.2 shared between the axes: a move of (3, 1) takes
    // 0.15 from x and 0.05 from z. A nonzero move also means the sum is not zero.
    if (mx != 0.0f) p.sx -= (mx > 0 ? 1.0f : -1.0f) * 0.2f * std::fabs(mx) / sum;
    if (mz != 0.0f) p.sz -= (mz > 0 ? 1.0f : -1.0f) * 0.2f * std::fabs(mz) / sum;
    BgWall* walls = list->walls;
    const int32_t n = list->count;
    // overlap_of gives option 1 next to no overlap, so wall ends need corner_test here. The other
    // path has no corner test.
    if (ctx->option == 1) {
        for (int32_t i = 0; i < n; i++) segment_test(p, &walls[i]);
        int16_t idx[kBgWallLimit], tmp[kBgWallLimit];
        float key[kBgWallLimit];
        for (int32_t i = 0; i < n; i++) {
            idx[i] = static_cast<int16_t>(i);
            // Squared distance from the start to the wall's middle is enough for ordering, so the
            // nearest corners are corrected first.
            key[i] =
                vec2_distance_sq(p.sx, p.sz, (walls[i].sx + walls[i].ex) * 0.5f, (walls[i].sz + walls[i].ez) * 0.5f);
        }
        merge_sort(idx, tmp, key, n);
        for (int32_t i = 0; i < n; i++) corner_test(p, &walls[idx[i]]);
        for (int32_t i = 0; i < n; i++) crossing_test(p, &walls[i]);
    } else if (n > 0) {
        // The crossing test runs first here, and only after a move longer than half the radius.
        if (vec2_distance(ctx->last_pos.x, ctx->last_pos.z, p.cx, p.cz) > ctx->radius * 0.5f)
            for (int32_t i = 0; i < n; i++) crossing_test(p, &walls[i]);
        // Walls without an owner come first, so the walls of moving objects have the last word on
        // the position.
        for (int32_t i = 0; i < n; i++)
            if (walls[i].owner == nullptr) segment_test(p, &walls[i]);
        for (int32_t i = 0; i < n; i++)
            if (walls[i].owner != nullptr) segment_test(p, &walls[i]);
    }
    ctx->push.x = p.cx - position->x;
    ctx->push.z = p.cz - position->z;
}
