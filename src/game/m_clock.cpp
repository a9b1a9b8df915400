// The game clock's frame step; empty until its module lands.
#include "game/later_parts.h"

void clock_update(void) {}
