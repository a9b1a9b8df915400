// The four fireworks watchers of event 32 (profile 26, 0xD028-0xD02B) at fixed places.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct NpcEventActor;

// The next step while the fireworks post attention events: by (member odd) + (last step was 1).
uint8_t npc_fireworks_next_step(int32_t member, uint8_t last_step, bool attention);
int32_t npc_fireworks_message(int32_t kind, int32_t member);
extern const ActorProfile npc_fireworks_watchers_profile;
