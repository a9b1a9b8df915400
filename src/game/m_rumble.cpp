// The rumble manager; no envelopes until its module lands.
#include "game/later_parts.h"

void rumble_record_clear(void) {}
void rumble_state_start(void) {}
void rumble_state_end(void) {}
void rumble_stop_all(void) {}
