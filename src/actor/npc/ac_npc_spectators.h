// The four spectators of event 20 (profile 98, 0xD032-0xD035) at fixed places.
#pragma once

#include "game/m_actor.h"

struct NpcSpectatorGroup;
extern const NpcSpectatorGroup npc_spectators_group;
extern const ActorProfile npc_spectators_profile;
