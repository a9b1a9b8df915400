/*
 * Derives plane equations from triangles and measures points against them. The cross product of
 * two edges gives the normal, whose length decides whether the plane is usable.
 */
#include <cmath>

#include "static/gamemath/geometry.h"

// The order of the points sets the side the normal faces; swapping two flips it. Its length is
// twice the triangle's area.
void geom_triangle_normal_raw(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, Vec3f* out) {
    const Vec3f e1{p1->x - p0->x, p1->y - p0->y, p1->z - p0->z};
    const Vec3f e2{p2->x - p0->x, p2->y - p0->y, p2->z - p0->z};
    vec3_cross(&e1, &e2, out);
}

void geom_plane_from_points(const Vec3f* p0, const Vec3f* p1, const Vec3f* p2, float* a, float* b, float* c, float* d) {
    Vec3f n;
    geom_triangle_normal_raw(p0, p1, p2, &n);
    const float length = vec3_length(&n);
    // Points nearly on one line give an all-zero plane, for which the distance functions return 0.
    if (std::fabs(length) < kGeomSmall) {
        *a = *b = *c = *d = 0.0f;
        return;
    }
    *a = n.x / length;
    *b = n.y / length;
    *c = n.z / length;
    *d = -(*b * p0->y + *a * p0->x + *c * p0->z);
}

// Equals the signed distance only when (a, b, c) has unit length.
float geom_plane_eval(float a, float b, float c, float d, const Vec3f* p) { return a * p->x + b * p->y + c * p->z + d; }

float geom_point_plane_distance(float a, float b, float c, float d, const Vec3f* p) {
    const Vec3f n{a, b, c};
    const float length = vec3_length(&n);
    if (std::fabs(length) < kGeomSmall) return 0.0f;
    return geom_plane_eval(a, b, c, d, p) / length;
}

float geom_point_plane_distance_abs(float a, float b, float c, float d, const Vec3f* p) {
    return std::fabs(geom_point_plane_distance(a, b, c, d, p));
}
