// The event manager's date-bound duties: the daily check (birthdays, the 25 December letter,
// scheduling the 14 February letters), the hourly check that sends the scheduled letters, and the
// preparation of the next special day with its notice record and notice letter.
#pragma once

#include <cstdint>

// Date stamp: (year mod 100) << 24 | month << 16 | day << 8 | hour. A stamp s is passed between
// an earlier stamp a and the current stamp n when a < s <= n.
inline constexpr uint32_t event_stamp(int32_t year, int32_t month, int32_t day, int32_t hour) {
    return static_cast<uint32_t>(year % 100) << 24 | static_cast<uint32_t>(month) << 16 |
           static_cast<uint32_t>(day) << 8 | static_cast<uint32_t>(hour);
}
uint32_t event_stamp_now(void);

void event_daily_check(void);
void event_hourly_check(void);
void event_special_day_prepare(void);
// The notice letter: template, stationery and type byte (the one the post office matches with the
// special period's kind), stored at the post office's special slot.
void event_mail_notice(int32_t letter_template, uint8_t paper, uint8_t type);
