// Background collision along a line: the segment check through walls, item obstacles, the
// ground and moving objects; the free-path check of a circle; the search for open water.
#include "game/m_collision_bg.h"

#include "static/gamemath/geometry.h"

#include <cmath>

namespace {

// Scratch data shared by the line check and the free-path check. Both zero the two counts and
// rebuild the lists before use, so the contents describe only the query in progress, and two
// queries must not overlap.
BgUnitInfo g_line_square[9];
BgWallList g_line_walls{};
BgObstacle g_line_obstacles[kBgObstacleLimit];
int32_t g_line_obstacle_count = 0;

// Points v with n·v + d = 0 lie on the plane; the sign of that sum tells the side.
struct Plane {
    Vec3f n;
    float d;
};

// The plane through three points with its normal turned upward (ground and box tops).
Plane plane_of(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, bool upward) {
    Plane p{};
    geom_plane_from_points(p0, p1, p2, &p.n.x, &p.n.y, &p.n.z, &p.d);
    // Negating all four coefficients keeps the same plane and only swaps which side counts as
    // positive. A vertical plane has n.y of 0 and keeps the sign its point order gave it.
    if (upward && p.n.y < 0.0f) p = {{-p.n.x, -p.n.y, -p.n.z}, -p.d};
    return p;
}

float eval(const Plane& p, const Vec3f& v) { return p.n.x * v.x + p.n.y * v.y + p.n.z * v.z + p.d; }

// Coordinates of the projection plane chosen by the normal.
void project(const Vec3f& n, const Vec3f& v, float* u, float* w) {
    // Each flag means that component of the normal is near zero, so two set flags identify an
    // axis-aligned plane.
    const bool zx = std::fabs(n.x) < kGeomSmall, zy = std::fabs(n.y) < kGeomSmall, zz = std::fabs(n.z) < kGeomSmall;
    int drop;
    if (zx && zz)
        drop = 1; // (x, z)
    else if (zx && zy)
        drop = 2; // (x, y)
    else if (zy && zz)
        drop = 0; // (y, z)
    else {
        // A tilted plane drops its dominant axis so the projection never degenerates.
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Ties go to x, then y. For a normal of (0.6, 0.8, 0) only zz is set, so this branch runs
        // and drops y. Dropping x or y is fine there, but dropping z would flatten the triangle to
        // a line.
        drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    }
    if (drop == 0) {
        *u = v.y, *w = v.z;
    } else if (drop == 1) {
        *u = v.x, *w = v.z;
    } else {
        *u = v.x, *w = v.y;
    }
}

// Twice the signed area of triangle a, b, c. The sign tells on which side of the line a-b the
// point c lies, and 0 means it is on that line.
float cross2(float au, float aw, float bu, float bw, float cu, float cw) {
    return (bu - au) * (cw - aw) - (bw - aw) * (cu - au);
}

// Accepts only a line that starts on or above the surface and ends on or below it, so a line
// rising through the ground or a box top from underneath is not stopped.
bool plane_side_ok(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, const Vec3f* s, const Vec3f* e) {
    const Plane p = plane_of(p0, p1, p2, true);
    return eval(p, *s) >= 0.0f && eval(p, *e) <= 0.0f;
}

bool test_triangle(Vec3f* correction, const Vec3f& p0, const Vec3f& p1, const Vec3f& p2, const Vec3f* s,
                   const Vec3f* e) {
    // This must come first: it guarantees that the crossing lies between s and e, which the
    // triangle test does not check itself. The correction is the offset that moves e onto the hit
    // point.
    if (!plane_side_ok(&p0, &p1, &p2, s, e)) return false;
    Vec3f hit;
    if (!m_collision_bg_segment_triangle(&hit, &p0, &p1, &p2, s, e)) return false;
    *correction = {hit.x - e->x, hit.y - e->y, hit.z - e->z};
    return true;
}

// Line against walls from their front.
bool line_walls(Vec3f* correction, const Vec3f* s, const Vec3f* e) {
    for (int32_t i = 0; i < g_line_walls.count; i++) {
        const BgWall* w = &g_line_walls.walls[i];
        // Start in front and end not in front means the line crosses the wall's plane between its
        // ends. Lines coming from behind pass through. The first wall hit in list order wins.
        if (!bg_plane_in_front(w, s->x, s->z) || bg_plane_in_front(w, e->x, e->z)) continue;
        const Vec3f st = {w->sx, w->start_top, w->sz}, sb = {w->sx, w->start_bottom, w->sz};
        const Vec3f et = {w->ex, w->end_top, w->ez}, eb = {w->ex, w->end_bottom, w->ez};
        Vec3f hit;
        // The wall is cut into two triangles along the diagonal from the bottom of its start to
        // the top of its end. A wall that tapers to zero height at one end has no area in the
        // triangle on that end, so that triangle is skipped.
        if (w->start_top != w->start_bottom && m_collision_bg_segment_triangle(&hit, &st, &sb, &et, s, e)) {
            *correction = {hit.x - e->x, hit.y - e->y, hit.z - e->z};
            return true;
        }
        if (w->end_top != w->end_bottom && m_collision_bg_segment_triangle(&hit, &et, &sb, &eb, s, e)) {
            *correction = {hit.x - e->x, hit.y - e->y, hit.z - e->z};
            return true;
        }
    }
    return false;
}

// Treats each obstacle as an upright cylinder and solves for where the line, seen from above,
// enters its circle. For a line from x 0 to x 10 and a circle of radius 2 at x 6, b is -6, c is 32
// and the roots are 4 and 8, so the entry is at x 4.
bool line_obstacle_sides(Vec3f* correction, const Vec3f* s, const Vec3f* e) {
    const Vec3f d = {s->x - e->x, s->y - e->y, s->z - e->z};
    const float r = std::sqrt(d.x * d.x + d.z * d.z);
    // A vertical line has no horizontal direction, and the divisions by r below need one.
    if (r < kGeomSmall) return false;
    const float ux = -d.x / r, uz = -d.z / r; // from S toward E
    for (int32_t i = 0; i < g_line_obstacle_count; i++) {
        const BgObstacle* o = &g_line_obstacles[i];
        const float ox = s->x - o->x, oz = s->z - o->z;
        // A start inside or on the circle is ignored, so a line can leave an obstacle it begins
        // in. It also makes c positive, so both roots have the same sign and the smaller magnitude
        // is the one nearer the start.
        if (ox * ox + oz * oz <= o->radius * o->radius) continue;
        const float b = ox * ux + oz * uz;
        const float c = ox * ox + oz * oz - o->radius * o->radius;
        const float disc = b * b - c;
        if (disc < 0.0f) continue;
        const float root = std::sqrt(disc);
        const float t1 = -b - root, t2 = -b + root;
        const float t = std::fabs(t1) <= std::fabs(t2) ? t1 : t2;
        const float hx = s->x + t * ux, hz = s->z + t * uz;
        // The roots belong to an endless line; this drops hits behind the start or beyond the end.
        if (hx < std::fmin(s->x, e->x) || hx > std::fmax(s->x, e->x) || hz < std::fmin(s->z, e->z) ||
            hz > std::fmax(s->z, e->z))
            continue;
        const float dist = vec2_distance(hx, hz, s->x, s->z);
        // m is the share of the line left after the hit, measured from e. With length 10 and a hit
        // at 4 it is 0.6; if the line falls from 20 to 0, its height there is 12, and an obstacle
        // with a top of 12 or more blocks it.
        const float m = (r - dist) / r;
        if (o->top >= e->y + m * d.y) {
            *correction = {m * d.x, m * d.y, m * d.z};
            return true;
        }
    }
    return false;
}

bool line_moving(Vec3f* correction, const Vec3f* s, const Vec3f* e) {
    for (int32_t i = 0; i < kBgMovingSlots; i++) {
        const BgMovingObject* o = m_collision_bg_move_record(i);
        if (o == nullptr) continue;
        auto holds = [o](const Vec3f* p) {
            return std::fabs(p->x - o->position->x) < o->range && std::fabs(p->z - o->position->z) < o->range;
        };
        // Only objects with at least one end of the line within range on both x and z are tested.
        if (!holds(s) && !holds(e)) continue;
        float c[4][2];
        m_collision_bg_move_corners(o, c);
        const float y = o->position->y + o->height;
        const Vec3f p[4] = {{c[0][0], y, c[0][1]}, {c[1][0], y, c[1][1]}, {c[2][0], y, c[2][1]}, {c[3][0], y, c[3][1]}};
        // The top face is two triangles sharing the diagonal between corners 0 and 2, so the
        // corners must come in order around the box.
        if (test_triangle(correction, p[0], p[1], p[2], s, e) || test_triangle(correction, p[0], p[2], p[3], s, e))
            return true;
    }
    return false;
}

bool line_obstacle_tops(Vec3f* correction, const Vec3f* s, const Vec3f* e) {
    for (int32_t i = 0; i < g_line_obstacle_count; i++) {
        const float top = g_line_obstacles[i].top;
        if (!(top < s->y && top > e->y)) continue;
        if (std::fabs(s->y - e->y) < kGeomSmall) return false;
        // The share of the line below the top, measured from e. From 50 down to 10 with a top at
        // 30, m is 0.5 and the end moves halfway back to the start.
        const float m = (top - e->y) / (s->y - e->y);
        *correction = {m * (s->x - e->x), m * (s->y - e->y), m * (s->z - e->z)};
        return true;
    }
    return false;
}

// Moving the end at once means that later passes test the shortened line, while sum keeps the
// total shift for the caller.
void add_to(Vec3f* e, Vec3f* sum, const Vec3f& c) {
    e->x += c.x, e->y += c.y, e->z += c.z;
    sum->x += c.x, sum->y += c.y, sum->z += c.z;
}

} // namespace

// Intersects the endless line through start and end with the triangle's plane, then tests the
// point in 2D. A crossing outside the segment is not rejected, so callers check the sides of both
// ends first. hit is written only on success.
int32_t m_collision_bg_segment_triangle(Vec3f* hit, const Vec3f* p0, const Vec3f* p1, const Vec3f* p2,
                                        const Vec3f* start, const Vec3f* end) {
    const Plane p = plane_of(p0, p1, p2, false);
    const Vec3f u = {start->x - end->x, start->y - end->y, start->z - end->z};
    const float un = u.x * p.n.x + u.y * p.n.y + u.z * p.n.z;
    // A line parallel to the plane has no single crossing, and un is the divisor below.
    if (std::fabs(un) < kGeomSmall) return 0;
    // un equals the start's plane value minus the end's. With values 30 and -10, un is 40 and t is
    // 0.75, three quarters of the way from start to end.
    const float t = eval(p, *start) / un;
    const Vec3f h = {start->x - t * u.x, start->y - t * u.y, start->z - t * u.z};
    float hu, hw, au, aw, bu, bw, cu, cw;
    project(p.n, h, &hu, &hw);
    project(p.n, *p0, &au, &aw);
    project(p.n, *p1, &bu, &bw);
    project(p.n, *p2, &cu, &cw);
    // From a point inside, the line through a corner has the other two corners on opposite sides,
    // giving a product of zero or less. Passing this at both p0 and p2 is enough to place the
    // point in the triangle; points on an edge count as inside.
    if (cross2(hu, hw, au, aw, bu, bw) * cross2(hu, hw, au, aw, cu, cw) > 0.0f) return 0;
    if (cross2(hu, hw, cu, cw, au, aw) * cross2(hu, hw, cu, cw, bu, bw) > 0.0f) return 0;
    *hit = h;
    return 1;
}

// Tests one 40 by 40 ground unit, as two triangles when its five heights agree and otherwise as
// four that meet at the centre. The correction is written only on a hit.
int32_t m_collision_bg_line_unit(Vec3f* correction, const BgUnitInfo* unit, const Vec3f* start, const Vec3f* end) {
    const float x0 = static_cast<float>(unit->ux * 40), z0 = static_cast<float>(unit->uz * 40);
    const uint32_t w = *unit->attr;
    bool flat = true;
    for (int i = 1; i < 5; i++) flat = flat && bg_word_height(w, i) == bg_word_height(w, 0);
    if (flat) {
        if (start->y < end->y) return 0;
        const float h = unit->a;
        const Vec3f q[4] = {{x0, h, z0}, {x0, h, z0 + 40}, {x0 + 40, h, z0}, {x0 + 40, h, z0 + 40}};
        return test_triangle(correction, q[0], q[1], q[2], start, end) ||
               test_triangle(correction, q[2], q[1], q[3], start, end);
    }
    // Height word 0 is the centre, in steps of 10 above base: a value of 5 with a base of 20 gives
    // 70.
    const float hc = static_cast<float>(bg_word_height(w, 0) * 10) + unit->base;
    const Vec3f A = {x0, unit->a, z0}, B = {x0, unit->b, z0 + 40}, C = {x0 + 40, unit->c, z0 + 40};
    const Vec3f D = {x0 + 40, unit->d, z0};
    Vec3f tri[4][3] = {{A, {x0 + 20, hc, z0 + 20}, D},
                       {A, B, {x0 + 20, hc, z0 + 20}},
                       {{x0 + 20, hc, z0 + 20}, B, C},
                       {{x0 + 20, hc, z0 + 20}, C, D}};
    if (unit->split) {
        // Each quadrant triangle levelled by its two corners.
        auto level = [](Vec3f* t, float h) {
            for (int i = 0; i < 3; i++) t[i].y = h;
        };
        if (A.y > D.y)
            level(tri[0], D.y);
        else if (D.y > A.y)
            level(tri[0], hc);
        if (B.y > A.y)
            level(tri[1], A.y);
        else if (A.y > B.y)
            tri[1][0].y = B.y;
        // With B at 40 and C at 20 the whole triangle, centre included, drops to 20. Equal corners
        // leave it unchanged, so it can still slope toward hc.
        if (B.y != C.y) level(tri[2], std::fmin(B.y, C.y));
        if (C.y != D.y) level(tri[3], std::fmin(C.y, D.y));
    }
    for (auto& t : tri)
        if (test_triangle(correction, t[0], t[1], t[2], start, end)) return 1;
    return 0;
}

// flags selects the passes: 1 for walls and obstacle sides, 2 for ground and tops, 4 for water.
// The result has bits 1 and 2 for hits in the first two, and 4 or 8 from the third. end is moved
// in place, and out_correction may be null.
int32_t m_collision_bg_line_check(Vec3f* out_correction, const Vec3f* start, Vec3f* end, BgObstacleFilter filter,
                                  int32_t flags) {
    Vec3f sum = {0.0f, 0.0f, 0.0f};
    if (out_correction != nullptr) *out_correction = sum;
    const float ddx = end->x - start->x, ddy = end->y - start->y, ddz = end->z - start->z;
    if (std::fabs(ddx) < kGeomSmall && std::fabs(ddy) < kGeomSmall && std::fabs(ddz) < kGeomSmall) return 0;
    g_line_walls.count = 0;
    g_line_obstacle_count = 0;
    int32_t ux = bg_unit_of(start->x), uz = bg_unit_of(start->z);
    // The square is requested one unit ahead of the start in the direction of travel: a start in
    // unit 5 moving toward larger x asks for 6. The nine units are fixed, so the area gathered
    // does not grow with the line's length.
    if (std::fabs(ddx) >= kGeomSmall) ux += ddx > 0 ? 1 : -1;
    if (std::fabs(ddz) >= kGeomSmall) uz += ddz > 0 ? 1 : -1;
    m_collision_bg_build_unit_square(g_line_square, ux, uz, 3);
    m_collision_bg_build_walls(&g_line_walls, g_line_square, 3, 0, 1, 0, 0);
    m_collision_bg_move_walls(&g_line_walls, end, 1);
    m_collision_bg_build_obstacles(g_line_obstacles, &g_line_obstacle_count, g_line_square, 3, 0, filter, -1, -1);

    int32_t result = 0;
    Vec3f c;
    if (flags & 1) {
        bool hit = false;
        if (line_walls(&c, start, end)) {
            add_to(end, &sum, c);
            hit = true;
        }
        if (line_obstacle_sides(&c, start, end)) {
            add_to(end, &sum, c);
            hit = true;
        }
        if (hit) result |= 1;
    }
    if (flags & 2) {
        bool hit = false;
        bool ground = false;
        for (const BgUnitInfo& u : g_line_square) {
            if (m_collision_bg_line_unit(&c, &u, start, end)) {
                ground = true;
                break;
            }
        }
        // c still holds the ground correction when ground is set, since the moving objects are
        // then not tested and cannot overwrite it.
        if (ground || line_moving(&c, start, end)) {
            add_to(end, &sum, c);
            hit = true;
        }
        if (line_obstacle_tops(&c, start, end)) {
            add_to(end, &sum, c);
            hit = true;
        }
        if (hit) result |= 2;
    }
    if (flags & 4) {
        const float a = end->y, b = start->y;
        // True when the height span of the already corrected line touches the band from 19 to 21,
        // in either direction. A line from 10 to 30 sets 4; one from 30 to 25 goes on to the water
        // test, so 4 and 8 never occur together.
        if ((a <= 21.0f && b >= 19.0f) || (b <= 21.0f && a >= 19.0f)) {
            result |= 4;
        } else {
            // The lookup gets a copy, so it cannot change the caller's end.
            Vec3f p = *end;
            if (m_collision_bg_attr_is_water(m_collision_bg_ground_kind_at(&p, nullptr)) &&
                a <= m_collision_bg_water_height(end) + 1.0f)
                result |= 8;
        }
    }
    if (out_correction != nullptr) *out_correction = sum;
    return result;
}

// Returns 1 when the circle can stand at to and its centre can move there without crossing a wall.
// No horizontal movement returns 0, the same as blocked. The radius matters only at the
// destination, not along the way.
int32_t m_collision_bg_path_free(const Vec3f* from, const Vec3f* to, float radius) {
    if (std::fabs(from->x - to->x) < kGeomSmall && std::fabs(from->z - to->z) < kGeomSmall) return 0;
    g_line_walls.count = 0;
    g_line_obstacle_count = 0;
    m_collision_bg_build_unit_square(g_line_square, bg_unit_of(to->x), bg_unit_of(to->z), 3);
    m_collision_bg_build_walls(&g_line_walls, g_line_square, 3, 0, 1, 1, 0);
    for (int32_t i = 0; i < g_line_walls.count; i++) {
        const BgWall* w = &g_line_walls.walls[i];
        // The 0.1 allows a slight overlap: with radius 10, a wall at 9.95 passes and one at 9.9 or
        // nearer blocks.
        if (bg_plane_in_span(to->x, to->z, w->sx, w->sz, w->ex, w->ez) &&
            bg_plane_distance(w, to->x, to->z) <= radius - 0.1f)
            return 0;
        if (bg_plane_segments_cross(from->x, from->z, to->x, to->z, w->sx, w->sz, w->ex, w->ez)) return 0;
    }
    m_collision_bg_build_obstacles(g_line_obstacles, &g_line_obstacle_count, g_line_square, 3, 1, nullptr, -1, -1);
    for (int32_t i = 0; i < g_line_obstacle_count; i++)
        if (vec2_distance(to->x, to->z, g_line_obstacles[i].x, g_line_obstacles[i].z) <=
            radius + g_line_obstacles[i].radius)
            return 0;
    return 1;
}

// Walks from start along angle and reports the first sample surrounded by water, with y set to the
// water height. out is cleared before start is read, so they must not be the same vector; it stays
// zero on failure.
int32_t m_collision_bg_find_water_along(Vec3f* out, const Vec3f* start, int16_t angle, float length, int32_t count) {
    *out = {0.0f, 0.0f, 0.0f};
    // Also protects the division by count below.
    if (count <= 0) return 0;
    const float dx = angle_sin_f32(angle), dz = angle_cos_f32(angle);
    static constexpr float kOffsets[4][2] = {{12, 12}, {12, -12}, {-12, -12}, {-12, 12}};
    // Both ends are sampled, so there are count + 1 points: length 100 with count 4 gives 0, 25,
    // 50, 75 and 100.
    for (int32_t i = 0; i <= count; i++) {
        const float step = length / static_cast<float>(count) * static_cast<float>(i);
        const Vec3f p = {start->x + step * dx, start->y, start->z + step * dz};
        Vec3f q = p;
        bool water = m_collision_bg_attr_is_water(m_collision_bg_ground_kind_at(&q, nullptr)) != 0;
        // The corners of a 24 by 24 square around the sample must be water too, which rules out
        // spots close to the shore. The loop stops at the first dry corner.
        for (int k = 0; k < 4 && water; k++) {
            q = {p.x + kOffsets[k][0], 0.0f, p.z + kOffsets[k][1]};
            water = m_collision_bg_attr_is_water(m_collision_bg_ground_kind_at(&q, nullptr)) != 0;
        }
        if (!water) continue;
        *out = p;
        out->y = m_collision_bg_water_height(&p);
        return 1;
    }
    return 0;
}
