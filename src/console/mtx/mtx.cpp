// 3x4 matrix members of the console library.
#include "console/mtx/mtx.h"

#include <cmath>
#include <cstring>

namespace {

void copy(const Mtx34f src, Mtx34f dst) { std::memcpy(dst, src, sizeof(Mtx34f)); }

void zero(Mtx34f m) { std::memset(m, 0, sizeof(Mtx34f)); }

// A zero vector yields NaN components, from 0 times infinity.
Vec3f normalized(Vec3f v) {
    const float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x * inv, v.y * inv, v.z * inv};
}

Vec3f cross(const Vec3f& a, const Vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Inverse of the 3x3 part by cofactors; false when the determinant is exactly 0.
bool inverse3(const Mtx34f m, float out[3][3]) {
    // These three cofactors serve twice: they expand the determinant along row 0 and, scaled, form
    // column 0 of the inverse. For diag(2, 4, 5), c00 is 20 and det is 40, so out[0][0] is 0.5.
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // Leaves out unwritten. A tiny nonzero determinant passes and gives very large entries.
    if (det == 0.0f) return false;
    const float inv = 1.0f / det;
    out[0][0] = c00 * inv;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    out[1][0] = c01 * inv;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    out[2][0] = c02 * inv;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    return true;
}

} // namespace

extern "C" {

void mtx_identity(Mtx34f m) {
    zero(m);
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void mtx_copy_3x4(const Mtx34f src, Mtx34f dst) {
    // memcpy must not get overlapping ranges; this test covers identical pointers, not partial
    // overlap.
    if (src != dst) copy(src, dst);
}

// Treats both inputs as having a fourth row 0 0 0 1, which is why a's translation enters only
// column 3. The product applies b first, then a: with b scaling by 2 and a moving x by 5, x = 1
// becomes 7. Building in t lets ab be either input.
void mtx_concat(const Mtx34f a, const Mtx34f b, Mtx34f ab) {
    Mtx34f t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            float v = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
            if (c == 3) v += a[r][3];
            t[r][c] = v;
        }
    }
    copy(t, ab);
}

// Works in place when both arrays are the same. The matrix a must not lie among the destinations,
// or later products would use the overwritten value.
void mtx_concat_array(const Mtx34f a, const Mtx34f* sources, Mtx34f* destinations, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) mtx_concat(a, sources[i], destinations[i]);
}

void mtx_transpose(const Mtx34f src, Mtx34f dst) {
    Mtx34f t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) t[r][c] = src[c][r];
        // The translation of src is dropped, not carried over.
        t[r][3] = 0.0f;
    }
    copy(t, dst);
}

uint32_t mtx_inverse(const Mtx34f src, Mtx34f dst) {
    float inv[3][3];
    if (!inverse3(src, inv)) return 0;
    Mtx34f t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) t[r][c] = inv[r][c];
        // Undoes the translation by passing it through the inverted 3x3 part and negating it. For
        // scale 2 and x translation 6 this gives 0.5 and -3, so 1 goes to 8 and back to 1. When
        // singular, dst keeps its old contents.
        t[r][3] = -(inv[r][0] * src[0][3] + inv[r][1] * src[1][3] + inv[r][2] * src[2][3]);
    }
    copy(t, dst);
    return 1;
}

// Used for normals, which stay perpendicular to surfaces under uneven scaling this way; hence no
// translation.
uint32_t mtx_inverse_transpose(const Mtx34f src, Mtx34f dst) {
    float inv[3][3];
    if (!inverse3(src, inv)) return 0;
    Mtx34f t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) t[r][c] = inv[c][r];
        t[r][3] = 0.0f;
    }
    copy(t, dst);
    return 1;
}

void mtx_rotate_radians(Mtx34f m, char axis, float angle) {
    mtx_rotate_trig(m, axis, std::sin(angle), std::cos(angle));
}

// Takes s and c as given, without checking that they belong to one angle. With axis Z, s = 1 and c
// = 0, (1, 0, 0) turns to (0, 1, 0).
void mtx_rotate_trig(Mtx34f m, char axis, float s, float c) {
    switch (axis) {
    case 'X':
    case 'x':
        zero(m);
        m[0][0] = 1.0f;
        m[1][1] = c, m[1][2] = -s;
        m[2][1] = s, m[2][2] = c;
        break;
    case 'Y':
    case 'y':
        zero(m);
        m[0][0] = c, m[0][2] = s;
        m[1][1] = 1.0f;
        m[2][0] = -s, m[2][2] = c;
        break;
    case 'Z':
    case 'z':
        zero(m);
        m[0][0] = c, m[0][1] = -s;
        m[1][0] = s, m[1][1] = c;
        m[2][2] = 1.0f;
        break;
    // An unknown axis letter leaves m exactly as it was, so it may still be uninitialised.
    default: break;
    }
}

// Axis-angle formula with t = 1 - cos. An axis of (0, 0, 2) is normalised to (0, 0, 1) and gives
// the same matrix as the Z case of mtx_rotate_trig.
void mtx_rotate_axis_radians(Mtx34f m, const Vec3f* axis, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    const Vec3f n = normalized(*axis);
    const float x = n.x, y = n.y, z = n.z;
    m[0][0] = x * x * t + c, m[0][1] = x * y * t - z * s, m[0][2] = x * z * t + y * s, m[0][3] = 0.0f;
    m[1][0] = x * y * t + z * s, m[1][1] = y * y * t + c, m[1][2] = y * z * t - x * s, m[1][3] = 0.0f;
    m[2][0] = x * z * t - y * s, m[2][1] = y * z * t + x * s, m[2][2] = z * z * t + c, m[2][3] = 0.0f;
}

void mtx_translate(Mtx34f m, float x, float y, float z) {
    mtx_identity(m);
    m[0][3] = x, m[1][3] = y, m[2][3] = z;
}

void mtx_translate_apply(const Mtx34f src, Mtx34f dst, float x, float y, float z) {
    // src may equal dst, because the copy then does nothing and the offsets are added in place.
    mtx_copy_3x4(src, dst);
    dst[0][3] += x, dst[1][3] += y, dst[2][3] += z;
}

void mtx_scale(Mtx34f m, float x, float y, float z) {
    zero(m);
    m[0][0] = x, m[1][1] = y, m[2][2] = z;
}

// Scales whole rows, translation included, so the scaling acts after src: a translation of 3 with
// x = 2 becomes 6. Each element depends only on itself, so src may be dst.
void mtx_scale_apply(const Mtx34f src, Mtx34f dst, float x, float y, float z) {
    const float f[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) dst[r][c] = src[r][c] * f[r];
}

void mtx_from_quaternion(Mtx34f m, const Quatf* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    // Dividing by the squared length makes unit quaternions unnecessary. For (0, 0, 2, 2), d is
    // 0.25, m[0][0] is 0 and m[1][0] is 1: a quarter turn about z. A zero quaternion gives NaN.
    const float d = 2.0f / (x * x + y * y + z * z + w * w);
    m[0][0] = 1.0f - d * (y * y + z * z), m[0][1] = d * (x * y - w * z), m[0][2] = d * (x * z + w * y);
    m[1][0] = d * (x * y + w * z), m[1][1] = 1.0f - d * (x * x + z * z), m[1][2] = d * (y * z - w * x);
    m[2][0] = d * (x * z - w * y), m[2][1] = d * (y * z + w * x), m[2][2] = 1.0f - d * (x * x + y * y);
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
}

void mtx_reflect(Mtx34f m, const Vec3f* p, const Vec3f* n) {
    const float nv[3] = {n->x, n->y, n->z};
    // Twice the plane's distance from the origin along n. For p = (0, 3, 0) and n = (0, 1, 0) it
    // is 6, so y = 1 maps to 5.
    const float pd2 = 2.0f * (p->x * n->x + p->y * n->y + p->z * n->z);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[r][c] = (r == c ? 1.0f : 0.0f) - 2.0f * nv[r] * nv[c];
        m[r][3] = pd2 * nv[r];
    }
}

void mtx_look_at(Mtx34f m, const Vec3f* camera, const Vec3f* up, const Vec3f* target) {
    // Points from target to camera, so the view looks down negative z. With the camera at (0, 0,
    // 5) and the target at the origin, the origin lands at z = -5.
    const Vec3f look = normalized({camera->x - target->x, camera->y - target->y, camera->z - target->z});
    const Vec3f right = normalized(cross(*up, look));
    // Needs no normalising: look and right are already perpendicular unit vectors.
    const Vec3f up2 = cross(look, right);
    const Vec3f rows[3] = {right, up2, look};
    for (int r = 0; r < 3; ++r) {
        m[r][0] = rows[r].x, m[r][1] = rows[r].y, m[r][2] = rows[r].z;
        m[r][3] = -(rows[r].x * camera->x + rows[r].y * camera->y + rows[r].z * camera->z);
    }
}

void mtx_multiply_vec(const Mtx34f m, const Vec3f* src, Vec3f* dst) {
    // The copy lets src and dst be the same vector; otherwise y would be computed from the new x.
    const Vec3f v = *src;
    dst->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3];
    dst->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3];
    dst->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3];
}

void mtx_multiply_vec_array(const Mtx34f m, const Vec3f* sources, Vec3f* destinations, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) mtx_multiply_vec(m, &sources[i], &destinations[i]);
}

// Skips column 3, as suits directions, which a translation must not move.
void mtx_multiply_vec_sr(const Mtx34f m, const Vec3f* src, Vec3f* dst) {
    const Vec3f v = *src;
    dst->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z;
    dst->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z;
    dst->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z;
}

void mtx_multiply_vec_array_sr(const Mtx34f m, const Vec3f* sources, Vec3f* destinations, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) mtx_multiply_vec_sr(m, &sources[i], &destinations[i]);
}

// Stores columns as rows, so the translation ends up in dst[3]. The two must not share memory, or
// elements would be overwritten before they are read.
void mtx_reorder(const Mtx34f src, Mtx43f dst) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) dst[c][r] = src[r][c];
}

// Gives the mapping of mtx_multiply_vec_array, reading the translation from row 3 of the reordered
// layout.
void mtx_reordered_multiply_vec_array(const Mtx43f m, const Vec3f* sources, Vec3f* destinations, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3f v = sources[i];
        destinations[i].x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0];
        destinations[i].y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1];
        destinations[i].z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2];
    }
}

} // extern "C"
