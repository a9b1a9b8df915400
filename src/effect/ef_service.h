// The effect service table: the only door into the effect controller. The controller keeps it
// in its instance and publishes it in the common block's `effect_service` pointer while it
// lives; every caller tests the pointer first.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "effect/ef_effect.h"

struct PlayState;

// One channel of a colour key: start and end count in units of 2 frames.
struct EffectColourKey {
    uint8_t start;
    uint8_t end;
    uint8_t animated;
    float from;
    float to;
};

struct effect_service_table {
    int32_t (*make)(int32_t type, const Vec3f* position, int32_t priority, int16_t angle, PlayState* play,
                    uint16_t argument, int16_t param_a, int16_t param_b);
    void (*kill)(int32_t type, uint16_t argument);
    void (*rotate_xz)(Vec3f* vector, float radians);
    int16_t (*random_direction)(Vec3f* out, float length, float spread_z, float spread_x);
    void (*renew_timer)(effect_instance* effect, int16_t frames);
    float (*lerp_by_frame)(int16_t frame, int16_t start, int16_t end, float from, float to);
    void (*push_billboard_matrix)(PlayState* play, const Vec3f* position, const Vec3f* scale);
    void (*push_model_matrix)(PlayState* play, const Vec3f* position, const Vec3f* scale, const Vec3f* offset);
    void* unused_9;
    void* unused_10;
    effect_instance* (*spawn_instance)(int16_t type, const Vec3f* position, const Vec3f* offset, PlayState* play,
                                       const void* ct_arg, uint16_t argument, uint8_t priority, int16_t param_a,
                                       int16_t param_b);
    void (*key_colours)(uint8_t out[9], const EffectColourKey* keys, int16_t frame);
    int32_t (*set_light_colour)(uint32_t colour, int16_t rise, int16_t end, int32_t user);
    void (*fade_by_distance)(uint8_t out[4], uint32_t colour, const Vec3f* position, PlayState* play, float near_scale,
                             float far_scale, float range);
    int32_t (*in_camera_block)(const Vec3f* position);
    int32_t (*get_light_colour)(uint8_t out[4], int32_t* user);
    int32_t (*block_centre)(Vec3f* out, int32_t landmark_kind);
    void (*kill_by_owner)(uint16_t argument);
};

// The published table, or null outside a play scene.
effect_service_table* effect_service(void);
