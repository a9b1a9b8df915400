// Builders of view, projection and model matrices, as floats and as Q64Mtx.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "static/gamemath/matrix.h"

namespace {

// Runs stack operations on a matrix of the caller's instead of the stack's current one.
template <typename Fn>
void on_matrix(Matrix4f* m, Fn fn) {
    // fn must not push, because a push writes the slot after the current matrix and m is a single
    // one. It must also set before it composes, since both callers pass an uninitialised matrix.
    Matrix4f* previous = mtxstk_swap_current(m);
    fn();
    mtxstk_swap_current(previous);
}

// Overwrites the translation row instead of composing it, so the offset is neither scaled nor
// turned by rows 0 to 2.
void set_row3(Matrix4f* m, float x, float y, float z) {
    m->m[3][0] = x;
    m->m[3][1] = y;
    m->m[3][2] = z;
    m->m[3][3] = 1.0f;
}

Vec3f sub(float ax, float ay, float az, float bx, float by, float bz) { return {ax - bx, ay - by, az - bz}; }
Vec3f cross(const Vec3f& a, const Vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const Vec3f& v) { return std::sqrt(dot(v, v)); }
// A zero vector is not caught here: 0 / 0 gives NaN components, which trunc_s32 and the comparison
// in highlight allow for.
Vec3f normalized(const Vec3f& v) {
    const float l = length(v);
    return {v.x / l, v.y / l, v.z / l};
}

// Unit axes of the view in world space. back points from the target to the eye, so the view looks
// along its negative.
struct ViewAxes {
    Vec3f right, up, back;
};

// Writes the world-to-view matrix and also hands back the axes, which the light records need. With
// the eye at (0, 0, 10), the target at the origin and up (0, 1, 0), the axes are the world's own
// and row 3 is (0, 0, -10): the target lands 10 units down the negative z axis.
ViewAxes look_at(Matrix4f* out, float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy,
                 float uz) {
    ViewAxes a;
    a.back = normalized(sub(ex, ey, ez, tx, ty, tz));
    // The given up vector need not be unit length or perpendicular to the view, because the true
    // up is derived again from back and right. It must not be parallel to back: the cross product
    // is then zero and the axes become NaN.
    a.right = normalized(cross({ux, uy, uz}, a.back));
    a.up = normalized(cross(a.back, a.right));
    const Vec3f eye{ex, ey, ez};
    const Vec3f* axes[3] = {&a.right, &a.up, &a.back};
    *out = {};
    // Each axis fills a column, so a row vector times the matrix yields its dot products with the
    // axes. Row 3 subtracts the eye's own dot products, which moves the eye to the origin.
    for (int c = 0; c < 3; ++c) {
        out->m[0][c] = axes[c]->x;
        out->m[1][c] = axes[c]->y;
        out->m[2][c] = axes[c]->z;
        out->m[3][c] = -dot(*axes[c], eye);
    }
    out->m[3][3] = 1.0f;
    return a;
}

// Truncation toward zero that stays defined for NaN (0) and out-of-range values (saturated):
// a degenerate view (eye on the target) yields NaN axes.
int32_t trunc_s32(float f) {
    if (!(f == f)) return 0;
    // The literal rounds to 2^31 as a float, so whatever gets past this test fits in an int32_t.
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

int8_t axis_byte(float c) {
    // 1.0 would scale to 128, one more than an int8_t holds, so it is capped at 127, while -1.0
    // gives -128 and 0.5 gives 64. NaN passes through std::min in this argument order and
    // trunc_s32 makes it 0.
    return static_cast<int8_t>(std::clamp(trunc_s32(std::min(c * 128.0f, 127.0f)), -128, 127));
}

void put_axis(uint8_t* at, const Vec3f& v) {
    at[0] = static_cast<uint8_t>(axis_byte(v.x));
    at[1] = static_cast<uint8_t>(axis_byte(v.y));
    at[2] = static_cast<uint8_t>(axis_byte(v.z));
}

// Where light direction l's highlight falls on a width x height texture.
void highlight(const ViewAxes& a, float lx, float ly, float lz, int32_t width, int32_t height, int32_t* x, int32_t* y) {
    const Vec3f l = normalized({lx, ly, lz});
    // The sum of the light direction and the direction to the viewer points halfway between them.
    // Its share along right and up places the highlight: for width 32, a share of 0 gives x = 128
    // and a share of 1 gives x = 192.
    const Vec3f h{l.x + a.back.x, l.y + a.back.y, l.z + a.back.z};
    const float hl = length(h);
    // The sum nearly vanishes when the light points opposite to back, and dividing by its length
    // would be meaningless. NaN axes fail this comparison too and take the fixed position.
    if (static_cast<double>(hl) > 0.1) {
        const Vec3f hn{h.x / hl, h.y / hl, h.z / hl};
        const float w = static_cast<float>(width), ht = static_cast<float>(height);
        *x = trunc_s32(dot(hn, a.right) * w * 2.0f + w * 4.0f);
        *y = trunc_s32(dot(hn, a.up) * ht * 2.0f + ht * 4.0f);
    } else {
        *x = width * 2;
        *y = height * 2;
    }
}

// Scales column 3 along with the rest, so the factor cancels in the divide by w and projected
// points stay where they were.
void scale_all(Matrix4f* m, float scale) {
    for (auto& row : m->m)
        for (float& v : row) v *= scale;
}

} // namespace

void fmtx_identity(Q64Mtx* out) {
    Matrix4f m;
    mtxf_identity(&m);
    mtxf_store_fixed(&m, out);
}

void fmtx_scale(Q64Mtx* out, float x, float y, float z) {
    Matrix4f m;
    mtxf_scale(&m, x, y, z);
    mtxf_store_fixed(&m, out);
}

void fmtx_translate(Q64Mtx* out, float x, float y, float z) {
    Matrix4f m;
    mtxf_translate(&m, x, y, z);
    mtxf_store_fixed(&m, out);
}

void fmtx_scale_translate(Q64Mtx* out, float sx, float sy, float sz, float tx, float ty, float tz) {
    Matrix4f m;
    mtxf_scale(&m, sx, sy, sz);
    set_row3(&m, tx, ty, tz);
    mtxf_store_fixed(&m, out);
}

void fmtx_scale_rotate_translate(Q64Mtx* out, float sx, float sy, float sz, int16_t ax, int16_t ay, int16_t az,
                                 float tx, float ty, float tz) {
    Matrix4f m;
    on_matrix(&m, [&] {
        // Mode 0 starts from identity, which m needs. The scale composed next is applied to points
        // before the rotation, so it acts along the model's own axes.
        mtxstk_rotate_zyx(ax, ay, az, 0);
        mtxstk_scale(sx, sy, sz, kMtxCompose);
    });
    set_row3(&m, tx, ty, tz);
    mtxf_store_fixed(&m, out);
}

// Differs from fmtx_scale_rotate_translate in the order of turns: here a point turns about z, then
// x, then y, there about x, then y, then z.
void fmtx_scale_rotate_translate_alt(Q64Mtx* out, float sx, float sy, float sz, int16_t ax, int16_t ay, int16_t az,
                                     float tx, float ty, float tz) {
    Matrix4f m;
    const RotAngles angles{ax, ay, az};
    on_matrix(&m, [&] {
        mtxstk_set_translate_rotate_yxz(&angles, tx, ty, tz);
        // The translation is already in place, but composing a scale changes rows 0 to 2 only, so
        // row 3 survives.
        mtxstk_scale(sx, sy, sz, kMtxCompose);
    });
    mtxf_store_fixed(&m, out);
}

void mtxf_rotate_axis_degrees(Matrix4f* out, float degrees, float x, float y, float z) {
    // A zero axis gives NaNs, which the fixed-point conversion turns into zeros.
    const float l = std::sqrt(x * x + y * y + z * z);
    x /= l;
    y /= l;
    z /= l;
    const float radians = degrees * 0.0174532924f;
    const float s = static_cast<float>(std::sin(static_cast<double>(radians)));
    const float c = static_cast<float>(std::cos(static_cast<double>(radians)));
    const float k = 1.0f - c;
    mtxf_identity(out);
    auto& m = out->m;
    m[0][0] = (1.0f - x * x) * c + x * x;
    m[1][1] = (1.0f - y * y) * c + y * y;
    m[2][2] = (1.0f - z * z) * c + z * z;
    // The signs of the s terms follow the row vector convention: 90 degrees about z takes (1, 0,
    // 0) to (0, 1, 0). Swapping them would turn the other way.
    m[0][1] = x * y * k + s * z;
    m[1][0] = x * y * k - s * z;
    m[0][2] = x * z * k - s * y;
    m[2][0] = x * z * k + s * y;
    m[1][2] = y * z * k + s * x;
    m[2][1] = y * z * k - s * x;
}

void fmtx_rotate_axis_degrees(Q64Mtx* out, float degrees, float x, float y, float z) {
    Matrix4f m;
    mtxf_rotate_axis_degrees(&m, degrees, x, y, z);
    mtxf_store_fixed(&m, out);
}

void mtxf_look_at(Matrix4f* out, float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z,
                  float up_x, float up_y, float up_z) {
    look_at(out, eye_x, eye_y, eye_z, target_x, target_y, target_z, up_x, up_y, up_z);
}

void fmtx_look_at(Q64Mtx* out, float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z,
                  float up_x, float up_y, float up_z) {
    Matrix4f m;
    look_at(&m, eye_x, eye_y, eye_z, target_x, target_y, target_z, up_x, up_y, up_z);
    mtxf_store_fixed(&m, out);
}

void fmtx_look_at_lights(Q64Mtx* out, LookAtLights* lights, HighlightRect* highlights, float eye_x, float eye_y,
                         float eye_z, float target_x, float target_y, float target_z, float up_x, float up_y,
                         float up_z, float light1_x, float light1_y, float light1_z, float light2_x, float light2_y,
                         float light2_z, int32_t width, int32_t height) {
    Matrix4f m;
    const ViewAxes a = look_at(&m, eye_x, eye_y, eye_z, target_x, target_y, target_z, up_x, up_y, up_z);
    static constexpr uint8_t kSecondHead[8] = {0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00};
    std::memset(lights->bytes, 0, 8);
    // Each axis sits 8 bytes into its 16-byte record. put_axis writes three bytes, and the five
    // after them keep what the caller had there.
    put_axis(lights->bytes + 8, a.right);
    std::memcpy(lights->bytes + 16, kSecondHead, 8);
    put_axis(lights->bytes + 24, a.up);
    highlight(a, light1_x, light1_y, light1_z, width, height, &highlights->x1, &highlights->y1);
    highlight(a, light2_x, light2_y, light2_z, width, height, &highlights->x2, &highlights->y2);
    mtxf_store_fixed(&m, out);
}

void mtxf_ortho(Matrix4f* out, float left, float right, float bottom, float top, float near_z, float far_z,
                float scale) {
    mtxf_identity(out);
    auto& m = out->m;
    // Maps left to -1 and right to 1, and the same for bottom and top. For 0 to 320 the factor is
    // 0.00625 and the offset -1, so x = 320 gives 1. Opposite bounds must differ, as their
    // difference is the divisor.
    m[0][0] = 2.0f / (right - left);
    m[1][1] = 2.0f / (top - bottom);
    // The view looks down negative z, hence the minus sign: z = -near_z maps to -1 and z = -far_z
    // to 1.
    m[2][2] = -2.0f / (far_z - near_z);
    m[3][0] = -(left + right) / (right - left);
    m[3][1] = -(bottom + top) / (top - bottom);
    m[3][2] = -(near_z + far_z) / (far_z - near_z);
    m[3][3] = 1.0f;
    scale_all(out, scale);
}

void fmtx_ortho(Q64Mtx* out, float left, float right, float bottom, float top, float near_z, float far_z, float scale) {
    Matrix4f m;
    mtxf_ortho(&m, left, right, bottom, top, near_z, far_z, scale);
    mtxf_store_fixed(&m, out);
}

void mtxf_perspective(Matrix4f* out, uint16_t* normalisation, float fovy_degrees, float aspect, float near_z,
                      float far_z, float scale) {
    const float half = static_cast<float>(static_cast<double>(fovy_degrees) * 0.017453292222222222) * 0.5f;
    // The field of view is the full vertical angle, so its half goes into the cotangent. At 90
    // degrees the cotangent is 1, and a point as high as it is far lies on the top edge.
    const float cot = static_cast<float>(std::cos(static_cast<double>(half))) /
                      static_cast<float>(std::sin(static_cast<double>(half)));
    mtxf_identity(out);
    auto& m = out->m;
    m[0][0] = cot / aspect;
    m[1][1] = cot;
    m[2][2] = (near_z + far_z) / (near_z - far_z);
    // Makes w equal to -z, the distance in front of the eye, so the divide by w shrinks distant
    // points. m[3][3] must be cleared from the identity's 1 for this to hold.
    m[2][3] = -1.0f;
    m[3][2] = 2.0f * near_z * far_z / (near_z - far_z);
    m[3][3] = 0.0f;
    scale_all(out, scale);
    if (normalisation == nullptr) return;
    const float sum = near_z + far_z;
    if (!(sum > 2.0f)) { // NaN included: the widest value rather than an undefined conversion
        *normalisation = 0xFFFF;
        return;
    }
    // A sum above 2 keeps the quotient below 65536, so it fits 16 bits. Planes at 10 and 12800
    // give 131072 / 12810, stored as 10. A sum above 131072 truncates to 0 and is raised to 1.
    const auto value = static_cast<uint16_t>(static_cast<uint32_t>(131072.0 / static_cast<double>(sum)));
    *normalisation = value == 0 ? 1 : value;
}

void fmtx_perspective(Q64Mtx* out, uint16_t* normalisation, float fovy_degrees, float aspect, float near_z, float far_z,
                      float scale) {
    Matrix4f m;
    mtxf_perspective(&m, normalisation, fovy_degrees, aspect, near_z, far_z, scale);
    mtxf_store_fixed(&m, out);
}
