// The visitor who tells the days since a stored date (profile 208, 0xD077).
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr uint8_t kDayVisitorTalked = 4; // bit 2 of the runtime visitor flags
// The talk message before the random offset: before the visitor's talk and after it.
int32_t npc_day_visitor_message(int32_t kind, bool talked);
// The days it tells: from the pending record's date to today, at most two digits.
int32_t npc_day_visitor_days(void);
extern const ActorProfile npc_day_visitor_profile;
