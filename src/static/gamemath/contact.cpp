// Contact tests. Each rejects early by boxes, squared distances and vertical ranges.
#include <cmath>

#include "static/gamemath/geometry.h"

namespace {

Vec3f to_vec(const GeomPoint16& p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}
Vec3f sub(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3f midpoint(const Vec3f& a, const Vec3f& b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f}; }

// The vertical range starts at centre.y + y_offset, not at centre.y: a centre of 100, an offset of
// -20 and a height of 50 span 80 to 130.
float bottom_of(const GeomCylinder* c) { return static_cast<float>(c->centre.y + c->y_offset); }
float top_of(const GeomCylinder* c) { return static_cast<float>(c->centre.y + c->y_offset + c->height); }

float horizontal_distance(float x1, float z1, float x2, float z2) {
    const float dx = x2 - x1, dz = z2 - z1;
    return std::sqrt(dx * dx + dz * dz);
}

// The coordinates of a projection: YZ takes (y, z), XZ (z, x), XY (x, y).
enum class Plane2 { kYZ, kXZ, kXY };
// The axes are taken in cyclic order, so callers must pass the tested point in that same order,
// which for XZ means z before x.
void project(Plane2 plane, const Vec3f* p, float* u, float* v) {
    switch (plane) {
    case Plane2::kYZ: *u = p->y, *v = p->z; break;
    case Plane2::kXZ: *u = p->z, *v = p->x; break;
    case Plane2::kXY: *u = p->x, *v = p->y; break;
    }
}

// Accepts a point in a projected triangle through tests of rising cost: the bounding box grown by
// radius, closeness to a corner, the side of each edge, and last closeness to an edge. Here normal
// is the plane normal's component along the dropped axis, and tolerance is in the units of a cross
// product, not of a length.
int32_t point_in_triangle(Plane2 plane, const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                          float tolerance, float normal, float radius) {
    float u[3], v[3];
    project(plane, p0, &u[0], &v[0]);
    project(plane, p1, &u[1], &v[1]);
    project(plane, p2, &u[2], &v[2]);
    if (!geom_tri2_bounds_contain(u[0], v[0], u[1], v[1], u[2], v[2], pu, pv, radius)) return 0;
    const float r2 = radius * radius;
    for (int i = 0; i < 3; ++i)
        if (r2 > vec2_distance_sq(pu, pv, u[i], v[i])) return 1;
    float eu[3], ev[3], cr[3];
    for (int i = 0; i < 3; ++i) eu[i] = u[i] - pu, ev[i] = v[i] - pv;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        // Each value is twice the signed area of the triangle formed by the point and one edge.
        // For corners (0,0), (10,0), (0,10) and the point (2,2) they are 20, 60 and 20, all of one
        // sign, so the point is inside.
        cr[i] = eu[i] * ev[j] - ev[i] * eu[j];
    }
    // Both signs are accepted because the winding of the projected triangle is not known;
    // tolerance lets a point lie slightly outside.
    if ((cr[0] <= tolerance && cr[1] <= tolerance && cr[2] <= tolerance) ||
        (cr[0] >= -tolerance && cr[1] >= -tolerance && cr[2] >= -tolerance))
        return 1;
    // When the triangle leans far from this projection plane, projected distances to its edges are
    // strongly shortened, so the edge test is left out.
    if (std::fabs(normal) <= 0.5f) return 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        float d2;
        // A perpendicular foot beyond the ends of the edge does not count; the corner test above
        // has already covered those areas.
        if (geom_point_segment_distance2d(pu, pv, u[i], v[i], u[j], v[j], &d2) && r2 > d2) return 1;
    }
    return 0;
}

// Records crossing candidates of a segment: the first two found, the first output as chosen
// by distance against the segment start.
struct Candidates {
    const Vec3f* start;
    Vec3f* first;
    Vec3f* second;
    int count = 0;
    void add(const Vec3f& p) {
        if (count == 0) {
            *first = p;
        } else if (count == 1) {
            const Vec3f to_start = sub(*first, *start), to_new = sub(*first, p);
            if (dot(to_new, to_new) > dot(to_start, to_start)) {
                *second = p;
            } else {
                *second = *first;
                *first = p;
            }
        }
        // From the third point on only the count grows. With a single point, second is never
        // written, so callers must not read it on the strength of a hit alone.
        ++count;
    }
};

} // namespace

// Compares the horizontal distance of the axes with the sum of the radii, then the vertical
// ranges. The distance is written even on a miss, the depth only on a hit. Depth is purely
// horizontal: radii 30 and 20 with axes 40 apart give 10. Exact contact counts as a hit, with a
// depth of 0 when the sides just touch.
int32_t geom_cylinder_cylinder_overlap_dist(const GeomCylinder* c1, const GeomCylinder* c2, float* depth,
                                            float* distance) {
    const float d = horizontal_distance(c1->centre.x, c1->centre.z, c2->centre.x, c2->centre.z);
    *distance = d;
    const float reach = static_cast<float>(c1->radius + c2->radius);
    if (d > reach) return 0;
    if (bottom_of(c2) > top_of(c1) || bottom_of(c1) > top_of(c2)) return 0;
    *depth = reach - d;
    return 1;
}

int32_t geom_cylinder_cylinder_overlap(const GeomCylinder* c1, const GeomCylinder* c2, float* depth) {
    float distance;
    return geom_cylinder_cylinder_overlap_dist(c1, c2, depth, &distance);
}

// The distance is written on hit and miss alike, and depth is set to 0 on a miss, unlike in the
// cylinder test.
int32_t geom_sphere_sphere_overlap_dist(const GeomSphere* s1, const GeomSphere* s2, float* depth, float* distance) {
    const Vec3f d = sub(to_vec(s2->centre), to_vec(s1->centre));
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    *distance = static_cast<float>(std::sqrt(static_cast<double>(squared)));
    *depth = static_cast<float>(s1->radius + s2->radius) - *distance;
    // The overlap must exceed kGeomSmall, so spheres that merely touch do not count.
    if (*depth > kGeomSmall) return 1;
    *depth = 0.0f;
    return 0;
}

int32_t geom_sphere_sphere_overlap(const GeomSphere* s1, const GeomSphere* s2, float* depth) {
    float distance;
    return geom_sphere_sphere_overlap_dist(s1, s2, depth, &distance);
}

// Treats the sphere as an upright cylinder with its full radius at every height, so the depth is
// horizontal here too.
int32_t geom_sphere_cylinder_overlap_dist(const GeomSphere* s, const GeomCylinder* c, float* depth, float* distance) {
    // This return comes before any output is written, so distance and depth keep their old values.
    if (s->radius <= 0 || c->radius <= 0) return 0;
    const float d = horizontal_distance(s->centre.x, s->centre.z, c->centre.x, c->centre.z);
    *distance = d;
    const float reach = static_cast<float>(s->radius + c->radius);
    if (reach < d) return 0;
    const float sy = s->centre.y, sr = s->radius;
    // Touching vertical ranges pass; the negated form makes a failed comparison a miss.
    if (!(sy + sr >= bottom_of(c) && top_of(c) >= sy - sr)) return 0;
    *depth = reach - d;
    return 1;
}

int32_t geom_sphere_cylinder_overlap(const GeomSphere* s, const GeomCylinder* c, float* depth) {
    float distance;
    return geom_sphere_cylinder_overlap_dist(s, c, depth, &distance);
}

int32_t geom_point_in_cylinder(const GeomCylinder* c, const Vec3f* p) {
    const float r = c->radius;
    // Strict comparisons here and below keep points on the side or the end faces outside.
    if (!(vec2_distance_sq(c->centre.x, c->centre.z, p->x, p->z) < r * r)) return 0;
    return bottom_of(c) < p->y && p->y < top_of(c) ? 1 : 0;
}

float geom_sphere_point_distance(const GeomSphere* s, const Vec3f* p) {
    const Vec3f centre = to_vec(s->centre);
    return math_vec3_distance(&centre, p);
}

int32_t geom_point_in_sphere(const GeomSphere* s, const Vec3f* p) {
    // Strict, so a point on the surface is outside and a sphere of radius 0 contains nothing.
    return geom_sphere_point_distance(s, p) < static_cast<float>(s->radius) ? 1 : 0;
}

// Tests both ends first, then the point of the segment closest to the centre. For a segment from
// (0,0,0) to (10,0,0), centre (5,3,0) and radius 4, t is 50 / 100 = 0.5 and the closest point
// (5,0,0) has squared distance 9 against 16, a hit.
int32_t geom_sphere_segment_hit(const GeomSphere* s, const Vec3f segment[2]) {
    if (geom_point_in_sphere(s, &segment[0]) || geom_point_in_sphere(s, &segment[1])) return 1;
    const Vec3f d = sub(segment[1], segment[0]);
    const float g = dot(d, d);
    // A segment with almost no length has only its ends, which were tested above; going on would
    // divide by nearly zero.
    if (std::fabs(g) < kGeomSmall) return 0;
    const Vec3f centre = to_vec(s->centre);
    const float t = dot(sub(centre, segment[0]), d) / g;
    // Outside 0 to 1 the nearest point of the segment is one of its ends, and both have already
    // failed.
    if (t < 0.0f || t > 1.0f) return 0;
    Vec3f closest;
    vec3_add_scaled(&segment[0], &d, t, &closest);
    const float r = s->radius;
    return r * r >= vec3_distance_sq(&centre, &closest) ? 1 : 0;
}

// Gives the point on the sphere's surface in the direction of the midpoint of pq.
void geom_sphere_contact_point(const GeomSphere* s, const Vec3f pq[2], Vec3f* out) {
    const Vec3f centre = to_vec(s->centre);
    const Vec3f d = sub(midpoint(pq[0], pq[1]), centre);
    const float length = vec3_length(&d);
    // With the midpoint at the centre there is no direction to follow, so the centre itself is
    // returned.
    if (length >= kGeomSmall) {
        vec3_add_scaled(&centre, &d, static_cast<float>(s->radius) / length, out);
    } else {
        *out = centre;
    }
}

// A cheap first filter: it tests the triangle's bounding box grown by margin on each axis, so
// passing it does not mean the point is near the triangle itself.
int32_t geom_tri_bounds_contain(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, const Vec3f* p, float margin) {
    const Vec3f* v[3] = {p0, p1, p2};
    for (int axis = 0; axis < 3; ++axis) {
        auto coord = [axis](const Vec3f* q) { return axis == 0 ? q->x : axis == 1 ? q->y : q->z; };
        const float a = coord(v[0]), b = coord(v[1]), c = coord(v[2]), x = coord(p);
        const float lo = std::fmin(a, std::fmin(b, c)), hi = std::fmax(a, std::fmax(b, c));
        // Written as a negated range so that a NaN coordinate of the point is rejected.
        if (!(lo - margin <= x && x <= hi + margin)) return 0;
    }
    return 1;
}

int32_t geom_tri2_bounds_contain(float u0, float v0, float u1, float v1, float u2, float v2, float pu, float pv,
                                 float margin) {
    const float ulo = std::fmin(u0, std::fmin(u1, u2)), uhi = std::fmax(u0, std::fmax(u1, u2));
    const float vlo = std::fmin(v0, std::fmin(v1, v2)), vhi = std::fmax(v0, std::fmax(v1, v2));
    return ulo - margin <= pu && pu <= uhi + margin && vlo - margin <= pv && pv <= vhi + margin ? 1 : 0;
}

// Measures to the infinite line through the segment and returns whether the perpendicular foot
// lies between the ends. For the point (3,4) and a segment from (0,0) to (10,0), t is 0.3 and the
// squared distance 16.
int32_t geom_point_segment_distance2d(float pu, float pv, float su, float sv, float eu, float ev, float* distance_sq) {
    const float du = eu - su, dv = ev - sv;
    const float g = du * du + dv * dv;
    // The 0 written here is no real distance, so callers must check the return value before using
    // it.
    if (std::fabs(g) < kGeomSmall) {
        *distance_sq = 0.0f;
        return 0;
    }
    const float t = ((pu - su) * du + (pv - sv) * dv) / g;
    *distance_sq = vec2_distance_sq(pu, pv, su + t * du, sv + t * dv);
    return t >= 0.0f && t <= 1.0f ? 1 : 0;
}

// The three variants differ only in the dropped axis; normal must be the plane normal's component
// along it: a for YZ, b for XZ and c for XY.
int32_t geom_point_in_triangle_yz_r(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                    float tolerance, float normal, float radius) {
    return point_in_triangle(Plane2::kYZ, p0, p1, p2, pu, pv, tolerance, normal, radius);
}
int32_t geom_point_in_triangle_xz_r(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                    float tolerance, float normal, float radius) {
    return point_in_triangle(Plane2::kXZ, p0, p1, p2, pu, pv, tolerance, normal, radius);
}
int32_t geom_point_in_triangle_xy_r(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                    float tolerance, float normal, float radius) {
    return point_in_triangle(Plane2::kXY, p0, p1, p2, pu, pv, tolerance, normal, radius);
}
// The variants without a radius use 1, so points just outside a corner or an edge still pass.
int32_t geom_point_in_triangle_yz(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                  float tolerance, float normal) {
    return geom_point_in_triangle_yz_r(p0, p1, p2, pu, pv, tolerance, normal, 1.0f);
}
int32_t geom_point_in_triangle_xz(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                  float tolerance, float normal) {
    return geom_point_in_triangle_xz_r(p0, p1, p2, pu, pv, tolerance, normal, 1.0f);
}
int32_t geom_point_in_triangle_xy(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float pu, float pv,
                                  float tolerance, float normal) {
    return geom_point_in_triangle_xy_r(p0, p1, p2, pu, pv, tolerance, normal, 1.0f);
}

// Finds where a vertical line at (x, z) between heights y0 and y1 crosses the triangle. The
// parameters take z before x, matching the XZ projection; out_y is written only on a hit.
int32_t geom_vertical_segment_triangle_cross(const Vec3f vertices[3], float a, float b, float c, float d, float z,
                                             float x, float* out_y, float y0, float y1) {
    // With b near zero the plane is vertical and gives no single height, and the division by b
    // below would fail.
    if (std::fabs(b) < kGeomSmall) return 0;
    const Vec3f low{x, y0, z}, high{x, y1, z};
    const float e0 = geom_plane_eval(a, b, c, d, &low), e1 = geom_plane_eval(a, b, c, d, &high);
    // Both ends strictly on one side means no crossing; an end lying exactly on the plane still
    // counts.
    if ((e0 > 0.0f && e1 > 0.0f) || (e0 < 0.0f && e1 < 0.0f)) return 0;
    // The tolerance of 300 applies to cross products, so how far it reaches past an edge depends
    // on the length of that edge.
    if (!geom_point_in_triangle_xz_r(&vertices[0], &vertices[1], &vertices[2], z, x, 300.0f, b, 1.0f)) return 0;
    *out_y = (-a * x - c * z - d) / b;
    return 1;
}

// Rejects by box and plane distance, then looks for a touch on an edge, and only then for one
// inside the face. The contact point is not the place of the touch: it lies on the sphere towards
// the midpoint of the first two vertices.
int32_t geom_sphere_triangle_hit(const GeomSphere* s, const GeomTriangle* t, Vec3f* contact) {
    const Vec3f centre = to_vec(s->centre);
    const Vec3f* v = t->vertices;
    const float radius = s->radius;
    if (!geom_tri_bounds_contain(&v[0], &v[1], &v[2], &centre, radius)) return 0;
    const float e = geom_point_plane_distance_abs(t->a, t->b, t->c, t->d, &centre);
    if (radius < e) return 0;
    const Vec3f edges[3][2] = {{v[0], v[1]}, {v[1], v[2]}, {v[2], v[0]}};
    bool hit = false;
    for (const auto& edge : edges) {
        if (geom_sphere_segment_hit(s, edge)) {
            hit = true;
            break;
        }
    }
    if (!hit) {
        // Moves the centre back to the plane: on the positive side it goes against the normal by
        // e, otherwise along it. This lands on the plane when the normal has unit length.
        const float toward = geom_plane_eval(t->a, t->b, t->c, t->d, &centre) > 0.0f ? -e : e;
        const Vec3f n{t->a, t->b, t->c};
        Vec3f p;
        vec3_add_scaled(&centre, &n, toward, &p);
        // Projects along an axis where the normal is large enough. With a unit normal, a and b
        // both at most 0.5 in size leave c at least about 0.7, so the last branch needs no check.
        if (std::fabs(t->b) > 0.5f) {
            hit = geom_point_in_triangle_xz(&v[0], &v[1], &v[2], p.z, p.x, 0.0f, t->b);
        } else if (std::fabs(t->a) > 0.5f) {
            hit = geom_point_in_triangle_yz(&v[0], &v[1], &v[2], p.y, p.z, 0.0f, t->a);
        } else {
            hit = geom_point_in_triangle_xy(&v[0], &v[1], &v[2], p.x, p.y, 0.0f, t->c);
        }
        if (!hit) return 0;
    }
    geom_sphere_contact_point(s, v, contact);
    return 1;
}

// Returns 2 with the two ends when both lie inside, 1 when the segment crosses the surface, and 0
// otherwise. The first and second outputs have meaning only for a non-zero result.
int32_t geom_cylinder_segment_hit(const GeomCylinder* c, const Vec3f* start, const Vec3f* end, Vec3f* first,
                                  Vec3f* second) {
    if (geom_point_in_cylinder(c, start) && geom_point_in_cylinder(c, end)) {
        *first = *start;
        *second = *end;
        return 2;
    }
    // From here on coordinates are relative to the centre of the bottom face, so the cylinder's
    // heights run from 0 to height; base is added back when points are stored.
    const Vec3f base{static_cast<float>(c->centre.x), bottom_of(c), static_cast<float>(c->centre.z)};
    const Vec3f p = sub(*start, base), q = sub(*end, base), d = sub(q, p);
    const float r = c->radius, r2 = r * r, height = c->height;

    Candidates found{start, first, second};
    Vec3f caps[2];
    int cap_count = 0;
    // A level segment cannot cross from one side of an end face to the other, and the division by
    // d.y would fail.
    if (std::fabs(d.y) >= kGeomSmall) {
        const float levels[2] = {0.0f, height};
        for (float level : levels) {
            const float t = (level - p.y) / d.y;
            if (t < 0.0f || t > 1.0f) continue;
            const float hx = p.x + t * d.x, hz = p.z + t * d.z;
            if (r2 > hx * hx + hz * hz) caps[cap_count++] = {base.x + hx, base.y + level, base.z + hz};
        }
    }

    const float dxz = d.x * d.x + d.z * d.z;
    // Solves dxz * t * t + b * t + k = 0 for the places where the horizontal distance from the
    // axis equals the radius; a already holds the doubled divisor. With radius 5 and x running
    // from -10 to 10 through the axis, a = 800, b = -400, k = 75 and the discriminant is 40000, so
    // t is 0.75 and 0.25, at x = 5 and -5.
    const float a = 2.0f * dxz, b = 2.0f * (d.z * p.z + d.x * p.x), k = p.z * p.z + p.x * p.x - r2;
    float roots[2];
    int root_count = 0;
    if (std::fabs(a) < kGeomSmall) {
        if (std::fabs(b) < kGeomSmall) return 0;
        roots[root_count++] = -k / b;
    } else {
        const float disc = b * b - 4.0f * dxz * k;
        // A negative discriminant means the line passes the axis farther away than the radius.
        if (disc < 0.0f) return 0;
        const float s = std::sqrt(disc);
        roots[root_count++] = (s - b) / a;
        // A zero discriminant is a tangent with one root, which must not be added twice.
        if (disc != 0.0f) roots[root_count++] = (-b - s) / a;
    }
    Vec3f sides[2];
    int side_count = 0;
    for (int i = 0; i < root_count; ++i) {
        const float t = roots[i];
        if (t < 0.0f || t > 1.0f) continue;
        const float y = p.y + t * d.y;
        // The roots describe an endless cylinder, so points below the bottom or above the top are
        // dropped.
        if (y < 0.0f || y > height) continue;
        sides[side_count++] = {base.x + p.x + t * d.x, base.y + y, base.z + p.z + t * d.z};
    }
    if (side_count == 0) return 0;
    for (int i = 0; i < cap_count; ++i) found.add(caps[i]);
    for (int i = 0; i < side_count; ++i) found.add(sides[i]);
    return 1;
}

// Tries three kinds of contact in order and stops at the first success: a triangle edge meeting
// the cylinder, the cylinder's axis piercing the face, and a sphere at either end face touching
// the triangle.
int32_t geom_cylinder_triangle_hit(const GeomCylinder* c, const GeomTriangle* t, Vec3f* contact) {
    const Vec3f* v = t->vertices;
    const float bottom = bottom_of(c), top = top_of(c);
    // A triangle wholly below or above cannot touch; one that just reaches the bottom or top
    // height goes on.
    if (v[0].y < bottom && v[1].y < bottom && v[2].y < bottom) return 0;
    if (v[0].y > top && v[1].y > top && v[2].y > top) return 0;

    const Vec3f* edges[3][2] = {{&v[0], &v[1]}, {&v[2], &v[1]}, {&v[0], &v[2]}};
    float best = 1e38f;
    bool hit = false;
    for (const auto& edge : edges) {
        Vec3f first, second;
        if (!geom_cylinder_segment_hit(c, edge[0], edge[1], &first, &second)) continue;
        // The distance is measured from each edge's own start, so the order of the vertices in the
        // table above affects which contact wins.
        const float d = vec3_distance_sq(&first, edge[0]);
        // The first hit is taken whatever its distance, so contact is always filled once hit is
        // true.
        if (!hit || d < best) {
            if (d < best) best = d;
            *contact = first;
            hit = true;
        }
    }
    if (hit) return 1;

    const float cx = c->centre.x, cz = c->centre.z;
    float y;
    // Covers a triangle so large that its edges pass outside the cylinder while its face cuts the
    // axis.
    if (geom_vertical_segment_triangle_cross(v, t->a, t->b, t->c, t->d, cz, cx, &y, bottom, top)) {
        const Vec3f axis_point{cx, y, cz};
        const Vec3f m = midpoint(v[0], v[1]);
        const Vec3f d = sub(m, axis_point);
        const float h = std::sqrt(d.x * d.x + d.z * d.z);
        if (std::fabs(h) < kGeomSmall) {
            *contact = m;
        } else {
            // Dividing by the horizontal length puts the contact one radius from the axis while
            // its height follows the slope of the face. With radius 10 and d = (30, 6, 40), h is
            // 50 and the step is (6, 1.2, 8).
            vec3_add_scaled(&axis_point, &d, static_cast<float>(c->radius) / h, contact);
        }
        return 1;
    }

    const int bottom_level = c->centre.y + c->y_offset;
    const int16_t levels[2] = {static_cast<int16_t>(bottom_level + c->height), static_cast<int16_t>(bottom_level)};
    // The top is tried first, so when both ends touch, the contact comes from the top.
    for (int16_t level : levels) {
        const GeomSphere cap{{c->centre.x, level, c->centre.z}, c->radius};
        if (geom_sphere_triangle_hit(&cap, t, contact)) return 1;
    }
    return 0;
}
