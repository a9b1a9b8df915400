/*
 * Supplies the vector arithmetic that the plane code builds on. Lengths and distances are roots of
 * the squared forms, so a comparison can use the squared form and skip the root. Results go
 * through pointers, and the rotations change their vector in place.
 */
#include <cmath>

#include "static/gamemath/gamemath.h"
#include "static/gamemath/geometry.h"

namespace {
float sqrt_double(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }
Vec3f difference(const Vec3f* a, const Vec3f* b) { return {a->x - b->x, a->y - b->y, a->z - b->z}; }
} // namespace

float vec3_length_sq(const Vec3f* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }
float vec3_length(const Vec3f* v) { return sqrt_double(vec3_length_sq(v)); }
float vec2_length_sq(float a, float b) { return a * a + b * b; }
float vec2_length(float a, float b) { return sqrt_double(vec2_length_sq(a, b)); }
float vec2_distance_sq(float x1, float y1, float x2, float y2) { return vec2_length_sq(x2 - x1, y2 - y1); }
float vec2_distance(float x1, float y1, float x2, float y2) { return vec2_length(x2 - x1, y2 - y1); }

float vec3_distance_sq(const Vec3f* a, const Vec3f* b) {
    const Vec3f d = difference(a, b);
    return vec3_length_sq(&d);
}

float math_vec3_distance(const Vec3f* a, const Vec3f* b) {
    const Vec3f d = difference(b, a);
    return std::sqrt(vec3_length_sq(&d));
}

float vec3_add_scaled(const Vec3f* base, const Vec3f* direction, float t, Vec3f* out) {
    *out = {base->x + t * direction->x, base->y + t * direction->y, base->z + t * direction->z};
    return out->x;
}

// t is not clamped: 0 gives p, 0.5 the midpoint, and values outside 0 to 1 extend the line beyond
// its ends.
void vec3_lerp(const Vec3f* p, const Vec3f* q, Vec3f* out, float t) {
    *out = {p->x + t * (q->x - p->x), p->y + t * (q->y - p->y), p->z + t * (q->z - p->z)};
}

// The whole result is formed before it is assigned, so out may be a or b.
void vec3_cross(const Vec3f* a, const Vec3f* b, Vec3f* out) {
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

float vec3_normalize(Vec3f* v) {
    const float length = vec3_length(v);
    // A return of 0 is the caller's only sign that v was not brought to unit length.
    if (std::fabs(length) < kGeomSmall) return 0.0f;
    v->x /= length;
    v->y /= length;
    v->z /= length;
    return length;
}

namespace {
// (a, b) <- (a c - b s, a s + b c); returns s.
float rotate_pair(float* a, float* b, float radians) {
    const float c = angle_cos_radians(radians), s = angle_sin_radians(radians);
    const float va = *a, vb = *b;
    *a = va * c - vb * s;
    *b = va * s + vb * c;
    return s;
}
} // namespace

float vec3_rotate_x_radians(Vec3f* v, float radians) { return rotate_pair(&v->y, &v->z, radians); }
// Passing z before x keeps the turn's direction in step with the other axes: a quarter turn takes
// (0, 0, 1) to (1, 0, 0).
float vec3_rotate_y_radians(Vec3f* v, float radians) { return rotate_pair(&v->z, &v->x, radians); }
float vec3_rotate_z_radians(Vec3f* v, float radians) { return rotate_pair(&v->x, &v->y, radians); }
