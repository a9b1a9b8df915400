// Least forms of the field and ground queries until the field model and the background
// collision land: no field, one 640-unit block at the origin, flat ground at height 0.
#include "game/later_parts.h"

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

uint16_t field_current_id(void) { return 0; }
int32_t field_pos_to_block(int32_t* column, int32_t* row, const Vec3f* pos) {
    *column = static_cast<int32_t>(pos->x / 640.0f);
    *row = static_cast<int32_t>(pos->z / 640.0f);
    return 0;
}
int32_t field_block_local_to_world(Vec3f* out, const Vec3f* local, int32_t column, int32_t row) {
    out->x = local->x + 640.0f * static_cast<float>(column);
    out->y = local->y;
    out->z = local->z + 640.0f * static_cast<float>(row);
    return 0;
}
float field_camera_extent_x(void) { return 640.0f; }
float field_camera_extent_z(void) { return 640.0f; }
int32_t field_pos_to_unit(int32_t* ux, int32_t* uz, const Vec3f* pos) {
    *ux = static_cast<int32_t>(pos->x / 40.0f);
    *uz = static_cast<int32_t>(pos->z / 40.0f);
    return 0;
}
int32_t field_find_block_of_kind(int32_t* column, int32_t* row, uint32_t) {
    *column = 0;
    *row = 0;
    return 0;
}
uint32_t m_collision_bg_attr_at_unit(int32_t, int32_t) { return 0; }
float m_collision_bg_height_at_unit(int32_t, int32_t) { return 0.0f; }
void field_set_place_state(int32_t) {}
int32_t room_light_is_on(int32_t) { return 1; }
int32_t room_light_off(int32_t) { return 1; }
int32_t room_light_on(int32_t) { return 1; }
int32_t room_light_index(void) { return -1; }
int32_t room_current_light_off(void) { return 0; }
int32_t room_current_light_on(void) { return 0; }
int32_t room_current_light_default(void) { return 0; }
int32_t room_lights_init(int32_t) { return 1; }
void growth_request_hidden_items(void) {}
float m_collision_bg_ground_height(RotAngles* tilt, const Vec3f*, float offset) {
    if (tilt != nullptr) *tilt = {};
    return -offset;
}
float m_collision_bg_ground_height_flat(const Vec3f*, float offset) { return -offset; }
int32_t start_data_begin(PlayState*, int32_t, int32_t, int32_t) { return 1; }
void start_data_catch_up(PlayState*, int32_t, int32_t) {}
