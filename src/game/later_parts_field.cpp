// The least forms of the modules the field calls before they land: music requests, the shop's
// interior, the lighthouse week, background collision, the lost-and-found, the museum's burying
// placement, daily growth and the player library's action test; the camera's ground queries (flat
// ground at height 0).
#include "game/common_block.h"
#include "game/later_parts.h"
#include "game/m_sound.h"
#include "game/svc_furniture.h"

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"
#include <cstring>

void bgm_set_sound_scene(int32_t mode) { sound_set_scene_mode(mode); }
void bgm_request_variation(int32_t) {}
uint16_t shop_block_model(void) { return 0; }
uint16_t shop_block_layout(void) { return 0; }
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

// Keeps codes 0x1000-0x3FFF in the saved list, dropping the oldest when full.
void police_add_lost_item(uint16_t code) {
    if (code < 0x1000 || code > 0x3FFF) return;
    uint16_t* list = common_data.save.lost_and_found;
    int32_t n = 0;
    while (n < 20 && list[n] != 0) n++;
    if (n == 20) {
        std::memmove(list, list + 1, 19 * sizeof *list);
        n = 19;
    }
    list[n] = code;
}
void field_growth_hooks_at_build(void) {}
void field_villager_day_setup(void) {}
void field_daily_item_step(const Vec3f*) {}
void save_check_spot(const Vec3f*) {}
int32_t npc_visit_floor(void) { return 0; }
int32_t npc_visit_wall(void) { return 0; }
int32_t house_find_owner(int32_t) { return -1; }
void house_init(int32_t) {}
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
