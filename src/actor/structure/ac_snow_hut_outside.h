// The snow hut on the field (profile 106, item 0x5829): a winter building without a door
// animation; the player walking up to its entrance facing it goes straight in to the hut's
// interior. It keeps the unit in front of its entrance free and glows at night.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kSnowHutOutsideProfile = 106;
inline constexpr uint16_t kSnowHutOutsideItem = 0x5829;
inline constexpr uint16_t kSnowHutOutsideMarker = 0xF107;
inline constexpr int16_t kSnowHutOutsidePalette = 67;

extern const ActorProfile snow_hut_outside_profile;
extern const StructureUnitHeights snow_hut_outside_heights[9];

// A player faces into the hut (0x6001-0x9FFF) within 40 of the point 40 in front of it.
bool snow_hut_outside_door_test(const StructureActor* hut, PlayState* play);
// Seconds of the day below 21,600 or above 64,799.
bool snow_hut_outside_is_night(void);

void snow_hut_outside_ct(Actor* actor, PlayState* play);
void snow_hut_outside_dt(Actor* actor, PlayState* play);
void snow_hut_outside_first_move(Actor* actor, PlayState* play);
void snow_hut_outside_move(Actor* actor, PlayState* play);
void snow_hut_outside_draw(Actor* actor, PlayState* play);
