// The town modules' entry points that the game core calls before their modules land: each is
// its least form (nothing, none, or the plain rule its callers rely on).
#include "game/common_block.h"
#include "game/later_parts.h"
#include "static/gamemath/gamemath.h"

uint8_t field_place_flag = 0;
void turnip_week_update(void) {}

int32_t ftr_item_to_index(uint16_t code) {
    switch (code >> 12) {
    case 1: return code / 4 - 1024;
    case 3: return code / 4 - 2048;
    default: return 0;
    }
}
uint16_t item_to_catalog_code(uint16_t code) { return code; }

uint16_t shop_pick_item(int32_t, int32_t) { return 0; }

uint16_t field_random_native_other_item(void) {
    uint16_t others[4];
    int n = 0;
    for (uint16_t fruit = 0x2800; fruit <= 0x2804; fruit++)
        if (fruit != common_data.save.native_fruit && n < 4) others[n++] = fruit;
    return others[static_cast<int>(random_float01() * static_cast<float>(n))];
}

uint8_t* house_of_player(int32_t n) { return n >= 0 && n < 4 ? common_data.save.houses[n] : nullptr; }
int32_t house_player_check(int32_t) { return 1; }

void errand_clear_all(uint8_t*, int32_t) {}
void errand_large_clear_all(uint8_t*, int32_t) {}
