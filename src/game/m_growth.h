// Daily town growth: once per visit to the town, the stored layout catches up on the growth days
// (each beginning at 06:00, at most six) since the last pass: trees grow and bear fruit again,
// crowded or badly placed saplings wither, dead trees and spoiled turnips go, flowers recover,
// snowmen melt and turnips spoil at the week's turn.
#pragma once

#include <cstdint>

#include "port/save/save_records.h"

// One unit's view during a block pass.
struct GrowthUnitPass {
    uint16_t* north;
    uint16_t* south;
    uint16_t* west;
    uint16_t* east;
    int32_t ground_class, days, terrace, bottom_row, snow_season, week_passed;
    int32_t column, row, ux, uz, hidden;
};

void town_growth_on_field_build(const RtcDateTime* now);
void town_growth_update(const RtcDateTime* now, uint8_t* hide_items);
// The pass at the current time with the saved hide-items flag (the save layer runs it before a
// day's save).
void town_daily_update(void);
void growth_request_hidden_items(void);
// The last growth date becomes the empty date-time: the next pass is the town's first.
void growth_last_date_clear(void);
void town_growth_block_pass(const RtcDateTime* now, const RtcDateTime* boundary, int32_t snow, int32_t week_passed,
                            uint8_t* fossil_columns, int32_t* fossil_count, int32_t mode);
void town_growth_island_pass(const RtcDateTime* now, const RtcDateTime* boundary, int32_t snow, int32_t week_passed,
                             int32_t mode);
int32_t growth_is_snow_season(const RtcDateTime* date);
int32_t growth_days_since(const RtcDateTime* now, const RtcDateTime* boundary);
int32_t growth_week_passed(const RtcDateTime* boundary, const RtcDateTime* now);
void tree_wither(uint16_t* item);
int32_t turnip_spoil_unit(uint16_t* item, const GrowthUnitPass* pass);
int32_t spoiled_turnip_remove(uint16_t* item);
void turnip_spoil_held(int32_t week_passed);
void turnip_spoil_island(uint8_t* island);
void snowmen_remove_all(void);
void weeds_remove_all(void);

// The mode the last growth date asks for: 0 first pass, 1 daily pass, 2 clock set back, -1
// nothing to do; the boundary of a daily pass and its days.
int32_t growth_mode(const RtcDateTime* last, const RtcDateTime* now, RtcDateTime* boundary, int32_t* days);
// 1 once the town's growth pass has run for the game clock's time (its last date asks for no
// pass), else 0.
int32_t town_growth_done(void);
