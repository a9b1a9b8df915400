// The pad manager; reads nothing until its module lands.
#include "game/later_parts.h"

void padmgr_init(void) {}
void padmgr_Create(void*, int32_t, int32_t, void*) {}
void padmgr_read(GamePad*, int32_t) {}
void padmgr_no_input(GamePad*) {}
