// Turnip prices: the week's base price (Sunday) and six selling prices drawn by one of three
// patterns, the pattern chosen by the one of the week before.
#pragma once

#include <cstdint>

#include "game/common_block.h"

struct TurnipRecord {
    uint16_t price[7]; // by weekday; Sunday's is the base price
    uint16_t pattern;  // 0 spike, 1 rising with a slump, 2 falling
    RtcDateTime week;  // Sunday 00:00:00 of the current week
};
static_assert(sizeof(TurnipRecord) == sizeof(SaveArea::turnips));

TurnipRecord& turnip_record(void);
int32_t turnip_price_today(void);
void turnip_week_update(void);
void turnip_new_week(void);
void turnip_new_prices(void);
