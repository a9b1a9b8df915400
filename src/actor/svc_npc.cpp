#include "actor/svc_npc.h"

NpcNeighbours npc_neighbours_program_table(void) {
    NpcNeighbours s{};
    later_npc_slots(s);
    return s;
}

NpcNeighbours npc_neighbours = npc_neighbours_program_table();
