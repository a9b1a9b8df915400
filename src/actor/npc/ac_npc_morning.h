// The participants of the 8:00 morning event (profile 238).
#pragma once

#include <cstdint>

#include "game/m_actor.h"

// The event's state from its control record (5 when there is none) and the talk message before
// the random offset for a villager kind and a state.
int32_t npc_morning_state(void);
int32_t npc_morning_message(int32_t kind, int32_t state);
extern const ActorProfile npc_morning_profile;
