// A snowman left standing in the town: the field places it for a snowman item, it talks when
// addressed and falls apart, clearing its record, when the player keeps walking into it.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kStandingSnowmanProfile = 88;

struct StandingSnowman {
    Actor actor;
    int32_t record_index;
    int32_t message;
    float head_size;
    float head_scale;
    float body_size;
    float body_scale;
    float head_height;
    float push_acc;
    int16_t wobble_angle;
};

extern const ActorProfile standing_snowman_profile;
