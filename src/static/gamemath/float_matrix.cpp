/*
 * Basic operations on 4x4 float matrices, with translation built on identity and identity on
 * scale.
 */
#include <cstring>

#include "static/gamemath/matrix.h"

// memmove allows out and in to be the same matrix.
void mtx_copy(Matrix4f* out, const Matrix4f* in) { std::memmove(out, in, sizeof(Matrix4f)); }

void mtx_transpose_3x3(Matrix4f* m) {
    // Starting j above the diagonal swaps each pair once; a full loop would swap it back.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            const float t = m->m[i][j];
            m->m[i][j] = m->m[j][i];
            m->m[j][i] = t;
        }
}

void mtxf_identity(Matrix4f* out) { mtxf_scale(out, 1.0f, 1.0f, 1.0f); }

void mtxf_scale(Matrix4f* out, float x, float y, float z) {
    *out = {};
    out->m[0][0] = x;
    out->m[1][1] = y;
    out->m[2][2] = z;
    out->m[3][3] = 1.0f;
}

void mtxf_translate(Matrix4f* out, float x, float y, float z) {
    mtxf_identity(out);
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
}
