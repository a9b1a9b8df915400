// The lone spectator of event 56 (profile 235, 0xD086), always facing the front.
#pragma once

#include "game/m_actor.h"

extern const ActorProfile npc_lone_spectator_profile;
