/*
 * Edits one current matrix in place through a shared pointer, which starts null, so an init or a
 * swap has to come before any other call. Composing puts the new transform in front of the current
 * one, so the transform composed last is the first to act on a point. Translate, scale and rotate
 * exploit this by touching only the rows that change. Push and pop move the pointer between slots,
 * and the transform functions only read the matrix.
 */
#include <cstring>

#include "static/gamemath/matrix.h"

namespace {

Matrix4f* g_base = nullptr;
Matrix4f* g_current = nullptr;

using Row = float[4];

// Rows a and b of the current matrix become (c a + s b, -s a + c b): R x M for a rotation
// whose non-trivial rows are a and b.
void rotate_rows(int a, int b, float c, float s) {
    Row& ra = g_current->m[a];
    Row& rb = g_current->m[b];
    for (int j = 0; j < 4; ++j) {
        // Both old values are needed for both results, so they are read before either row is
        // written.
        const float va = ra[j], vb = rb[j];
        ra[j] = c * va + s * vb;
        rb[j] = -s * va + c * vb;
    }
}

// The rows and sign of each axis: X turns rows 1 and 2, Y rows 2 and 0, Z rows 0 and 1.
void rotate_axis_rows(int axis, int16_t angle, int32_t mode) {
    // Y lists row 2 before row 0 because the order decides the sign of the sine; {0, 2} would turn
    // the opposite way.
    static constexpr int kRows[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    // Comes before the zero test so that setting a zero turn still leaves the identity, not the
    // old matrix.
    if (mode != kMtxCompose) mtxf_identity(g_current);
    if (angle == 0) return;
    rotate_rows(kRows[axis][0], kRows[axis][1], angle_cos_f32(angle), angle_sin_f32(angle));
}

} // namespace

// Only the pointers are set. The slots must outlive their use, and slot 0 holds whatever was there
// until a load or a set mode fills it.
void mtxstk_init_at(Matrix4f* slots) {
    g_base = slots;
    g_current = slots;
}

Matrix4f* mtxstk_current(void) { return g_current; }

// The caller has to swap the returned pointer back, or later calls keep working on m.
Matrix4f* mtxstk_swap_current(Matrix4f* m) {
    Matrix4f* previous = g_current;
    g_current = m;
    return previous;
}

void mtxstk_push(void) {
    // The copy lets the new level start from its parent's transform while the parent stays
    // untouched for the pop. Slot 0 is the first level, so 20 slots allow 19 nested pushes.
    std::memcpy(g_current + 1, g_current, sizeof(Matrix4f));
    ++g_current;
}
void mtxstk_pop(void) { --g_current; }
void mtxstk_load(const Matrix4f* m) { mtx_copy(g_current, m); }
void mtxstk_store(Matrix4f* out) { mtx_copy(out, g_current); }

void mtxstk_multiply(const Matrix4f* g, uint8_t mode) {
    if (mode != kMtxCompose) {
        mtxstk_load(g);
        return;
    }
    // The product is built aside because each result row reads all four rows of the current
    // matrix, and g may be that matrix.
    Matrix4f r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = g->m[i][0] * g_current->m[0][j] + g->m[i][1] * g_current->m[1][j] +
                        g->m[i][2] * g_current->m[2][j] + g->m[i][3] * g_current->m[3][j];
        }
    }
    *g_current = r;
}

void mtxstk_translate(float x, float y, float z, uint8_t mode) {
    if (mode != kMtxCompose) {
        mtxf_translate(g_current, x, y, z);
        return;
    }
    auto& m = g_current->m;
    // The offset runs along the current axes: after a scale by 2, a translation of 5 moves the
    // origin by 10.
    for (int j = 0; j < 4; ++j) m[3][j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
}

void mtxstk_scale(float x, float y, float z, uint8_t mode) {
    if (mode != kMtxCompose) {
        mtxf_scale(g_current, x, y, z);
        return;
    }
    const float factors[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) g_current->m[i][j] *= factors[i];
}

void mtxstk_rotate_x(int16_t angle, int32_t mode) { rotate_axis_rows(0, angle, mode); }
void mtxstk_rotate_y(int16_t angle, int32_t mode) { rotate_axis_rows(1, angle, mode); }
void mtxstk_rotate_z(int16_t angle, int32_t mode) { rotate_axis_rows(2, angle, mode); }

// The axis must already have unit length, as it is not normalised here. It is not read when the
// angle is 0.
void mtxstk_rotate_axis(int16_t angle, const Vec3f* axis, uint8_t mode) {
    if (angle == 0) {
        if (mode != kMtxCompose) mtxf_identity(g_current);
        return;
    }
    const float c = angle_cos_f32(angle), s = angle_sin_f32(angle), k = 1.0f - c;
    const float x = axis->x, y = axis->y, z = axis->z;
    const float r[3][3] = {
        {x * x * k + c, x * y * k + s * z, x * z * k - s * y},
        {x * y * k - s * z, y * y * k + c, y * z * k + s * x},
        {x * z * k + s * y, y * z * k - s * x, z * z * k + c},
    };
    if (mode != kMtxCompose) {
        mtxf_identity(g_current);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) g_current->m[i][j] = r[i][j];
        return;
    }
    // Built aside since each row needs the three old ones. Column 3 is left out, which is exact
    // only while it is zero in rows 0 to 2.
    float block[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            block[i][j] = r[i][0] * g_current->m[0][j] + r[i][1] * g_current->m[1][j] + r[i][2] * g_current->m[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g_current->m[i][j] = block[i][j];
}

// A point turns about x first, then y, then z, the reverse of the calls.
void mtxstk_rotate_zyx(int16_t x, int16_t y, int16_t z, int32_t mode) {
    if (mode != kMtxCompose) mtxf_identity(g_current);
    mtxstk_rotate_z(z, kMtxCompose);
    mtxstk_rotate_y(y, kMtxCompose);
    mtxstk_rotate_x(x, kMtxCompose);
}

void mtxstk_set_translate_rotate_yxz(const RotAngles* angles, float x, float y, float z) {
    mtxf_identity(g_current);
    mtxstk_rotate_y(angles->y, kMtxCompose);
    mtxstk_rotate_x(angles->x, kMtxCompose);
    mtxstk_rotate_z(angles->z, kMtxCompose);
    // Rotations leave row 3 alone, so the position can be written directly after them.
    g_current->m[3][0] = x;
    g_current->m[3][1] = y;
    g_current->m[3][2] = z;
}

void mtxstk_translate_rotate_zyx(const Vec3f* translation, const RotAngles* angles) {
    mtxstk_translate(translation->x, translation->y, translation->z, kMtxCompose);
    mtxstk_rotate_zyx(angles->x, angles->y, angles->z, kMtxCompose);
}

void mtxstk_transform_point(const Vec3f* in, Vec3f* out) {
    const auto& m = g_current->m;
    // Copying the input first lets in and out be the same vector. No divide by w follows, so
    // projections do not suit this.
    const float x = in->x, y = in->y, z = in->z;
    out->x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    out->y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    out->z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

void mtxstk_transform_x_offset(float x, Vec3f* out) {
    const auto& m = g_current->m;
    *out = {x * m[0][0] + m[3][0], x * m[0][1] + m[3][1], x * m[0][2] + m[3][2]};
}

void mtxstk_transform_z_offset(float z, Vec3f* out) {
    const auto& m = g_current->m;
    *out = {z * m[2][0] + m[3][0], z * m[2][1] + m[3][1], z * m[2][2] + m[3][2]};
}

void mtxstk_translation(Vec3f* out) { *out = {g_current->m[3][0], g_current->m[3][1], g_current->m[3][2]}; }

Q64Mtx* mtxstk_to_fixed(Q64Mtx* out) { return mtxf_to_fixed(g_current, out); }
