// The four spectators of event 56 (profile 234, 0xD082-0xD085) at fixed places.
#pragma once

#include "game/m_actor.h"

struct NpcSpectatorGroup;
extern const NpcSpectatorGroup npc_onlookers_group;
extern const ActorProfile npc_onlookers_profile;
