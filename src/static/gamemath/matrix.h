// The game's matrix stack of 20 float matrices, float matrix helpers and builders that write
// the console's fixed-point Q64Mtx directly. Points are row vectors (p' = p x M, translation in
// row 3); every compose replaces the current matrix M by X x M.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct GameState;
struct GraphContext;

constexpr int kMatrixStackDepth = 20;
constexpr uint8_t kMtxCompose = 1; // any other mode sets

// Two light records for the look-at builder: the view's right and up axes as s8.
struct LookAtLights {
    uint8_t bytes[32];
};
struct HighlightRect {
    int32_t x1, y1, x2, y2;
};

// The stack. It has no depth check: callers keep pushes and pops balanced within 20.
void mtxstk_init(GameState* state);
void mtxstk_init_at(Matrix4f* slots); // over caller-given storage of kMatrixStackDepth slots
Matrix4f* mtxstk_current(void);
Matrix4f* mtxstk_swap_current(Matrix4f* m);
void mtxstk_push(void);
void mtxstk_pop(void);
void mtxstk_load(const Matrix4f* m);
void mtxstk_store(Matrix4f* out);
void mtxstk_multiply(const Matrix4f* g, uint8_t mode);
void mtxstk_translate(float x, float y, float z, uint8_t mode);
void mtxstk_scale(float x, float y, float z, uint8_t mode);
void mtxstk_rotate_x(int16_t angle, int32_t mode);
void mtxstk_rotate_y(int16_t angle, int32_t mode);
void mtxstk_rotate_z(int16_t angle, int32_t mode);
void mtxstk_rotate_axis(int16_t angle, const Vec3f* axis, uint8_t mode);
void mtxstk_rotate_zyx(int16_t x, int16_t y, int16_t z, int32_t mode);
void mtxstk_set_translate_rotate_yxz(const RotAngles* angles, float x, float y, float z);
void mtxstk_translate_rotate_zyx(const Vec3f* translation, const RotAngles* angles);
void mtxstk_transform_point(const Vec3f* in, Vec3f* out);
void mtxstk_transform_x_offset(float x, Vec3f* out);
void mtxstk_transform_z_offset(float z, Vec3f* out);
void mtxstk_translation(Vec3f* out);
Q64Mtx* mtxstk_to_fixed(Q64Mtx* out);
Q64Mtx* mtxstk_alloc_fixed(GraphContext* graph);

// Float matrices.
void mtx_copy(Matrix4f* out, const Matrix4f* in);
void mtx_transpose_3x3(Matrix4f* m);
void mtxf_identity(Matrix4f* out);
void mtxf_scale(Matrix4f* out, float x, float y, float z);
void mtxf_translate(Matrix4f* out, float x, float y, float z);
Q64Mtx* mtxf_store_fixed(const Matrix4f* in, Q64Mtx* out);

// Builders of fixed-point matrices.
void fmtx_identity(Q64Mtx* out);
void fmtx_scale(Q64Mtx* out, float x, float y, float z);
void fmtx_translate(Q64Mtx* out, float x, float y, float z);
void fmtx_scale_translate(Q64Mtx* out, float sx, float sy, float sz, float tx, float ty, float tz);
void fmtx_scale_rotate_translate(Q64Mtx* out, float sx, float sy, float sz, int16_t ax, int16_t ay, int16_t az,
                                 float tx, float ty, float tz);
void fmtx_scale_rotate_translate_alt(Q64Mtx* out, float sx, float sy, float sz, int16_t ax, int16_t ay, int16_t az,
                                     float tx, float ty, float tz);
void fmtx_rotate_axis_degrees(Q64Mtx* out, float degrees, float x, float y, float z);
void fmtx_look_at(Q64Mtx* out, float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z,
                  float up_x, float up_y, float up_z);
void fmtx_look_at_lights(Q64Mtx* out, LookAtLights* lights, HighlightRect* highlights, float eye_x, float eye_y,
                         float eye_z, float target_x, float target_y, float target_z, float up_x, float up_y,
                         float up_z, float light1_x, float light1_y, float light1_z, float light2_x, float light2_y,
                         float light2_z, int32_t width, int32_t height);
void fmtx_ortho(Q64Mtx* out, float left, float right, float bottom, float top, float near_z, float far_z, float scale);
void fmtx_perspective(Q64Mtx* out, uint16_t* normalisation, float fovy_degrees, float aspect, float near_z, float far_z,
                      float scale);

// The float matrices the builders produce, for callers that need them before conversion.
void mtxf_rotate_axis_degrees(Matrix4f* out, float degrees, float x, float y, float z);
void mtxf_look_at(Matrix4f* out, float eye_x, float eye_y, float eye_z, float target_x, float target_y, float target_z,
                  float up_x, float up_y, float up_z);
void mtxf_ortho(Matrix4f* out, float left, float right, float bottom, float top, float near_z, float far_z,
                float scale);
void mtxf_perspective(Matrix4f* out, uint16_t* normalisation, float fovy_degrees, float aspect, float near_z,
                      float far_z, float scale);
