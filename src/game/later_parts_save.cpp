// Stand-ins of what the save layer asks of the game at a town change and the game has not built:
// the villagers' per-visit state and list (subsystem 15). Each counts its call and does nothing.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"

void npc_visit_state_reset(void) { LATER_REACHED(); }
LATER_CALL(15, npc_visit_state_reset);

void npc_visit_list_reset(void) { LATER_REACHED(); }
LATER_CALL(15, npc_visit_list_reset);
