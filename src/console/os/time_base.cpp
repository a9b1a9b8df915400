/*
 * Converts between console ticks, 100-ns units since 1970 and calendar fields. The layer clock
 * supplies nanoseconds, and an offset fixed once per process makes os_get_time count from 2000.
 * Calendar conversions work on day numbers computed here, while the host's localtime_r and mktime
 * supply the zone rules. Tick products are formed in 128 bits and saturated, and splits into days
 * and seconds round down so that dates before 1970 come out whole.
 */
#include "console/os/time_base.h"

#include <time.h>

#include <cerrno>
#include <limits>
#include <mutex>
#include <string>

#include "console/clock/clock.h"
#include "console/log/log.h"

namespace vantor::os {
namespace {

using i128 = __int128;

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kUnitsPerDay = 864'000'000'000;
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();

int64_t saturate(i128 v) {
    if (v > kI64Max) return kI64Max;
    if (v < kI64Min) return kI64Min;
    return static_cast<int64_t>(v);
}

// C++ division truncates toward zero; this steps down when the signs differ and a remainder is
// left, so -1 by 10 gives -1, not 0.
int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Years the host's calendar conversions are asked about; anything beyond is clamped.
constexpr int64_t kMinYear = -9999;
constexpr int64_t kMaxYear = 9999;

// Keeps the value between the first unit of year -9999 and the last unit of year 9999, so that the
// year fits the host's int fields and the later 64-bit products cannot overflow.
int64_t clamp_units(int64_t units) {
    static const int64_t lo = days_from_civil(kMinYear, 1, 1) * kUnitsPerDay;
    static const int64_t hi = days_from_civil(kMaxYear + 1, 1, 1) * kUnitsPerDay - 1;
    return units < lo ? lo : (units > hi ? hi : units);
}

int64_t utc_now_units() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kUnitsPerSecond + ts.tv_nsec / 100;
}

std::once_flag g_offset_once;
// Ticks to add to the converted layer clock; written only inside the call_once on g_offset_once.
int64_t g_offset = 0;

// The host sets its zone again on each mktime (a check of the zone file and a copy of its name),
// so the last whole local second converted is kept per thread: for the zone it was converted in
// and, so that a changed zone file is seen, within the wall-clock second it was converted in.
struct LocalSecond {
    bool valid = false;
    int64_t local_seconds = 0;
    int64_t utc_seconds = 0;
    int64_t wall_second = 0;
    bool zone_set = false;
    std::string zone;
};

thread_local LocalSecond t_local_second;

bool same_zone(const LocalSecond& c, const char* zone) { return zone ? c.zone_set && c.zone == zone : !c.zone_set; }

} // namespace

// Whole seconds and the remainder are scaled apart: 1,500,000,000 ns is 40,500,000 ticks plus
// 20,250,000. Rounding the quotient down keeps the remainder non-negative for negative input.
int64_t nanoseconds_to_ticks(int64_t ns) {
    const int64_t q = floor_div(ns, kNsPerSecond);
    return saturate(i128{q} * kTicksPerSecond + (i128{ns} - i128{q} * kNsPerSecond) * kTicksPerSecond / kNsPerSecond);
}

// One unit is 4.05 ticks, so a remainder of 10 units adds 40 ticks, the half being cut off.
int64_t units_to_ticks(int64_t units) {
    const int64_t q = floor_div(units, kUnitsPerSecond);
    return saturate(i128{q} * kTicksPerSecond +
                    (i128{units} - i128{q} * kUnitsPerSecond) * 4'050'000'000 / kNsPerSecond);
}

// Counts years from March, which puts the leap day at the end, and groups them in eras of 400
// years or 146097 days. For 2000-01-01 the year becomes 1999, era 4, year of era 399 and day of
// year 306, giving 584388 + 146037 - 719468 = 10957.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // Months outside 1-12 carry into the year.
    y += floor_div(m - 1, 12);
    // Month 0 becomes December of the year before, and month 13 January of the year after.
    m = m - 1 - floor_div(m - 1, 12) * 12 + 1;
    y -= m <= 2;
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t* year, int32_t* month, int32_t* day) {
    z += 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, so the last day of a leap year does not
    // spill into the next.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = yoe + era * 400 + (m <= 2);
    *month = static_cast<int32_t>(m);
    *day = static_cast<int32_t>(d);
}

void ensure_time_base() { set_time_base_origin(utc_now_units()); }

// The first call, from here or through ensure_time_base, fixes the offset for good; later ones
// change nothing and return false. To start from a chosen time, call this before anything reads
// os_get_time.
bool set_time_base_origin(int64_t units) {
    bool set = false;
    std::call_once(g_offset_once, [&] {
        const int64_t a = nanoseconds_to_ticks(clock::now());
        const int64_t b = units_to_ticks(units - kUnitsAt2000);
        // With this difference, os_get_time at this instant yields exactly b, the requested origin
        // counted from 2000.
        g_offset = b - a;
        set = true;
    });
    return set;
}

int64_t wall_clock_units() { return utc_now_units(); }

} // namespace vantor::os

using namespace vantor::os;

extern "C" {

int64_t os_get_time(void) {
    // Must come before g_offset is read, which is still 0 until the base is set.
    ensure_time_base();
    return nanoseconds_to_ticks(vantor::clock::now()) + g_offset;
}

int64_t os_get_tick(void) { return os_get_time(); }

int64_t os_get_raw_time(void) { return nanoseconds_to_ticks(vantor::clock::raw_now()); }

int64_t system_time_to_local_time(int64_t system_time) {
    const int64_t u = clamp_units(system_time);
    // time_t holds whole seconds only, so the part below a second is set aside here and added back
    // at the end.
    const int64_t fraction = u - floor_div(u, kUnitsPerSecond) * kUnitsPerSecond;
    const time_t seconds = static_cast<time_t>(floor_div(u, kUnitsPerSecond));
    tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        vantor::log_at(vantor::modules::os, VANTOR_LOG_WARNING,
                       "localtime_r failed in system_time_to_local_time; using UTC");
        return u;
    }
    const int64_t days = days_from_civil(int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday);
    return days * 864'000'000'000 +
           ((int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec) * kUnitsPerSecond + fraction;
}

int64_t local_time_to_system_time(int64_t local_time) {
    const int64_t t = clamp_units(local_time);
    const int64_t days = floor_div(t, 864'000'000'000);
    const int64_t day_us = (t - days * 864'000'000'000) / 10;
    int64_t year;
    int32_t month, day;
    civil_from_days(days, &year, &month, &day);
    const int64_t second_of_day = day_us / 1'000'000;
    const int64_t local_seconds = days * 86'400 + second_of_day;
    const int64_t wall_second = floor_div(utc_now_units(), kUnitsPerSecond);
    const char* zone = getenv("TZ");
    LocalSecond& cached = t_local_second;
    // The cached second stands only for the same local second, the same TZ text and the same
    // wall-clock second; the microseconds are added afresh, so times within one second share an
    // entry.
    if (cached.valid && cached.local_seconds == local_seconds && cached.wall_second == wall_second &&
        same_zone(cached, zone))
        return cached.utc_seconds * kUnitsPerSecond + (day_us % 1'000'000) * 10;
    tm broken{};
    broken.tm_year = static_cast<int>(year - 1900);
    broken.tm_mon = month - 1;
    broken.tm_mday = day;
    broken.tm_hour = static_cast<int>(second_of_day / 3600);
    broken.tm_min = static_cast<int>(second_of_day / 60 % 60);
    broken.tm_sec = static_cast<int>(second_of_day % 60);
    // A negative value lets mktime decide whether daylight saving time applies.
    broken.tm_isdst = -1;
    errno = 0;
    const time_t seconds = mktime(&broken);
    int64_t utc_seconds = seconds;
    // -1 is also the proper result for the second before 1970, so it counts as a failure only
    // together with a set errno.
    if (seconds == static_cast<time_t>(-1) && errno != 0) {
        vantor::log_at(vantor::modules::os, VANTOR_LOG_WARNING,
                       "mktime failed in local_time_to_system_time; using UTC");
        utc_seconds = days * 86'400 + second_of_day;
        // A UTC fallback is not kept, so the next call asks the host again.
        cached.valid = false;
    } else {
        cached.valid = true;
        cached.local_seconds = local_seconds;
        cached.utc_seconds = utc_seconds;
        cached.wall_second = wall_second;
        cached.zone_set = zone != nullptr;
        cached.zone.assign(zone ? zone : "");
    }
    return utc_seconds * kUnitsPerSecond + (day_us % 1'000'000) * 10;
}

void os_ticks_to_calendar(int64_t ticks, OSCalendarTimeObject* out) {
    if (out == nullptr) return;
    // A microsecond is 324 / 8 = 40.5 ticks, so 81 ticks give 2 microseconds.
    const i128 micro = i128{ticks} * 8 / 324;
    const int64_t system_time = saturate(micro * 10 + kUnitsAt2000);
    const int64_t local = system_time_to_local_time(system_time);
    // Floor divisions: times before 1970 give proper dates, never negative fields.
    const int64_t days = floor_div(local, 864'000'000'000);
    const int64_t day_us = floor_div(local - days * 864'000'000'000, 10);
    int64_t year;
    int32_t month, day;
    civil_from_days(days, &year, &month, &day);
    const int64_t second_of_day = day_us / 1'000'000;
    const int64_t us = day_us % 1'000'000;
    out->sec = static_cast<int32_t>(second_of_day % 60);
    out->min = static_cast<int32_t>(second_of_day / 60 % 60);
    out->hour = static_cast<int32_t>(second_of_day / 3600);
    out->mday = day;
    out->mon = month - 1;
    out->year = static_cast<int32_t>(year);
    // 1970-01-01 was a Thursday, hence the 4; the rest is a modulo 7 that rounds down, so day -1
    // gives 3, a Wednesday.
    out->wday = static_cast<int32_t>(floor_div(days + 4, 7) * -7 + days + 4);
    out->yday = static_cast<int32_t>(days - days_from_civil(year, 1, 1));
    out->msec = static_cast<int32_t>(us / 1000);
    out->usec = static_cast<int32_t>(us % 1000);
}

int64_t os_calendar_to_ticks(const OSCalendarTimeObject* in) {
    if (in == nullptr) return 0;
    // mon counts from 0 and days_from_civil from 1; a mon of -1 thus becomes month 0, December of
    // the year before.
    const int64_t days = days_from_civil(static_cast<int16_t>(in->year), static_cast<uint8_t>(in->mon + 1),
                                         static_cast<uint8_t>(in->mday));
    // Whole 64-bit arithmetic: out-of-range fields carry, nothing wraps.
    const i128 minutes = (i128{days} * 24 + in->hour) * 60 + in->min;
    const i128 micro = ((minutes * 60 + in->sec) * 1000 + in->msec) * 1000 + in->usec;
    const int64_t system_time = local_time_to_system_time(saturate(micro * 10));
    // Rounded away from zero, so that os_ticks_to_calendar (which truncates) gets every
    // microsecond back; plain truncation lost one on odd microseconds.
    const i128 since_2000_us = (i128{system_time} - kUnitsAt2000) / 10;
    const i128 scaled = since_2000_us * 324;
    // One microsecond is 324 / 8 = 40.5 ticks: (324 + 7) / 8 gives 41, which reads back as 328 /
    // 324 = 1, while 40 would read back as 0.
    return saturate((scaled + (scaled > 0 ? 7 : (scaled < 0 ? -7 : 0))) / 8);
}

} // extern "C"
