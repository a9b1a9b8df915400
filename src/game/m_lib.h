// The game's small math library: frame-rate-corrected easing and chasing, response curves,
// vector and memory helpers, the shared empty procedures and the float matrix builders.
// F is the frame factor of the graphics context (1.0 for a 1/60-s frame).
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

// The graphics context's frame factor F.
float math_frame_factor();
// A random whole number in [0, n), drawn from the game's float generator.
int32_t random_below(int32_t n);

float math_frame_fraction(float x);

float math_ease_f32(float* value, float target, float fraction, float max_step, float min_step);
void math_ease_f32_simple(float* value, float target, float fraction, float max_step);
void math_decay_f32(float* value, float fraction, float max_step);
uint16_t math_ease_angle(int16_t* angle, int16_t target, float fraction, int16_t max_step, int16_t min_step);
uint16_t math_ease_angle_u16(uint16_t* angle, uint16_t target, float fraction, int16_t max_step, int16_t min_step);
void math_approach_frames(float* value, float target, int32_t frames);

int32_t math_chase_f32(float* value, float target, float step);
int32_t math_chase_s16(int16_t* value, int16_t target, int16_t step);
int32_t math_chase_angle(int16_t* angle, int16_t target, int16_t step);
int32_t math_add_angle_toward(int16_t* angle, int16_t target, int16_t step);
float vec3_step_toward(Vec3f* pos, const Vec3f* target, float max_dist);

float math_dead_zone(float x, float lo, float hi, float scale, int32_t offset_flag);
float math_ramp_ratio(int32_t upper, int32_t lower, int32_t v);
float math_ease_in_out(float x, float start, float end, float accel_len, float decel_len);
int16_t math_random_offset_s16(int16_t base, float range);

int16_t vec3_angle_y_to(const Vec3f* from, const Vec3f* to);
int16_t vec3_angle_x_to(const Vec3f* from, const Vec3f* to);
float vec3_distance(const Vec3f* a, const Vec3f* b);
float vec3_distance_xz(const Vec3f* a, const Vec3f* b);
void vec3_add(const Vec3f* a, const Vec3f* b, Vec3f* out);
void vec3_sub(const Vec3f* a, const Vec3f* b, Vec3f* out);
void vec3_copy(Vec3f* dst, const Vec3f* src);
void vec3_scale(Vec3f* v, float s);
void vec3_from_s16(Vec3f* out, int16_t x, int16_t y, int16_t z);

void mem_clear(void* buffer, uint32_t n, uint8_t byte);
int32_t mem_equal(const void* a, const void* b, uint32_t n);
void mem_copy(void* dst, const void* src, uint32_t n);
void mem_copy4(void* dst, const void* src);

void* proc_empty(void);
void proc_nothing(void);

// A world point through a combined viewing-and-projection matrix onto the 320 by 240 screen;
// returns w (a point behind the camera has w <= 0).
float math_world_to_screen_mtx(const Matrix4f* view_projection, const Vec3f* point, Vec3f* out);

void mtx_multiply(const Matrix4f* a, const Matrix4f* b, Matrix4f* out);
void mtx_transform_point_w(const Matrix4f* m, const Vec3f* point, Vec3f* out, float* w);
void mtx_rotation_zyx(Matrix4f* m, int16_t ax, int16_t ay, int16_t az);
void mtx_scaling(Matrix4f* m, float sx, float sy, float sz);
void mtx_translation(Matrix4f* m, float tx, float ty, float tz);
