// The room sale-item actor (profile 86): lives in the travelling sale's room, puts the sale's
// three goods on their display units and publishes room_sale_service_table, through which the
// tent-shop keeper reads what stands on a unit and takes a sold item away.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kRoomSaleProfile = 86;
// The event flag the sale's start sets while the sale runs.
inline constexpr uint32_t kRoomSaleFlag = 2;
inline constexpr uint16_t kEmptyDisplayUnit = 0xFE10;
// The display units (in block (0, 0)) of stock items 0, 1 and 2.
inline constexpr int32_t kSaleDisplayUnits[3][2] = {{2, 2}, {4, 2}, {2, 4}};

struct room_sale_service_table {
    // The furniture (class 1 or 3) at the unit of layer 0, else 0xFFFF.
    uint16_t (*item_at_unit)(int32_t x, int32_t z);
    // Takes the furniture at the unit away (the unit becomes 0xFE10) and marks its stock entry
    // sold: 1; 0 when the unit holds no furniture or the item is no longer in stock.
    int32_t (*take_item)(uint32_t x, uint32_t z);
};

struct room_sale_actor {
    Actor actor;
    room_sale_service_table table;
};

extern const ActorProfile room_sale_profile;
void room_sale_ct(Actor* actor, PlayState* play);
void room_sale_dt(Actor* actor, PlayState* play);
// Writes the stock on its display units: 0 as 0xFE10, furniture as itself, anything else not.
void room_sale_place_stock(void);
