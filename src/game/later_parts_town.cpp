// The town modules' entry points that the game core calls before their modules land: each is
// its least form (nothing, none, or the plain rule its callers rely on).
#include "game/common_block.h"
#include "game/later_parts.h"
#include "static/gamemath/gamemath.h"

void turnip_week_update(void) {}

void errand_clear_all(uint8_t*, int32_t) {}
void errand_large_clear_all(uint8_t*, int32_t) {}
void museum_receive_letter(const uint8_t*) {}
