// The police box (profile 77, item 0x580C): one model without a skeleton that the player walks
// into.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kPoliceBoxProfile = 77;
inline constexpr uint16_t kPoliceBoxItem = 0x580C;
inline constexpr uint16_t kPoliceBoxMarker = 0xF101;
inline constexpr int16_t kPoliceBoxPalette = 59;

extern const ActorProfile police_box_profile;

// The player faces the box near its door: shape angle 0x8001-0xBFFF, within the square root of
// 1,100 of (x + 24, z + 40).
bool police_box_player_near(const StructureActor* structure, PlayState* play);

void police_box_ct(Actor* actor, PlayState* play);
void police_box_first_move(Actor* actor, PlayState* play);
void police_box_move(Actor* actor, PlayState* play);
void police_box_draw(Actor* actor, PlayState* play);
