// The town modules' entry points that the game clock calls before their modules land.
#include "game/later_parts.h"

uint8_t field_place_flag = 0;
void turnip_week_update(void) {}
