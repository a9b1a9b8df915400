// The clock setting window (window kind 3): hour, minute, month, day and year, then OK, over an
// analogue clock whose hands turn to the new time. Use 1 sets the clock at once; use 0 keeps the
// setting pending until a character applies it.
#pragma once

#include <cstdint>

#include "game/common_block.h"
#include "port/save/save_records.h"

struct submenu_manager;
struct PlayState;

enum ClockSettingField : int32_t {
    kClockHour = 0,
    kClockMinute = 1,
    kClockMonth = 2,
    kClockDay = 3,
    kClockYear = 4,
    kClockOk = 5,
};

struct clock_setting_record {
    uint16_t hour;
    uint16_t minute;
    uint16_t month;
    uint16_t day;
    uint16_t year; // 1-999: the years 2001-2999
    uint16_t spare;
    int32_t selected;
    // Minutes shown by the hands on the 12-hour dial (0-719); 1 while the hands turn.
    uint16_t dial;
    uint16_t dial_turning;
    RtcDateTime start;
    int32_t dial_started;
    float dial_acc;
};

// The setting a use-0 window leaves for later (the common block's runtime record, cleared with
// it at the title).
clock_pending_setting& clock_setting_pending(void);

// Opened with argument a the use (0 pending, 1 at once).
void clock_setting_construct(submenu_manager* manager);
void clock_setting_destruct(submenu_manager* manager);
void clock_setting_set(submenu_manager* manager);
void clock_setting_move(submenu_manager* manager);
void clock_setting_draw(submenu_manager* manager, PlayState* play);

// One up (+1) or down (-1) step of a field (hour to year), with the date repaired to a valid one.
void clock_setting_change(clock_setting_record* record, int32_t field, int32_t direction);
