// Vector members of the console library.
#include "console/mtx/mtx.h"

#include <cmath>

extern "C" {

void vec_add(const Vec3f* a, const Vec3f* b, Vec3f* out) { *out = {a->x + b->x, a->y + b->y, a->z + b->z}; }

void vec_subtract(const Vec3f* a, const Vec3f* b, Vec3f* out) { *out = {a->x - b->x, a->y - b->y, a->z - b->z}; }

void vec_scale(const Vec3f* src, Vec3f* dst, float s) { *dst = {src->x * s, src->y * s, src->z * s}; }

float vec_dot(const Vec3f* a, const Vec3f* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// The braced value is complete before out is written, so out may be the same vector as a or b. (1,
// 0, 0) crossed with (0, 1, 0) gives (0, 0, 1).
void vec_cross(const Vec3f* a, const Vec3f* b, Vec3f* out) {
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

float vec_square_magnitude(const Vec3f* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

float vec_magnitude(const Vec3f* v) { return std::sqrt(vec_square_magnitude(v)); }

float vec_square_distance(const Vec3f* a, const Vec3f* b) {
    Vec3f d;
    vec_subtract(a, b, &d);
    return vec_square_magnitude(&d);
}

float vec_distance(const Vec3f* a, const Vec3f* b) { return std::sqrt(vec_square_distance(a, b)); }

void vec_normalize(const Vec3f* src, Vec3f* dst) { vec_scale(src, dst, 1.0f / std::sqrt(vec_square_magnitude(src))); }

// Flips the incident direction to point back where it came from, then forms 2(i.n)n - i from unit
// vectors. Incident (1, -1, 0) on normal (0, 1, 0) gives about (0.707, 0.707, 0).
void vec_reflect(const Vec3f* incident, const Vec3f* normal, Vec3f* dst) {
    Vec3f i = {-incident->x, -incident->y, -incident->z};
    vec_normalize(&i, &i);
    Vec3f n;
    vec_normalize(normal, &n);
    const float d = 2.0f * vec_dot(&i, &n);
    Vec3f r = {d * n.x - i.x, d * n.y - i.y, d * n.z - i.z};
    vec_normalize(&r, dst);
}

void vec_half_angle(const Vec3f* a, const Vec3f* b, Vec3f* half) {
    Vec3f na = {-a->x, -a->y, -a->z};
    Vec3f nb = {-b->x, -b->y, -b->z};
    vec_normalize(&na, &na);
    vec_normalize(&nb, &nb);
    Vec3f h;
    vec_add(&na, &nb, &h);
    // Opposite directions cancel to a zero sum, which has no direction to normalize; half then
    // receives that zero vector and the division is avoided.
    if (vec_dot(&h, &h) > 0.0f) {
        vec_normalize(&h, half);
    } else {
        *half = h;
    }
}

} // extern "C"
