// Stand-ins of what the villager framework calls of the parts not built yet: the house structure's
// door (subsystem 21), the player record's greeting values (subsystem 16), the field item layer's
// flower and item animations (subsystem 26) and the villagers' talk melody (subsystem 17).
#include "actor/svc_npc.h"
#include "game/later_parts_registry.h"

namespace later {

// The house structure: the door stays shut.
int32_t house_door_request(Actor*, int32_t) {
    LATER_REACHED();
    return 0;
}

// The field item layer's flower and item animations: nothing happens.
int32_t field_item_trample(uint16_t, int32_t, int32_t, uint16_t) {
    LATER_REACHED();
    return 0;
}
void field_item_animate(int32_t, int32_t, int32_t) { LATER_REACHED(); }

// The menus' melodies: silence.
void score_play_npc_melody(Actor*) { LATER_REACHED(); }

// The player record: no greeting state.
void player_greeting(int32_t* state, int32_t* group) {
    LATER_REACHED();
    *state = 0;
    *group = 0;
}

} // namespace later

void later_npc_slots(NpcNeighbours& s) {
    LATER_SLOT(s, 21, house_door_request);
    LATER_SLOT(s, 16, player_greeting);
    LATER_SLOT(s, 26, field_item_trample);
    LATER_SLOT(s, 26, field_item_animate);
    LATER_SLOT(s, 17, score_play_npc_melody);
}
