// The four spectators of event 20 (profile 98, 0xD032-0xD035) at fixed places: they stand,
// cheer and pose, and talk by member.
#include "actor/npc/ac_npc_spectators.h"

#include "actor/npc/npc_spectator.h"

const NpcSpectatorGroup npc_spectators_group = {
    {6445, 6460, 6430, 6475, 6490, 6505},
    {0x2000, static_cast<int16_t>(0xC000), static_cast<int16_t>(0xE000), 0x4000},
    0xD032,
    {{1, 2}, {2, 4}, {1, 1}, {1, 1}},
    46};

const ActorProfile npc_spectators_profile = npc_event_profile(98, &NpcSpectatorFile<npc_spectators_group>::construct);
