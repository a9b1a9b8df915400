// What the view and the camera ask of the field and the background collision, behind one table
// so that tests can script the ground. The defaults call the field's own functions.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"

// Radians to the game's 16-bit angle units.
inline constexpr float kRadiansToAngle = 10430.378f;

struct CameraFieldCalls {
    uint16_t (*current_id)(void);
    int32_t (*pos_to_block)(int32_t* column, int32_t* row, const Vec3f* pos);
    int32_t (*block_local_to_world)(Vec3f* out, const Vec3f* local, int32_t column, int32_t row);
    float (*extent_x)(void);
    float (*extent_z)(void);
    int32_t (*pos_to_unit)(int32_t* ux, int32_t* uz, const Vec3f* pos);
    int32_t (*find_block_of_kind)(int32_t* column, int32_t* row, uint32_t mask);
    uint32_t (*attr_at_unit)(int32_t ux, int32_t uz);
    float (*height_at_unit)(int32_t ux, int32_t uz);
};
extern CameraFieldCalls camera_field_calls;
CameraFieldCalls camera_field_defaults(void);

// The current field's kind (id >> 12): 0 outdoors.
inline uint32_t camera_field_kind(void) { return static_cast<uint32_t>(camera_field_calls.current_id() >> 12); }
