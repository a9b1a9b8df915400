// The travelling sale's stall (profile 54, item 0x5826).
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kBrShopProfile = 54;
inline constexpr uint16_t kBrShopItem = 0x5826;
inline constexpr uint16_t kBrShopMarker = 0xF104;
inline constexpr int16_t kBrShopPalette = 64;
inline constexpr int32_t kBrActionClosed = 0, kBrActionOpen = 1, kBrActionClosing = 2, kBrActionOpening = 3;

extern const ActorProfile br_shop_profile;

// 2 while the sale is open; 1 (closed) without the event's flag 2, or once the stall's day has
// passed after the player came out of it.
int32_t br_shop_open_test(StructureActor* structure);

void br_shop_ct(Actor* actor, PlayState* play);
void br_shop_dt(Actor* actor, PlayState* play);
void br_shop_first_move(Actor* actor, PlayState* play);
void br_shop_move(Actor* actor, PlayState* play);
void br_shop_draw(Actor* actor, PlayState* play);
