// The new-year announcer (profile 144).
#pragma once

#include <cstdint>

#include "game/m_actor.h"

// The time class of the seconds of the day: 0-4 the last hour in steps, 5 the first ten seconds
// of the new year, 6 after.
int32_t npc_countdown_class(int32_t day_seconds);
// The talk's insert words: 1 the next year, 2 the minutes left in the hour.
void npc_countdown_insert_words(void);
extern const ActorProfile npc_countdown_profile;
