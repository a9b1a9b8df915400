// The spectator of event 20 who strolls near its spot (profile 100, 0xD036).
#pragma once

#include "game/m_actor.h"

extern const ActorProfile npc_show_stroller_profile;
