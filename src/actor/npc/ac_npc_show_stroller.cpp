// The spectator of event 20 who strolls near its spot (profile 100, 0xD036).
#include "actor/npc/ac_npc_show_stroller.h"

#include "actor/npc/npc_stroller.h"

namespace {

const NpcStroller kStroller = {{6457, 6472, 6442, 6487, 6502, 6517},
                               {{75, &npc_stroller_turn}, {75, &npc_stroller_walk}, {66, &npc_stroller_pause}},
                               -1,
                               false};

} // namespace

const ActorProfile npc_show_stroller_profile = npc_event_profile(100, &NpcStrollerFile<kStroller>::construct);
