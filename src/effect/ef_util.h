// The small shared routines of the effect service table and of the effect types: interpolation,
// rotation and random directions, the camera-facing matrices, colour keys and distance fading,
// block tests, requests through the published table and the debug registers they read.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "effect/ef_service.h"
#include "static/gamemath/gamemath.h"

struct PlayState;

float effect_lerp_by_frame(int16_t frame, int16_t start, int16_t end, float from, float to);
// The rule of lerp_by_frame on floats (types pass their time_left).
float lerp_by_time(float t, float start, float end, float from, float to);
void effect_rotate_xz(Vec3f* vector, float radians);
int16_t effect_random_direction(Vec3f* out, float length, float spread_z, float spread_x);
void effect_push_billboard_matrix(PlayState* play, const Vec3f* position, const Vec3f* scale);
void effect_push_model_matrix(PlayState* play, const Vec3f* position, const Vec3f* scale, const Vec3f* offset);
void effect_key_colours(uint8_t out[9], const EffectColourKey* keys, int16_t frame);
void effect_fade_by_distance(uint8_t out[4], uint32_t colour, const Vec3f* position, PlayState* play, float near_scale,
                             float far_scale, float range);
int32_t effect_in_camera_block(const Vec3f* position);
int32_t effect_block_centre(Vec3f* out, int32_t landmark_kind);

// A request through the published table; nothing while no controller lives.
int32_t ef_request(int32_t type, const Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                   uint16_t argument, int16_t param_a, int16_t param_b);
// The common spawn of a make procedure: the new instance's slot + 1, 0 when none was made.
int32_t ef_spawn(int16_t type, const Vec3f* position, const Vec3f* offset, PlayState* play, const void* ct_arg,
                 uint16_t argument, int32_t priority, int16_t param_a, int16_t param_b);

// The common motion: velocity += accel x f, then pos += velocity x f.
void effect_integrate(effect_instance* effect, float f);
// The same motion applied to another point of the instance (a tear flies in its offset).
void effect_integrate_into(effect_instance* effect, Vec3f* point, float f);

// A 16-bit angle in radians (angle x 2 pi / 65536).
inline float effect_angle_radians(int16_t angle) { return static_cast<float>(angle) * 6.2831855f / 65536.0f; }
// Degrees as 16-bit angle units, truncated.
inline int16_t effect_degrees(float degrees) {
    return static_cast<int16_t>(static_cast<int32_t>(degrees * 182.04445f));
}
// A random 16-bit angle.
inline int16_t effect_random_angle(void) {
    return static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f));
}
// A debug register by its number in the block (0-3647).
int16_t effect_debug_register(int32_t number);
// The frame factor of this frame.
float effect_frame_factor(PlayState* play);
// The common block's season of the calendar term (3 winter) and the weather kind (1 rain).
int32_t effect_season(void);
int32_t effect_weather(void);
