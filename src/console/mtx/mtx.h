// The console's single-precision matrix and vector library.
#pragma once

#include <cstdint>

// Indexed [row][column], with the translation in column 3 and an implied last row 0 0 0 1. As a
// parameter it decays to a pointer, so size it with sizeof(Mtx34f), not sizeof the argument.
typedef float Mtx34f[3][4];
// Projections need the explicit fourth row, since it produces the w used for the perspective
// divide.
typedef float Mtx44f[4][4];
// Transposed storage of an Mtx34f, filled by mtx_reorder; the translation is row 3.
typedef float Mtx43f[4][3];

struct Vec3f {
    float x, y, z;
};

// w is the scalar part; x, y, z are the vector part.
struct Quatf {
    float x, y, z, w;
};

extern "C" {

// Matrices. Unless stated, outputs must not overlap inputs.
void mtx_identity(Mtx34f m);
// Passing the same pointer twice is allowed and does nothing.
void mtx_copy_3x4(const Mtx34f src, Mtx34f dst);
void mtx_concat(const Mtx34f a, const Mtx34f b, Mtx34f ab); // ab may be a or b
void mtx_concat_array(const Mtx34f a, const Mtx34f* sources, Mtx34f* destinations, uint32_t count);
void mtx_transpose(const Mtx34f src, Mtx34f dst);             // may alias
uint32_t mtx_inverse(const Mtx34f src, Mtx34f dst);           // may alias; 0 when singular
uint32_t mtx_inverse_transpose(const Mtx34f src, Mtx34f dst); // may alias; 0 when singular
void mtx_rotate_radians(Mtx34f m, char axis, float angle);
void mtx_rotate_trig(Mtx34f m, char axis, float s, float c);
// The axis may have any nonzero length.
void mtx_rotate_axis_radians(Mtx34f m, const Vec3f* axis, float angle);
void mtx_translate(Mtx34f m, float x, float y, float z);
// Adds the offset after src's own transform, so src's rotation and scale do not affect it.
void mtx_translate_apply(const Mtx34f src, Mtx34f dst, float x, float y, float z);
void mtx_scale(Mtx34f m, float x, float y, float z);
void mtx_scale_apply(const Mtx34f src, Mtx34f dst, float x, float y, float z);
void mtx_from_quaternion(Mtx34f m, const Quatf* q);
// p is any point on the mirror plane; n must have unit length, as it is not normalised.
void mtx_reflect(Mtx34f m, const Vec3f* p, const Vec3f* n);
// camera and target must differ, and up must not be parallel to the line between them, or the
// result holds NaN.
void mtx_look_at(Mtx34f m, const Vec3f* camera, const Vec3f* up, const Vec3f* target);
void mtx_multiply_vec(const Mtx34f m, const Vec3f* src, Vec3f* dst);
void mtx_multiply_vec_array(const Mtx34f m, const Vec3f* sources, Vec3f* destinations, uint32_t count);
void mtx_multiply_vec_sr(const Mtx34f m, const Vec3f* src, Vec3f* dst);
void mtx_multiply_vec_array_sr(const Mtx34f m, const Vec3f* sources, Vec3f* destinations, uint32_t count);
void mtx_reorder(const Mtx34f src, Mtx43f dst);
void mtx_reordered_multiply_vec_array(const Mtx43f m, const Vec3f* sources, Vec3f* destinations, uint32_t count);

// Projections and texture projections.
void mtx_frustum(Mtx44f m, float t, float b, float l, float r, float n, float f);
// Bounds come as top, bottom, left, right, unlike OpenGL's left, right, bottom, top. n and f are
// positive distances along negative z.
void mtx_ortho(Mtx44f m, float t, float b, float l, float r, float n, float f);
void mtx_light_frustum(Mtx34f m, float t, float b, float l, float r, float n, float scale_s, float scale_t,
                       float trans_s, float trans_t);
void mtx_light_ortho(Mtx34f m, float t, float b, float l, float r, float scale_s, float scale_t, float trans_s,
                     float trans_t);
// fov_degrees is the full vertical angle; aspect is width over height.
void mtx_light_perspective(Mtx34f m, float fov_degrees, float aspect, float scale_s, float scale_t, float trans_s,
                           float trans_t);

// Vectors.
void vec_add(const Vec3f* a, const Vec3f* b, Vec3f* out);
void vec_subtract(const Vec3f* a, const Vec3f* b, Vec3f* out);
void vec_scale(const Vec3f* src, Vec3f* dst, float s);
float vec_dot(const Vec3f* a, const Vec3f* b);
void vec_cross(const Vec3f* a, const Vec3f* b, Vec3f* out);
float vec_square_magnitude(const Vec3f* v);
float vec_magnitude(const Vec3f* v);
float vec_square_distance(const Vec3f* a, const Vec3f* b);
float vec_distance(const Vec3f* a, const Vec3f* b);
void vec_normalize(const Vec3f* src, Vec3f* dst);
void vec_reflect(const Vec3f* incident, const Vec3f* normal, Vec3f* dst);
void vec_half_angle(const Vec3f* a, const Vec3f* b, Vec3f* half);

// Members built on the processor's reciprocal-square-root estimate.
void vec_normalize_estimated(const Vec3f* src, Vec3f* dst);
// A zero vector gives exactly 0, as do equal points in vec_distance_estimated.
float vec_magnitude_estimated(const Vec3f* v);
float vec_distance_estimated(const Vec3f* a, const Vec3f* b);
// Uses no estimate; only the order of its rounding steps sets it apart from a plain sum of
// squares.
float vec_square_magnitude_ps(const Vec3f* v);
float vec_square_distance_ps(const Vec3f* a, const Vec3f* b);
// s must be nonzero: at 0 the refinement step yields NaN.
float reciprocal_sqrt_refined(float s);
// Gives infinity for zero with the sign kept, 0 for positive infinity and NaN for other negative
// input.
double reciprocal_sqrt_estimate(double x);

} // extern "C"
