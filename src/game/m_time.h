// Calendar date-time library: the RtcDateTime and PackedDate values, their comparison and
// arithmetic, the weekday rule, and the current time from the real-time clock or the game clock.
#pragma once

#include <cstdint>

#include "game/common_block.h"

inline constexpr int64_t kRtcTicksPerSecond = 40'500'000;
inline constexpr int64_t kRtcTicksPerMinute = 2'430'000'000;

// Every byte 0xFF: no date set.
inline constexpr RtcDateTime kRtcEmpty{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF};
inline constexpr PackedDate kDateEmpty{0xFFFF, 0xFF, 0xFF};

// Masks of rtc_equal_fields.
enum : uint32_t {
    kRtcSecond = 1,
    kRtcMinute = 2,
    kRtcHour = 4,
    kRtcWeekday = 8,
    kRtcDay = 16,
    kRtcMonth = 32,
    kRtcYear = 64,
    kRtcSameDay = 112,
    kRtcAll = 127,
};

// Current time.
void rtc_now(RtcDateTime* out);
void rtc_set_now(const RtcDateTime* in);
void rtc_read_clock(RtcDateTime* out);
int64_t rtc_to_ticks(const RtcDateTime* t);
int64_t rtc_os_time(void);
int32_t rtc_clock_stopped(void);
void rtc_note_boot_reading(void);

// Comparison.
int32_t rtc_compare(const RtcDateTime* a, const RtcDateTime* b);
// Whether a is later than b.
inline bool rtc_later(const RtcDateTime& a, const RtcDateTime& b) { return rtc_compare(&a, &b) == -1; }
int32_t rtc_is_past(const RtcDateTime* t);
int32_t rtc_equal_fields(const RtcDateTime* a, const RtcDateTime* b, uint32_t mask);
int32_t date_compare(uint16_t y1, uint8_t m1, uint8_t d1, uint16_t y2, uint8_t m2, uint8_t d2);

// Calendar rules.
int32_t rtc_is_leap_year(int32_t year);
int32_t rtc_days_in_month(int32_t year, int32_t month);
int32_t rtc_weekday(int32_t year, int32_t month, int32_t day);
int32_t rtc_nth_weekday(int32_t year, int32_t month, int32_t n, int32_t weekday);
int32_t rtc_days_between(const RtcDateTime* from, const RtcDateTime* to);
int32_t date_days_diff(const PackedDate* p, const PackedDate* q);
int32_t rtc_minutes_between(const RtcDateTime* a, const RtcDateTime* b);

// Conversions and validity.
void rtc_copy(RtcDateTime* out, const RtcDateTime* in);
void date_from_datetime(PackedDate* out, const RtcDateTime* in);
void date_from_ymd(RtcDateTime* out, const PackedDate* in);
int32_t rtc_is_valid(const RtcDateTime* t);
int32_t rtc_is_invalid(const RtcDateTime* t);

// Arithmetic in place; counts are non-negative.
void rtc_add_seconds(RtcDateTime* t, int32_t n);
void rtc_add_minutes(RtcDateTime* t, int32_t n);
void rtc_add_hours(RtcDateTime* t, int32_t n);
void rtc_add_days(RtcDateTime* t, int32_t n);
void rtc_add_months(RtcDateTime* t, int32_t n);
void rtc_add_years(RtcDateTime* t, int32_t n);
void rtc_add(RtcDateTime* t, const RtcDateTime* d);
void rtc_sub_seconds(RtcDateTime* t, int32_t n);
void rtc_sub_minutes(RtcDateTime* t, int32_t n);
void rtc_sub_hours(RtcDateTime* t, int32_t n);
void rtc_sub_days(RtcDateTime* t, int32_t n);
void rtc_sub_months(RtcDateTime* t, int32_t n);
void rtc_sub_years(RtcDateTime* t, int32_t n);
