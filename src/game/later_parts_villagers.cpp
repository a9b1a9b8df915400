// Stand-ins of what the villager framework calls of the parts not built yet: its own think and
// talk processes and actions (subsystem 18), the house structure's door (subsystem 21) and the
// player record's greeting values (subsystem 16).
#include "actor/svc_npc.h"
#include "game/later_parts_registry.h"

namespace later {

// Think and talk processes: nothing takes the villager over, no talk starts, a talk is over.
int32_t npc_think(Actor*, PlayState*, int32_t, int32_t) {
    LATER_REACHED();
    return 0;
}
int32_t npc_apply_demo_orders(Actor*) {
    LATER_REACHED();
    return 1;
}
void npc_start_talk_process(Actor*, PlayState*, uint8_t) { LATER_REACHED(); }
int32_t npc_request_talk(Actor*, int32_t) {
    LATER_REACHED();
    return 0;
}
void npc_talk_process_main(Actor*, PlayState*) { LATER_REACHED(); }
void npc_player_talk_check(Actor*, PlayState*) { LATER_REACHED(); }
int32_t npc_town_talk_end(Actor*) {
    LATER_REACHED();
    return 1;
}

// Actions: the villager stands.
void npc_action(Actor*, PlayState*, int32_t) { LATER_REACHED(); }

// The house structure: the door stays shut.
int32_t house_door_request(Actor*, int32_t) {
    LATER_REACHED();
    return 0;
}

// The player record: no greeting state.
void player_greeting(int32_t* state, int32_t* group) {
    LATER_REACHED();
    *state = 0;
    *group = 0;
}

} // namespace later

void later_npc_slots(NpcNeighbours& s) {
    LATER_SLOT(s, 18, npc_think);
    LATER_SLOT(s, 18, npc_apply_demo_orders);
    LATER_SLOT(s, 18, npc_start_talk_process);
    LATER_SLOT(s, 18, npc_request_talk);
    LATER_SLOT(s, 18, npc_talk_process_main);
    LATER_SLOT(s, 18, npc_player_talk_check);
    LATER_SLOT(s, 18, npc_town_talk_end);
    LATER_SLOT(s, 18, npc_action);
    LATER_SLOT(s, 21, house_door_request);
    LATER_SLOT(s, 16, player_greeting);
}
