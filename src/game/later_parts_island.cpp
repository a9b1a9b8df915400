// Stand-ins of the calls the boat trip's world switch makes into the town and world module
// (subsystem 14) and the villager module's island state (subsystem 15) that are not built yet:
// each counts its call and leaves everything as it is.
#include "game/later_parts.h"
#include "game/later_parts_registry.h"

// The item grid of the two island blocks: left as the field holds it.
void island_set_block_items(void) { LATER_REACHED(); }
LATER_CALL(14, island_set_block_items);

// The counter of the current player's record in the island resident's memories: kept.
void island_clear_player_counter(void) { LATER_REACHED(); }
LATER_CALL(14, island_clear_player_counter);

// The villager module's island state: unchanged.
void npc_island_state_clear(void) { LATER_REACHED(); }
LATER_CALL(15, npc_island_state_clear);
void npc_island_state_roll(void) { LATER_REACHED(); }
LATER_CALL(15, npc_island_state_roll);
void npc_island_memory_flags(void) { LATER_REACHED(); }
LATER_CALL(15, npc_island_memory_flags);
