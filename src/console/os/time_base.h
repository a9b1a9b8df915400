// The console time base (40.5 MHz ticks since 2000-01-01 UTC) following the layer clock, and
// conversions to and from the console's calendar record in the host's local time zone.
#pragma once

#include <cstdint>

#include "console/os/os_types.h"

extern "C" {

int64_t os_get_time(void);
int64_t os_get_tick(void);
int64_t os_get_raw_time(void);
void os_ticks_to_calendar(int64_t ticks, OSCalendarTimeObject* out);
int64_t os_calendar_to_ticks(const OSCalendarTimeObject* in);
// 100-ns units since 1970-01-01, as UTC (system) or as local wall-clock time (local).
int64_t system_time_to_local_time(int64_t system_time);
int64_t local_time_to_system_time(int64_t local_time);

} // extern "C"

namespace vantor::os {

inline constexpr int64_t kTicksPerSecond = 40'500'000;
inline constexpr int64_t kUnitsPerSecond = 10'000'000;
inline constexpr int64_t kUnitsAt2000 = 9'466'848'000'000'000;

// Unit conversions; results saturate at the 64-bit limits instead of overflowing.
int64_t nanoseconds_to_ticks(int64_t ns);
int64_t units_to_ticks(int64_t units);
// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12) and back.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day);
void civil_from_days(int64_t days, int64_t* year, int32_t* month, int32_t* day);

// Sets the time-base offset once; os_get_time and os_init call it.
void ensure_time_base();
// Starts the time base at `units` (100-ns units since 1970-01-01 UTC) at the layer clock's
// present instead of the wall clock; false when the time base was already set.
bool set_time_base_origin(int64_t units);
// The wall clock in the same units.
int64_t wall_clock_units();

} // namespace vantor::os
