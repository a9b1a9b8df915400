// The least forms of the modules the field calls before they land: the shop's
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
int32_t field_count_free_units(int32_t, int32_t) { return 0; }
int32_t field_place_item_random(uint16_t, int32_t, int32_t) { return 0; }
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
float m_collision_bg_ground_height(RotAngles* tilt, const Vec3f*, float offset) {
    if (tilt != nullptr) *tilt = {};
    return -offset;
}

// Ground class from the unit's attribute (bits 26-31): 4, 2, 0 or -1; outdoors only. Attribute 63
// takes the class of the unit further along +z.
int32_t m_collision_bg_attr_low_bits_at(const Vec3f* position) {
    if (field_current == nullptr || (field_current->id & 0xF000) != 0) return -1;
    Vec3f at = *position;
    for (int32_t step = 0; step < 32; step++, at.z += 40.0f) {
        int32_t c = 0, r = 0, ux = 0, uz = 0;
        field_pos_to_block_and_unit(&c, &r, &ux, &uz, &at);
        const uint32_t* attrs = field_block_unit_attrs(c, r);
        if (attrs == nullptr) return -1;
        switch (attrs[uz * 16 + ux] >> 26) {
        case 0:
        case 4: return 4;
        case 1:
        case 5: return 2;
        case 2:
        case 6:
        case 10:
        case 11:
        case 25:
        case 26:
        case 36:
        case 37:
        case 38:
        case 43:
        case 44:
        case 45:
        case 46:
        case 59:
        case 60:
        case 61: return 0;
        case 63: continue;
        default: return -1;
        }
    }
    return -1;
}
int32_t m_collision_bg_terrain_level_at(const Vec3f* position) {
    const float h = field_block_height_at_unit(static_cast<int32_t>(position->x / 40.0f),
                                               static_cast<int32_t>(position->z / 40.0f));
    if (h < 100.0f) return 0;
    if (h < 220.0f || (common_data.save.town_blocks[0] >> 14) != 3) return 1;
    return 2;
}
