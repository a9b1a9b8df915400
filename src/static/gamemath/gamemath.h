// The game's random generator, table-driven 16-bit angles, and conversions between float
// matrices (row vectors, translation in row 3) and the console's fixed-point Q64Mtx.
#pragma once

#include <cstdint>

struct Matrix4f {
    float m[4][4];
};
struct Q64Mtx {
    uint8_t bytes[64];
};
struct RotAngles {
    int16_t x, y, z;
};

float random_float01(void);
float random_float_centered(void);
uint32_t random_u32(void);
void random_set_seed(uint32_t seed);
uint32_t random_seed_from_clock(void);
// Replaces the float draw of random_float01 (test scripts); null restores the generator.
void random_set_source(float (*source)(void));

int16_t angle_sin_s16(int16_t angle);
int16_t angle_cos_s16(int16_t angle);
float angle_sin_f32(int16_t angle);
float angle_cos_f32(int16_t angle);
float angle_sin_radians(float radians);
float angle_cos_radians(float radians);
uint16_t angle_atan_ratio(float p, float q);
uint16_t angle_atan2_s16(float x, float y);
float angle_atan2_radians(float x, float y);
float math_atan2f(float y, float x);
float math_acosf(float x);
float math_sqrtf(float x);

// A float angle value (already in 16-bit units) to s16 through int32: values of 32768 and
// beyond wrap like the console's conversion instead of being undefined.
int16_t angle_from_units(float units);

// Element f becomes s15.16 (f x 65536 truncated; saturated outside the range).
Q64Mtx* mtxf_to_fixed(const Matrix4f* in, Q64Mtx* out);
void mtx_fixed_to_float(const Q64Mtx* in, Matrix4f* out);
int16_t mtx_to_angles_zyx(const Matrix4f* m, RotAngles* out, int32_t scaled);
int16_t mtx_to_angles_yxz(const Matrix4f* m, RotAngles* out, int32_t scaled);
