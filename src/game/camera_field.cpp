#include "game/camera_field.h"

#include "game/later_parts.h"

CameraFieldCalls camera_field_defaults(void) {
    return {field_current_id,         field_pos_to_block,          field_block_local_to_world,
            field_camera_extent_x,    field_camera_extent_z,       field_pos_to_unit,
            field_find_block_of_kind, m_collision_bg_attr_at_unit, m_collision_bg_height_at_unit};
}

CameraFieldCalls camera_field_calls = camera_field_defaults();
