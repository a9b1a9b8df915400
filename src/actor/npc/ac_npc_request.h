// The villager whose conversation the villager request control runs (profile 35, 0xD05E and
// 0xD08F).
#pragma once

#include "game/m_actor.h"

extern const ActorProfile npc_request_profile;
