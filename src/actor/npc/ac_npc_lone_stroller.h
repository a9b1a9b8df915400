// The fireworks watcher who strolls near its spot (profile 25, 0xD027).
#pragma once

#include "game/m_actor.h"

extern const ActorProfile npc_lone_stroller_profile;
