// The least forms of the modules the field calls before they land: the shop's
// interior, the lost-and-found, the museum's burying placement, daily growth and the player
// library's action test.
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
int32_t npc_visit_floor(void) { return 0; }
int32_t npc_visit_wall(void) { return 0; }
int32_t house_find_owner(int32_t) { return -1; }
void house_init(int32_t) {}
int32_t npc_remembers_town(const uint8_t*) { return 0; }
uint16_t npc_record_clothing(const uint8_t*) { return 0; }
uint8_t* scene49_guest_bit(void) { return nullptr; }
void scene_managers_reload(void) { furniture_reload_banks(); }
