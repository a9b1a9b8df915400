/*
 * Binds the camera's ground queries to the field and collision functions; the lambdas turn results
 * tested as true or false into the 1 or 0 that the table's int32_t members return.
 */
#include "game/camera_field.h"

#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"

CameraFieldCalls camera_field_defaults(void) {
    return {
        field_current_id,
        [](int32_t* column, int32_t* row, const Vec3f* pos) -> int32_t {
            return field_pos_to_block(column, row, pos) ? 1 : 0;
        },
        [](Vec3f* out, const Vec3f* local, int32_t column, int32_t row) -> int32_t {
            return field_block_local_to_world(out, local, column, row) ? 1 : 0;
        },
        field_camera_extent_x,
        field_camera_extent_z,
        [](int32_t* ux, int32_t* uz, const Vec3f* pos) -> int32_t { return field_pos_to_unit(ux, uz, pos) ? 1 : 0; },
        [](int32_t* column, int32_t* row, uint32_t mask) -> int32_t {
            return field_find_block_of_kind(column, row, mask) ? 1 : 0;
        },
        m_collision_bg_attr_at_unit,
        m_collision_bg_height_at_unit};
}

// Set by a function call during static initialisation, so another file's static initialiser cannot
// count on these pointers being filled yet.
CameraFieldCalls camera_field_calls = camera_field_defaults();
