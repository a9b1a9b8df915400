// The first meeting control: keeps one met bit per character and player in the event save slot
// of type 17 and publishes first_meeting_service_table from its instance.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

inline constexpr int16_t kFirstMeetingProfile = 232;
inline constexpr int32_t kFirstMeetingEvent = 17;

struct first_meeting_actor {
    Actor actor;
    first_meeting_service_table table;
};

extern const ActorProfile first_meeting_profile;
