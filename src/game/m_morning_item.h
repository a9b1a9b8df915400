// Morning items beside trees: while the seasonal town event runs, one batch of items 0x2805 is put
// on free units beside grown trees each morning, and they disappear one by one as quarter-hours
// pass; the player's block is left out of both.
#pragma once

#include <cstdint>

#include "game/common_block.h"
#include "console/mtx/mtx.h"

void morning_item_step(const Vec3f* player_pos);
void morning_item_catch_up(void);
void morning_item_place(int32_t n, int32_t column, int32_t row);
void morning_item_decay(int32_t n, int32_t column, int32_t row);
int32_t morning_item_quarters(const RtcDateTime& now, const RtcDateTime& last);
int32_t morning_item_count(const RtcDateTime& last, const RtcDateTime& now, int32_t new_day_mark);
// The placement record: unpacked date-time, packing and the new-day mark.
RtcDateTime morning_item_record(void);
void morning_item_record_set(const RtcDateTime& t);
int32_t morning_item_new_day_mark(void);
void morning_item_set_new_day_mark(int32_t on);
