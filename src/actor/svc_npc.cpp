/*
 * Builds the villagers' procedure table: later_npc_slots fills the zeroed table first, and the
 * assignments after it win over whatever it put in the same slots.
 */
#include "actor/svc_npc.h"

#include "actor/npc_behaviour.h"

NpcNeighbours npc_neighbours_program_table(void) {
    NpcNeighbours s{};
    later_npc_slots(s);
    s.npc_think = &npc_think;
    s.npc_apply_demo_orders = &npc_apply_demo_orders;
    s.npc_start_talk_process = &npc_start_talk_process;
    s.npc_request_talk = &npc_request_talk;
    s.npc_talk_process_main = &npc_talk_process_main;
    s.npc_player_talk_check = &npc_player_talk_check;
    s.npc_town_talk_end = &npc_town_talk_end;
    s.npc_action = &npc_action;
    return s;
}

NpcNeighbours npc_neighbours = npc_neighbours_program_table();
