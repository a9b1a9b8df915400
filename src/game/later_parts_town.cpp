// The town modules' entry points that the game core calls before their modules land: each is
// its least form (nothing, none, or the plain rule its callers rely on).
#include "game/common_block.h"
#include "game/later_parts.h"
#include "static/gamemath/gamemath.h"

uint16_t shop_pick_item(int32_t, int32_t) { return 0; }

uint8_t* house_of_player(int32_t n) { return n >= 0 && n < 4 ? common_data.save.houses[n] : nullptr; }
int32_t house_player_check(int32_t) { return 1; }
