// Player calendar marks: the played days, event marks and yearly special days of the last twelve
// months, rolled forward or back to each date marked.
#pragma once

#include <cstdint>

struct CalendarMarks {
    uint32_t played[12]; // bit d-1: the player played on day d, by month
    uint32_t marked[12]; // bit d-1: day d carries an event mark
    uint16_t special;    // yearly special days already seen
    uint8_t reserved[2]; // not the calendar's: the diary-sharing answer and the byte after it
    uint16_t year;       // of the last update; 0 for a calendar never used
    uint8_t month;
    uint8_t reserved2;
};
static_assert(sizeof(CalendarMarks) == 104);

inline constexpr uint32_t kPrCalendar = 0x234C;
inline constexpr int32_t kMarkNone = 255;

CalendarMarks* calendar_of(int32_t player);
void calendar_mark_today(void);
// The town's July day (1-31, never the 4th), drawn for a new town.
uint8_t calendar_town_july_day(void);
void calendar_set_town_july_day(uint8_t day);
void calendar_mark(int32_t year, int32_t month, int32_t day, int32_t type);
int32_t calendar_is_marked(int32_t year, int32_t month, int32_t day, int32_t player, int32_t type);
void calendar_roll(int32_t player, int32_t year, int32_t month, int32_t day);
void calendar_clear(int32_t player);
int32_t calendar_months_between(int32_t year1, int32_t month1, int32_t year2, int32_t month2);
