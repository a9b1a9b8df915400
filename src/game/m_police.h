// The police box's lost-and-found: up to 20 lost items, oldest first, that players may claim.
#pragma once

#include <cstdint>

inline constexpr int32_t kLostItems = 20;

int32_t police_count(void);
void police_add_lost_item(uint16_t item);
void police_compact(const uint16_t* list);
void police_daily(void);
void police_collect_block(int32_t column, int32_t row);
void police_new_town(void);
// One random lost item by the source table.
uint16_t police_random_lost_item(void);
