/*
 * Provides sine, cosine and arc tangent on 16-bit angles, where 65536 units make a full turn, plus
 * float wrappers and the extraction of Euler angles from matrices. Sine and the 16-bit arc tangent
 * read tables built once on first use. The matrix functions use the library arc tangent instead
 * and pass its result through angle_from_units.
 */
#include <cmath>

#include "static/gamemath/gamemath.h"

namespace {

struct Tables {
    uint16_t sine[1024];
    uint16_t atan[1025];
    // Entry 1023 of the sine table is the full quarter turn, 32767; entry 1024 of the arc tangent
    // table is an eighth of a turn, 8192.
    Tables() {
        for (int i = 0; i < 1024; ++i)
            sine[i] = static_cast<uint16_t>(std::floor(32767.0 * std::sin(i * M_PI / 2046.0)));
        for (int i = 0; i <= 1024; ++i)
            atan[i] = static_cast<uint16_t>(std::lround(std::atan(i / 1024.0) * 32768.0 / M_PI));
    }
};
const Tables& tables() {
    static const Tables t;
    return t;
}

constexpr float kRadiansToUnits = 10430.06f;
constexpr float kAngleToRadians = 2.0f * static_cast<float>(M_PI) / 65536.0f;
constexpr float kInvTable = 1.0f / 32767.0f;
constexpr float kAtanScale = 10430.378f;

} // namespace

int16_t angle_from_units(float units) {
    // Written as a negated range test so that NaN also gives 0; the cast to int32_t is undefined
    // outside this range.
    if (!(units > -2147483648.0f && units < 2147483648.0f)) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(units)));
}

int16_t angle_sin_s16(int16_t angle) {
    const uint16_t a = static_cast<uint16_t>(angle);
    // The low four bits are dropped, so the sine changes every 16 units. Bit 14 mirrors the index
    // and bit 15 negates: 0xC000 gives index 0, mirrored to 1023, hence -32767.
    uint32_t index = (a >> 4) & 0x3FF;
    if (a & 0x4000) index = 0x3FF - index;
    const int32_t value = tables().sine[index];
    return static_cast<int16_t>((a & 0x8000) ? -value : value);
}

int16_t angle_cos_s16(int16_t angle) {
    return angle_sin_s16(static_cast<int16_t>(static_cast<uint16_t>(angle) + 0x4000));
}
float angle_sin_f32(int16_t angle) { return angle_sin_s16(angle) * kInvTable; }
float angle_cos_f32(int16_t angle) { return angle_cos_s16(angle) * kInvTable; }
float angle_sin_radians(float radians) { return angle_sin_f32(angle_from_units(radians * kRadiansToUnits)); }
float angle_cos_radians(float radians) { return angle_cos_f32(angle_from_units(radians * kRadiansToUnits)); }

uint16_t angle_atan_ratio(float p, float q) {
    if (q == 0.0f) return tables().atan[1024];
    const float scaled = p / q * 1024.0f + 0.5f;
    // Keeps the index within 0 to 1024 and catches NaN. For p = 1, q = 2 the scaled value is
    // 512.5, so entry 512 gives 4836.
    if (!(scaled >= 0.0f) || scaled >= 1025.0f) return tables().atan[1024];
    return tables().atan[static_cast<int32_t>(scaled)];
}

uint16_t angle_atan2_s16(float x, float y) {
    // Each branch divides the smaller magnitude by the larger, keeping the ratio within the
    // table's 0 to 1. For x = -1, y = 1 the result is 0x8000 - 0x2000 = 0x6000, or 135 degrees.
    const auto R = angle_atan_ratio;
    uint32_t r;
    if (y >= 0) {
        if (x >= 0) {
            if (x >= y)
                r = y == 0 ? 0 : R(y, x);
            else
                r = 0x4000 - R(x, y);
        } else {
            if (y > -x)
                r = 0x4000 + R(-x, y);
            else
                r = 0x8000 - R(y, -x);
        }
    } else {
        if (x < 0) {
            if (y >= x)
                r = 0x8000 + R(-y, -x);
            else
                r = 0xC000 - R(-x, -y);
        } else {
            if (-y <= x)
                r = 0u - R(-y, x);
            else
                r = 0xC000 + R(x, -y);
        }
    }
    return static_cast<uint16_t>(r);
}

// The signed cast moves the range to -pi up to just below pi; x comes first here, unlike in
// math_atan2f.
float angle_atan2_radians(float x, float y) { return static_cast<int16_t>(angle_atan2_s16(x, y)) * kAngleToRadians; }
float math_atan2f(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float math_acosf(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float math_sqrtf(float x) { return std::sqrt(x); }

namespace {
int16_t atan_angle(float y, float x) { return angle_from_units(math_atan2f(y, x) * kAtanScale); }
float row_length(const Matrix4f* m, int row) {
    return std::sqrt(m->m[row][0] * m->m[row][0] + m->m[row][1] * m->m[row][1] + m->m[row][2] * m->m[row][2]);
}
} // namespace

int16_t mtx_to_angles_zyx(const Matrix4f* m, RotAngles* out, int32_t scaled) {
    const auto& a = m->m;
    out->y = atan_angle(-a[0][2], std::sqrt(a[0][0] * a[0][0] + a[0][1] * a[0][1]));
    // True only for y = 0x4000 or -0x4000, where x and z turn about the same axis; x is fixed at 0
    // and z takes the whole turn.
    if (((out->y + 0x4000) & 0x7FFF) == 0) {
        out->x = 0;
        out->z = atan_angle(-a[1][0], a[1][1]);
        return out->z;
    }
    out->z = atan_angle(a[0][1], a[0][0]);
    float m12 = a[1][2], m22 = a[2][2];
    // The y and z angles each use one row, so its scale cancels. This angle mixes rows 1 and 2,
    // which must be brought to unit length first.
    if (scaled) {
        m12 /= row_length(m, 1);
        m22 /= row_length(m, 2);
    }
    out->x = atan_angle(m12, m22);
    return out->x;
}

int16_t mtx_to_angles_yxz(const Matrix4f* m, RotAngles* out, int32_t scaled) {
    const auto& a = m->m;
    out->x = atan_angle(-a[2][1], std::sqrt(a[2][0] * a[2][0] + a[2][2] * a[2][2]));
    // The same special case for x at a quarter turn: z becomes 0 and y is read from row 0.
    if (((out->x + 0x4000) & 0x7FFF) == 0) {
        out->z = 0;
        out->y = atan_angle(-a[0][2], a[0][0]);
        return out->y;
    }
    out->y = atan_angle(a[2][0], a[2][2]);
    float m01 = a[0][1], m11 = a[1][1];
    if (scaled) {
        m01 /= row_length(m, 0);
        m11 /= row_length(m, 1);
    }
    out->z = atan_angle(m01, m11);
    return out->z;
}
