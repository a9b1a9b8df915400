// The town modules' entry points that the game core calls before their modules land: each is
// its least form (nothing, none, or the plain rule its callers rely on).
#include "game/common_block.h"
#include "game/later_parts.h"
#include "static/gamemath/gamemath.h"

uint16_t shop_pick_item(int32_t, int32_t) { return 0; }

uint8_t* house_of_player(int32_t n) { return n >= 0 && n < 4 ? common_data.save.houses[n] : nullptr; }
int32_t house_player_check(int32_t) { return 1; }

int32_t m_collision_bg_attr_item_placeable(uint32_t) { return 1; }
uint16_t shop_random_furniture_of_category(int32_t) { return 0x1EF8; }
uint16_t pick_missing_furniture(int32_t) { return 0; }
int32_t m_collision_bg_unit_shape_at_block(int32_t, int32_t, int32_t, int32_t) { return -1; }
