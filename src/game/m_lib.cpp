/*
 * Moves numbers, angles and points toward targets, shapes responses, and builds and applies
 * row-vector matrices. The ease and decay functions and math_approach_frames scale themselves by
 * F, read afresh from the graphics context on each call, so that context must exist first. The
 * chase functions, math_add_angle_toward and vec3_step_toward use their step as given, so a caller
 * wanting a steady speed must scale it. Movers write through their pointer; where they return
 * something, it is the remaining difference or an arrival flag.
 */
#include "game/m_lib.h"

#include "game/graph.h"

#include <cmath>
#include <cstring>

namespace {

double frame_factor_f64() { return graph_context()->frame_factor; }
// Turns a step per 1/60 s into this frame's step: 3 at F = 2 gives 6.
float scaled(float step) { return static_cast<float>(static_cast<double>(step) * frame_factor_f64()); }
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

float math_frame_factor() { return static_cast<float>(graph_context()->frame_factor); }

// Compounds the fraction instead of multiplying it, so two short frames equal one long one: x =
// 0.5 at F = 2 gives 1 - 0.5² = 0.75. The early returns keep the base of the power between 0 and
// 1.
float math_frame_fraction(float x) {
    if (x <= 0.0f) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    return 1.0f - std::pow(1.0f - x, static_cast<float>(frame_factor_f64()));
}

// Covers a fraction of the gap, limited to max_step but never slower than min_step, and returns
// what is left. At F = 1 with fraction 0.5, max 3 and min 1, going from 0 to 10 wants 5, moves 3
// and returns 7.
float math_ease_f32(float* value, float target, float fraction, float max_step, float min_step) {
    if (*value == target) return 0.0f;
    const float min = scaled(min_step);
    float step = math_frame_fraction(fraction) * (target - *value);
    if (step >= min || -min >= step) {
        const float max = scaled(max_step);
        step = clampf(step, -max, max);
    } else {
        // Close to the target the proportional step shrinks toward nothing; the minimum makes sure
        // the value arrives.
        step = step > 0.0f ? min : -min;
    }
    *value += step;
    // The minimum step can pass the target: 9.5 plus 1 overshoots 10, so the value is set to
    // exactly 10 and later calls return at once.
    if ((step > 0.0f && *value > target) || (!(step > 0.0f) && *value < target)) *value = target;
    return target - *value;
}

// Has no minimum step, so it closes in ever more slowly; callers should not wait for exact
// equality.
void math_ease_f32_simple(float* value, float target, float fraction, float max_step) {
    if (*value == target) return;
    const float max = scaled(max_step);
    *value += clampf(math_frame_fraction(fraction) * (target - *value), -max, max);
}

void math_decay_f32(float* value, float fraction, float max_step) {
    const float max = scaled(max_step);
    *value -= clampf(math_frame_fraction(fraction) * *value, -max, max);
}

// The 16-bit difference wraps, so the turn takes the shorter way: from 0x7FF0 to -0x7FF0 it is
// +32, not -65504. The result is the signed remainder as unsigned, so -1 comes back as 65535.
uint16_t math_ease_angle(int16_t* angle, int16_t target, float fraction, int16_t max_step, int16_t min_step) {
    double maxF = static_cast<double>(max_step) * frame_factor_f64();
    double minF = static_cast<double>(min_step) * frame_factor_f64();
    // Angles are whole units; a limit below 1 would truncate to no movement at all.
    if (maxF < 1.0) maxF = 1.0;
    if (minF < 1.0) minF = 1.0;
    if (*angle == target) return 0;
    const int16_t diff = static_cast<int16_t>(target - *angle);
    float s = math_frame_fraction(fraction) * static_cast<float>(diff);
    if (s > minF || s < -minF) {
        if (s > maxF) s = static_cast<float>(maxF);
        if (s < -maxF) s = static_cast<float>(-maxF);
    } else {
        s = static_cast<float>(diff >= 0 ? minF : -minF);
    }
    int16_t step = static_cast<int16_t>(static_cast<int32_t>(s));
    if (step == 0) step = diff >= 0 ? 1 : -1;
    *angle = static_cast<int16_t>(*angle + step);
    const int16_t left = static_cast<int16_t>(target - *angle);
    // A remainder whose sign opposes the step means the target was passed.
    if ((step > 0 && left < 0) || (step <= 0 && left > 0)) *angle = target;
    return static_cast<uint16_t>(target - *angle);
}

// Turns only upward, through the wrap at 0x10000 if needed; a target just behind the angle costs
// almost a full turn.
uint16_t math_ease_angle_u16(uint16_t* angle, uint16_t target, float fraction, int16_t max_step, int16_t min_step) {
    if (*angle == target) return 0;
    // Places the target above the angle: from 0xFFF0 to 0x0010 it becomes 0x10010, 32 units ahead.
    // The cast on storing brings the sum back into 16 bits.
    const int32_t ahead = target < *angle ? target + 0x10000 : target;
    double maxF = static_cast<double>(max_step) * frame_factor_f64();
    double minF = static_cast<double>(min_step) * frame_factor_f64();
    if (maxF < 1.0) maxF = 1.0;
    if (minF < 1.0) minF = 1.0;
    float s = math_frame_fraction(fraction) * static_cast<float>(ahead - *angle);
    if (s > maxF) {
        s = static_cast<float>(maxF);
    } else if (s < minF) {
        s = static_cast<float>(minF);
    }
    int32_t next = *angle + static_cast<int32_t>(s);
    if (next > ahead) next = ahead;
    *angle = static_cast<uint16_t>(next);
    return static_cast<uint16_t>(target - *angle);
}

// Moves by an equal share of the remaining gap; the caller counts frames down between calls to get
// an even pace. With 10 frames left at F = 2, n is 5 and a fifth of the gap is covered.
void math_approach_frames(float* value, float target, int32_t frames) {
    if (frames <= 0) {
        *value = target;
        return;
    }
    int32_t n = static_cast<int32_t>(frames / frame_factor_f64());
    // Under one frame left still divides by 1, which lands on the target.
    if (n < 1) n = 1;
    *value += (target - *value) / static_cast<float>(n);
}

// Step is a magnitude; the sign is chosen here. Returns 1 once the target is reached.
int32_t math_chase_f32(float* value, float target, float step) {
    if (step == 0.0f) return *value == target ? 1 : 0;
    if (*value > target) step = -step;
    *value += step;
    // The product is non-negative when the value has met or passed the target in its direction of
    // travel: 9 plus 3 toward 10 gives 2 * 3, so it snaps to 10.
    if ((*value - target) * step >= 0.0f) {
        *value = target;
        return 1;
    }
    return 0;
}

// For plain numbers, not angles: the sum is kept in 32 bits, so passing 32767 is seen as an
// overshoot instead of wrapping.
int32_t math_chase_s16(int16_t* value, int16_t target, int16_t step) {
    if (step == 0) return *value == target ? 1 : 0;
    int32_t s = step;
    if (*value > target) s = -s;
    const int32_t next = *value + s;
    if ((next - target) * s >= 0) {
        *value = target;
        return 1;
    }
    *value = static_cast<int16_t>(next);
    return 0;
}

int32_t math_chase_angle(int16_t* angle, int16_t target, int16_t step) {
    if (step == 0) return *angle == target ? 1 : 0;
    int32_t s = step;
    // The wrapped difference picks the shorter way round; an exact half turn goes upward.
    if (static_cast<int16_t>(*angle - target) > 0) s = -s;
    *angle = static_cast<int16_t>(*angle + s);
    if (static_cast<int16_t>(*angle - target) * s >= 0) {
        *angle = target;
        return 1;
    }
    return 0;
}

// Turns in the direction of the signed step, even if that is the long way, and snaps when the
// target is crossed.
int32_t math_add_angle_toward(int16_t* angle, int16_t target, int16_t step) {
    const int16_t d0 = static_cast<int16_t>(*angle - target);
    *angle = static_cast<int16_t>(*angle + step);
    const int16_t d1 = static_cast<int16_t>(d0 + step);
    // The difference also changes sign half a turn away: 0x7F00 plus 0x200 wraps to -0x7F00. The
    // quarter-turn limit keeps that from counting as arrival.
    if (static_cast<int32_t>(d0) * d1 > 0 || std::abs(static_cast<int32_t>(d1)) >= 0x4000) return 0;
    *angle = target;
    return 1;
}

// Returns the distance left. A gap of (3, 4, 0) with max_dist 2 has length 5, moves by (1.2, 1.6,
// 0) and returns 3.
float vec3_step_toward(Vec3f* pos, const Vec3f* target, float max_dist) {
    Vec3f d;
    vec3_sub(target, pos, &d);
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Coinciding points fail this test for a non-negative max_dist, so the division never sees
    // length 0.
    if (len > max_dist) {
        const float k = max_dist / len;
        pos->x += d.x * k;
        pos->y += d.y * k;
        pos->z += d.z * k;
        return len - max_dist;
    }
    *pos = *target;
    return 0.0f;
}

// With offset_flag the dead zone is subtracted, so output starts from 0 at its edge: lo 10, hi 60,
// scale 0.02 turns 35 into 0.5, against 0.7 without it. The scaled range is not clamped, so scale
// must suit hi.
float math_dead_zone(float x, float lo, float hi, float scale, int32_t offset_flag) {
    if (-lo <= x && x <= lo) return 0.0f;
    if (x >= hi) return 1.0f;
    if (x <= -hi) return -1.0f;
    if (!offset_flag) return x * scale;
    return x > 0.0f ? (x - lo) * scale : (x + lo) * scale;
}

// Note the order, upper before lower: (20, 10, 15) gives 0.5.
float math_ramp_ratio(int32_t upper, int32_t lower, int32_t v) {
    if (v < lower) return 0.0f;
    if (v >= upper || upper == lower) return 1.0f;
    const float r = static_cast<float>(v - lower) / static_cast<float>(upper - lower);
    return r < 1.0f ? r : 1.0f;
}

// Position along a path with speed rising, constant, then falling. Ramps that together exceed the
// path give 0 for any x strictly inside it.
float math_ease_in_out(float x, float start, float end, float accel_len, float decel_len) {
    if (x >= end) return 1.0f;
    if (x <= start) return 0.0f;
    const float L = end - start;
    if (accel_len + decel_len > L) return 0.0f;
    const float a = x - start;
    // Chosen so the area under the speed curve, whose peak is 2k, is 1. Length 10 with ramps of 2
    // gives k = 1/16: 0.125 after the first ramp, 0.5 halfway.
    const float k = 1.0f / (2.0f * L - accel_len - decel_len);
    if (accel_len != 0.0f && a <= accel_len) return k * a * a / accel_len;
    const float base = accel_len != 0.0f ? k * accel_len : 0.0f;
    if (a <= L - decel_len) return base + 2.0f * k * (a - accel_len);
    float r = base + 2.0f * k * (L - accel_len - decel_len);
    if (decel_len != 0.0f) {
        r += k * decel_len;
        // Takes the unreached part of the slowdown back off the full total.
        if (a < L) r -= k * (L - a) * (L - a) / decel_len;
    }
    return r;
}

// The offset truncates toward zero before it is added.
int16_t math_random_offset_s16(int16_t base, float range) {
    return static_cast<int16_t>(base + static_cast<int32_t>(random_float01() * range));
}

int16_t vec3_angle_y_to(const Vec3f* from, const Vec3f* to) {
    return static_cast<int16_t>(angle_atan2_s16(to->z - from->z, to->x - from->x));
}

int16_t vec3_angle_x_to(const Vec3f* from, const Vec3f* to) {
    // Height is taken as from minus to, the reverse of the yaw differences.
    return static_cast<int16_t>(angle_atan2_s16(vec3_distance_xz(from, to), from->y - to->y));
}

float vec3_distance(const Vec3f* a, const Vec3f* b) {
    const float dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float vec3_distance_xz(const Vec3f* a, const Vec3f* b) {
    const float dx = b->x - a->x, dz = b->z - a->z;
    return std::sqrt(dx * dx + dz * dz);
}

void vec3_add(const Vec3f* a, const Vec3f* b, Vec3f* out) { *out = {a->x + b->x, a->y + b->y, a->z + b->z}; }
// The result is built before it is stored, so out may be a or b; vec3_step_toward relies only on
// separate storage.
void vec3_sub(const Vec3f* a, const Vec3f* b, Vec3f* out) { *out = {a->x - b->x, a->y - b->y, a->z - b->z}; }
void vec3_copy(Vec3f* dst, const Vec3f* src) { *dst = *src; }
void vec3_scale(Vec3f* v, float s) { *v = {v->x * s, v->y * s, v->z * s}; }
void vec3_from_s16(Vec3f* out, int16_t x, int16_t y, int16_t z) {
    *out = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

void mem_clear(void* buffer, uint32_t n, uint8_t byte) {
    // A zero length skips the call, so the pointer is not used then.
    if (n != 0) std::memset(buffer, byte, n);
}
int32_t mem_equal(const void* a, const void* b, uint32_t n) { return n == 0 || std::memcmp(a, b, n) == 0 ? 1 : 0; }
void mem_copy(void* dst, const void* src, uint32_t n) {
    // memmove allows the two ranges to overlap.
    if (n != 0) std::memmove(dst, src, n);
}
void mem_copy4(void* dst, const void* src) {
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    for (int i = 0; i < 4; ++i) d[i] = s[i];
}

void* proc_empty(void) { return nullptr; }
void proc_nothing(void) {}

// Flips Y, since screen rows grow downward: x/w and y/w of 0.5 land at (240, 60). The caller must
// check w before using x and y; z stays undivided.
float math_world_to_screen_mtx(const Matrix4f* view_projection, const Vec3f* point, Vec3f* out) {
    float w = 0.0f;
    mtx_transform_point_w(view_projection, point, out, &w);
    out->x = out->x / w * 160.0f + 160.0f;
    out->y = 120.0f - out->y / w * 120.0f;
    return w;
}

// Gives b times a, so b acts on a point first. Each column of a is read before it is written, so
// out may be a, but must not be b.
void mtx_multiply(const Matrix4f* a, const Matrix4f* b, Matrix4f* out) {
    for (int j = 0; j < 4; ++j) {
        const float c0 = a->m[0][j], c1 = a->m[1][j], c2 = a->m[2][j], c3 = a->m[3][j];
        for (int i = 0; i < 4; ++i)
            out->m[i][j] = b->m[i][0] * c0 + b->m[i][1] * c1 + b->m[i][2] * c2 + b->m[i][3] * c3;
    }
}

void mtx_transform_point_w(const Matrix4f* m, const Vec3f* point, Vec3f* out, float* w) {
    const float x = point->x, y = point->y, z = point->z;
    const auto& r = m->m;
    const Vec3f result = {x * r[0][0] + y * r[1][0] + z * r[2][0] + r[3][0],
                          x * r[0][1] + y * r[1][1] + z * r[2][1] + r[3][1],
                          x * r[0][2] + y * r[1][2] + z * r[2][2] + r[3][2]};
    *w = r[0][3] * x + r[1][3] * y + r[2][3] * z + r[3][3];
    *out = result;
}

// With row vectors this turns about X first, then Y, then Z.
void mtx_rotation_zyx(Matrix4f* m, int16_t ax, int16_t ay, int16_t az) {
    const float sz = angle_sin_f32(az), cz = angle_cos_f32(az);
    const float sy = ay != 0 ? angle_sin_f32(ay) : 0.0f, cy = ay != 0 ? angle_cos_f32(ay) : 1.0f;
    const float sx = ax != 0 ? angle_sin_f32(ax) : 0.0f, cx = ax != 0 ? angle_cos_f32(ax) : 1.0f;
    auto& r = m->m;
    r[0][0] = cy * cz, r[0][1] = cy * sz, r[0][2] = -sy, r[0][3] = 0.0f;
    r[1][0] = sx * sy * cz - cx * sz, r[1][1] = sx * sy * sz + cx * cz, r[1][2] = sx * cy, r[1][3] = 0.0f;
    r[2][0] = cx * sy * cz + sx * sz, r[2][1] = cx * sy * sz - sx * cz, r[2][2] = cx * cy, r[2][3] = 0.0f;
    r[3][0] = 0.0f, r[3][1] = 0.0f, r[3][2] = 0.0f, r[3][3] = 1.0f;
}

void mtx_scaling(Matrix4f* m, float sx, float sy, float sz) {
    std::memset(m, 0, sizeof *m);
    m->m[0][0] = sx;
    m->m[1][1] = sy;
    m->m[2][2] = sz;
    m->m[3][3] = 1.0f;
}

void mtx_translation(Matrix4f* m, float tx, float ty, float tz) {
    mtx_scaling(m, 1.0f, 1.0f, 1.0f);
    m->m[3][0] = tx;
    m->m[3][1] = ty;
    m->m[3][2] = tz;
}

// Truncation gives the whole number: 0.99 * 6 = 5.94 becomes 5.
int32_t random_below(int32_t n) { return static_cast<int32_t>(random_float01() * static_cast<float>(n)); }
