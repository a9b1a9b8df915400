// The new-year revellers (profile 145).
#pragma once

#include <cstdint>

#include "game/m_actor.h"

// The revellers' time class of the seconds of the day (5 before 23:00:01 and after midnight) and
// the talk message before the random offset.
int32_t npc_reveller_class(int32_t day_seconds);
int32_t npc_reveller_message(int32_t kind, int32_t time_class);
struct NpcEventActor;
// The step after a stand or a walk outside the last minute: odd members face their start facing
// and stand; even members stand on half the draws, else walk off on a random facing (1) when it is
// within 0x6000 of theirs and nothing blocks, else turn first (2).
uint8_t npc_reveller_choose(NpcEventActor* e);
extern const ActorProfile npc_reveller_profile;
