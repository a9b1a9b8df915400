// The shop goods control (profile 37): lays the day's goods out on the shop room's display-spot
// markers when the room is entered, then tells the shopkeepers which item lies on a unit and
// records its sale with a sold mark on the floor and in the stock list.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

inline constexpr int16_t kShopGoodsProfile = 37;
inline constexpr int16_t kLotteryDrumProfile = 149;
inline constexpr uint16_t kNoGoods = 0xFFFF;
inline constexpr int32_t kShopEventGoods = 5;

struct ShopGoodsControl {
    Actor actor; // the argument holds the shop level 0-3, or -1
    uint16_t* stock;
    int32_t stock_count;
    int32_t stock_length;
    shop_goods_service_table service;
};

extern const ActorProfile shop_goods_profile;

// The goods of the opening event (written by the event manager), placed instead of the stock.
uint16_t* shop_opening_event_list(void);

// The display-spot marker that takes an item on the shop's day (0: none).
uint16_t shop_spot_marker_of(uint16_t item);
// The item onto the first unit of block (0, 0) that holds the marker; false when none is left.
bool shop_place_at_marker(uint16_t item, uint16_t marker);
// The shop level of a shop room scene (-1 for other scenes and the upper floor).
int32_t shop_level_of_scene(int32_t scene);

void shop_goods_ct(Actor* actor, PlayState* play);
void shop_goods_dt(Actor* actor, PlayState* play);
uint16_t shop_goods_item_at_unit(int32_t unit_x, int32_t unit_z);
int32_t shop_goods_buy_at_unit(int32_t unit_x, int32_t unit_z);
