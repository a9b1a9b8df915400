// Stand-ins of what the save layer asks of the game at a town change and the game has not built:
// the clearing of the runtime state of the town being left (subsystem 13) and the villagers'
// per-visit state and list (subsystem 15). Each counts its call and does nothing.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"

void clear_town_runtime(void) { LATER_REACHED(); }
LATER_CALL(13, clear_town_runtime);

void npc_visit_state_reset(void) { LATER_REACHED(); }
LATER_CALL(15, npc_visit_state_reset);

void npc_visit_list_reset(void) { LATER_REACHED(); }
LATER_CALL(15, npc_visit_list_reset);
