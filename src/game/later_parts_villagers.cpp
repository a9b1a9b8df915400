// Stand-ins of what the villager framework calls of the parts not built yet: the player record's
// greeting values (subsystem 16) and the animated figure's flag (subsystem 22).
#include "actor/svc_npc.h"
#include "game/later_parts_registry.h"

namespace later {

// The player record: no greeting state.
void player_greeting(int32_t* state, int32_t* group) {
    LATER_REACHED();
    *state = 0;
    *group = 0;
}

// The animated figure: never held out.
int32_t figure_held_flag() {
    LATER_REACHED();
    return 0;
}

} // namespace later

void later_npc_slots(NpcNeighbours& s) {
    LATER_SLOT(s, 16, player_greeting);
    LATER_SLOT(s, 22, figure_held_flag);
}
