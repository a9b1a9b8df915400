// The least forms of the modules the field calls before they land: music requests, the shop's
// interior, the lighthouse week, background collision, the lost-and-found, the museum's burying
// placement, daily growth and the player library's action test; the camera's ground queries (flat
// ground at height 0).
#include "game/common_block.h"
#include "game/later_parts.h"
#include "game/m_field_info.h"
#include "game/m_sound.h"
#include "game/svc_furniture.h"

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"
#include <cstring>

void bgm_set_sound_scene(int32_t mode) { sound_set_scene_mode(mode); }
void bgm_request_variation(int32_t) {}
int32_t lighthouse_flag32_set(void) { return 0; }
int32_t lighthouse_window_open(void) { return 0; }

void m_collision_bg_attr_wear(uint32_t* attr) {
    const uint32_t a = *attr >> 26;
    uint32_t worn = a;
    if (a == 0 || a == 1) worn = 2;
    if (a == 4 || a == 5) worn = 6;
    *attr = (*attr & 0x03FFFFFFu) | (worn << 26);
}
void m_collision_bg_flatten_unit_at_unit(int32_t, int32_t) {}
int32_t m_collision_bg_attr_group_d(uint32_t attribute) {
    return attribute == 11 || attribute == 25 || attribute == 26 || attribute == 36;
}
int32_t m_collision_bg_item_placeable_at(const Vec3f*) { return 1; }
int32_t m_collision_bg_attr_group_i_at(const Vec3f*) { return 0; }
void m_collision_bg_scene_clear(void) {}
int32_t m_collision_bg_attr_property(uint32_t) { return 0; }
int32_t m_collision_bg_ground_class(uint32_t attr, int32_t) { return static_cast<int32_t>(attr >> 26) == 0 ? 0 : 1; }

int32_t field_count_free_units(int32_t, int32_t) { return 0; }
int32_t field_place_item_random(uint16_t, int32_t, int32_t) { return 0; }
void field_growth_hooks_at_build(void) {}
void field_villager_day_setup(void) {}
void save_check_spot(const Vec3f*) {}
int32_t npc_visit_floor(void) { return 0; }
int32_t npc_visit_wall(void) { return 0; }
int32_t npc_remembers_town(const uint8_t*) { return 0; }
uint16_t npc_record_clothing(const uint8_t*) { return 0; }
uint8_t* scene49_guest_bit(void) { return nullptr; }
void scene_managers_reload(void) { furniture_reload_banks(); }
uint32_t m_collision_bg_attr_at_unit(int32_t, int32_t) { return 0; }
float m_collision_bg_height_at_unit(int32_t, int32_t) { return 0.0f; }
void growth_request_hidden_items(void) {}
float m_collision_bg_ground_height(RotAngles* tilt, const Vec3f*, float offset) {
    if (tilt != nullptr) *tilt = {};
    return -offset;
}
int32_t start_data_begin(PlayState*, int32_t, int32_t, int32_t) { return 1; }
void start_data_catch_up(PlayState*, int32_t, int32_t) {}
int32_t m_collision_bg_attr_item_placeable(uint32_t a) {
    return a <= 2 || (a >= 4 && a <= 6) || a == 10 || a == 22 || a == 25 || a == 26 || a == 36 ||
           (a >= 43 && a <= 46) || (a >= 59 && a <= 62);
}
int32_t m_collision_bg_attr_group_b(uint32_t word) {
    const uint32_t a = word >> 26;
    return a == 10 || a == 22 || a == 25 || a == 26 || a == 36;
}
// The town's plain ground (class 4) outside house and special fields.
int32_t m_collision_bg_attr_low_bits_at(const Vec3f*) { return (field_current_id() & 0xF000) != 0 ? -1 : 4; }
int32_t m_collision_bg_terrain_level_at(const Vec3f*) { return 1; }
int32_t m_collision_bg_unit_shape_at(const Vec3f*) { return -1; }
