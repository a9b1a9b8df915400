// Projection and texture-projection matrices.
#include "console/mtx/mtx.h"

#include <cmath>
#include <cstring>

extern "C" {

void mtx_frustum(Mtx44f m, float t, float b, float l, float r, float n, float f) {
    std::memset(m, 0, sizeof(Mtx44f));
    m[0][0] = 2.0f * n / (r - l);
    m[0][2] = (r + l) / (r - l);
    m[1][1] = 2.0f * n / (t - b);
    m[1][2] = (t + b) / (t - b);
    // Depth after the divide runs from -1 at the near plane to 0 at the far plane. With n = 1 and
    // f = 3 the row is -0.5, -1.5: z = -1 gives -1 over w = 1, and z = -3 gives 0.
    m[2][2] = -n / (f - n);
    m[2][3] = -(f * n) / (f - n);
    m[3][2] = -1.0f;
}

void mtx_ortho(Mtx44f m, float t, float b, float l, float r, float n, float f) {
    std::memset(m, 0, sizeof(Mtx44f));
    m[0][0] = 2.0f / (r - l);
    m[0][3] = -(r + l) / (r - l);
    m[1][1] = 2.0f / (t - b);
    m[1][3] = -(t + b) / (t - b);
    // Same -1 to 0 depth range as mtx_frustum, but linear, since w stays 1.
    m[2][2] = -1.0f / (f - n);
    m[2][3] = -f / (f - n);
    m[3][3] = 1.0f;
}

void mtx_light_frustum(Mtx34f m, float t, float b, float l, float r, float n, float scale_s, float scale_t,
                       float trans_s, float trans_t) {
    std::memset(m, 0, sizeof(Mtx34f));
    m[0][0] = 2.0f * n / (r - l) * scale_s;
    // trans is subtracted because this column is multiplied by z and later divided by -z, which
    // turns it into an added offset. Scale and trans of 0.5 map -1..1 to 0..1.
    m[0][2] = (r + l) / (r - l) * scale_s - trans_s;
    m[1][1] = 2.0f * n / (t - b) * scale_t;
    m[1][2] = (t + b) / (t - b) * scale_t - trans_t;
    m[2][2] = -1.0f;
}

void mtx_light_ortho(Mtx34f m, float t, float b, float l, float r, float scale_s, float scale_t, float trans_s,
                     float trans_t) {
    std::memset(m, 0, sizeof(Mtx34f));
    m[0][0] = 2.0f / (r - l) * scale_s;
    m[0][3] = -(r + l) / (r - l) * scale_s + trans_s;
    m[1][1] = 2.0f / (t - b) * scale_t;
    m[1][3] = -(t + b) / (t - b) * scale_t + trans_t;
    // The divisor is constantly 1, so here trans is simply added in column 3.
    m[2][3] = 1.0f;
}

void mtx_light_perspective(Mtx34f m, float fov_degrees, float aspect, float scale_s, float scale_t, float trans_s,
                           float trans_t) {
    std::memset(m, 0, sizeof(Mtx34f));
    // Converts half the angle to radians; 90 degrees gives tan 45 = 1 and k = 1.
    const float k = 1.0f / std::tan(fov_degrees * 0.5f * 0.017453292f);
    m[0][0] = k / aspect * scale_s;
    m[0][2] = -trans_s;
    m[1][1] = k * scale_t;
    m[1][2] = -trans_t;
    m[2][2] = -1.0f;
}

} // extern "C"
