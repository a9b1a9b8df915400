// The event tent (profile 243, item 0x5849): a door building without a door animation that the
// tent event puts up on a house site; the player walking up to its entrance is sent in at once.
// It glows at night and is drawn as one model.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kEventTentProfile = 243;
inline constexpr uint16_t kEventTentItem = 0x5849;
inline constexpr uint16_t kEventTentMarker = 0xF127;
inline constexpr int32_t kEventTentInteriorScene = 51;

extern const ActorProfile event_tent_profile;

// A player exists, faces into the tent (0x6001-0x9FFF) and stands within 40 of the point 40 in
// front of it.
bool event_tent_door_test(const StructureActor* tent, PlayState* play);

void event_tent_ct(Actor* actor, PlayState* play);
void event_tent_dt(Actor* actor, PlayState* play);
void event_tent_first_move(Actor* actor, PlayState* play);
void event_tent_move(Actor* actor, PlayState* play);
void event_tent_draw(Actor* actor, PlayState* play);
