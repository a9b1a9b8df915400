// The house talk spot (profile 165, item 0xA012): an invisible actor in front of a villager's house
// whose one-message talk names the villager who lives there.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct PlayState;

inline constexpr int16_t kHouseTalkSpotProfile = 165;
inline constexpr uint16_t kHouseTalkSpotItem = 0xA012;
inline constexpr uint16_t kHouseTalkSpotMarker = 0xF11F;
inline constexpr int32_t kHouseTalkSpotMessage = 4969;

extern const ActorProfile house_talk_spot_profile;

// The player stands in front of the spot (not behind it, within an eighth of a turn of +z).
bool house_talk_spot_faces_player(const Actor* spot, const Actor* player);
// The talk's start procedure: insert word 0 is the name of the villager who lives behind the spot
// (eight spaces when no villager's home is there).
void house_talk_spot_talk_start(Actor* actor, PlayState* play);

void house_talk_spot_first_move(Actor* actor, PlayState* play);
void house_talk_spot_move(Actor* actor, PlayState* play);
