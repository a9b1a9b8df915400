// The shop renovation control (profile 41): the town scene's actor that runs the shop's daily
// business outside the shop: the restock from six o'clock, the shop-open flag, the scheduling of a
// renovation once the sales qualify the shop, its letters, and the renovation itself (the next
// level's building and its larger footprint cleared into the police's lost and found).
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kShopRenovationProfile = 41;
inline constexpr uint16_t kShopBuilding = 0x5804;

struct ShopRenovationControl {
    Actor actor;
    int32_t block_x, block_z;
};

extern const ActorProfile shop_renovation_profile;

// The footprint of a level's building: the units cleared around it (its own unit excluded).
int32_t shop_footprint(int32_t level, const int8_t (**offsets)[2]);

void shop_renovation_ct(Actor* actor, PlayState* play);
void shop_renovation_move(Actor* actor, PlayState* play);
// The renovation at construction: true when the building was replaced and the level raised.
bool shop_renovation_run(ShopRenovationControl* control);
