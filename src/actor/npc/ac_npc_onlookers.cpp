// The four spectators of event 56 (profile 234, 0xD082-0xD085) at fixed places: they stand,
// cheer and pose, and talk by member.
#include "actor/npc/ac_npc_onlookers.h"

#include "actor/npc/npc_spectator.h"

const NpcSpectatorGroup npc_onlookers_group = {{15512, 15543, 15419, 15450, 15481, 15574},
                                               {static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000),
                                                static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000)},
                                               0xD082,
                                               {{1, 1}, {2, 4}, {1, 1}, {1, 1}},
                                               -1};

const ActorProfile npc_onlookers_profile = npc_event_profile(234, &NpcSpectatorFile<npc_onlookers_group>::construct);
