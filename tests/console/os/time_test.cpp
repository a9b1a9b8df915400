/*
 * Checks the conversions between nanoseconds, 100 ns units, ticks and calendar fields, and then
 * the running time base built on the layer clock. Ticks count from 2000-01-01 00:00 UTC at
 * 40,500,000 per second, while calendar fields are local time, so each calendar test fixes the
 * process time zone first. The last test replaces the clock's time source with a counter it moves
 * by hand, which makes elapsed time exact. Zone and time source are process-wide, and both are put
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

#include "console/clock/clock.h"
#include "console/os/time_base.h"

namespace {

using vantor::os::kTicksPerSecond;

// Zones as POSIX rules, so no zone database is needed.
class ZoneGuard {
public:
    // tzset makes the C library read TZ again. The old value is copied into a string first,
    // because the pointer from getenv may no longer be valid after setenv.
    explicit ZoneGuard(const char* zone) {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // An unset TZ is restored as unset, not as an empty string, since the two can select different
    // zones.
    ~ZoneGuard() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

constexpr const char* kUtc = "UTC0";
// POSIX offsets are positive to the west of Greenwich, so -9 means nine hours ahead of UTC.
constexpr const char* kTokyo = "JST-9";
// Five hours behind UTC, with summer time from the second Sunday in March to the first Sunday in
// November.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

OSCalendarTimeObject calendar(int64_t ticks) {
    OSCalendarTimeObject c{};
    os_ticks_to_calendar(ticks, &c);
    return c;
}

TEST(OsTime, UnitConversions) {
    using namespace vantor::os;
    EXPECT_EQ(nanoseconds_to_ticks(1'000'000'000), 40'500'000);
    // -1 ns is second -1 plus 999,999,999 ns. The rest gives 40,499,999.96 ticks, cut to
    // 40,499,999, and -40,500,000 + 40,499,999 = -1.
    EXPECT_EQ(nanoseconds_to_ticks(-1), -1); // floor on the second, truncation on the rest
    // 1000 ns are 40.5 ticks, cut to 40.
    EXPECT_EQ(nanoseconds_to_ticks(1000), 40);
    EXPECT_EQ(units_to_ticks(10'000'000), 40'500'000);
    EXPECT_EQ(units_to_ticks(1), 4); // 100 ns = 4.05 ticks
    // Multiplying by 4.05 would leave the 64-bit range, so the result stops at the limit instead
    // of wrapping.
    EXPECT_EQ(units_to_ticks(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(units_to_ticks(std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    // 30 years of 365 days plus 7 leap days, 1972 to 1996: 10950 + 7.
    EXPECT_EQ(days_from_civil(2000, 1, 1), 10957);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    // Month 13 carries into January of the next year.
    EXPECT_EQ(days_from_civil(2000, 13, 1), days_from_civil(2001, 1, 1));
}

TEST(OsTime, CalendarOfTickZeroPerZone) {
    struct Case {
        const char* zone;
        int32_t year, mon, mday, hour, wday;
    };
    // Months count from 0 and weekdays from Sunday as 0. Tick zero is a Saturday at midnight in
    // UTC, 09:00 the same day in Tokyo, and 19:00 on Friday, 31 December 1999 in New York.
    const Case cases[] = {
        {kUtc, 2000, 0, 1, 0, 6},
        {kTokyo, 2000, 0, 1, 9, 6},
        {kNewYork, 1999, 11, 31, 19, 5},
    };
    for (const Case& c : cases) {
        ZoneGuard zone(c.zone);
        const OSCalendarTimeObject t = calendar(0);
        EXPECT_EQ(t.year, c.year) << c.zone;
        EXPECT_EQ(t.mon, c.mon) << c.zone;
        EXPECT_EQ(t.mday, c.mday) << c.zone;
        EXPECT_EQ(t.hour, c.hour) << c.zone;
        EXPECT_EQ(t.min, 0);
        EXPECT_EQ(t.sec, 0);
        EXPECT_EQ(t.wday, c.wday) << c.zone;
    }
    ZoneGuard zone(kTokyo);
    EXPECT_EQ(calendar(0).yday, 0);
    // One microsecond is 40.5 ticks, so 81 ticks are exactly 2.
    const OSCalendarTimeObject two_us = calendar(81);
    EXPECT_EQ(two_us.usec, 2);
    EXPECT_EQ(two_us.msec, 0);
}

TEST(OsTime, RoundTripAcrossZonesAndDaylightSaving) {
    struct Case {
        const char* zone;
        OSCalendarTimeObject in;
    };
    // sec, min, hour, mday, mon, year, wday, yday, msec, usec
    const Case cases[] = {
        {kUtc, {59, 59, 23, 31, 11, 2001, 0, 0, 999, 999}}, {kTokyo, {1, 2, 3, 29, 1, 2004, 0, 0, 5, 6}},
        {kNewYork, {0, 30, 1, 10, 2, 2024, 0, 0, 0, 0}},   // just before the spring change
        {kNewYork, {0, 30, 3, 10, 2, 2024, 0, 0, 0, 0}},   // just after it
        {kNewYork, {15, 0, 12, 4, 6, 2024, 0, 0, 250, 0}}, // summer time
        {kNewYork, {0, 0, 12, 1, 0, 1965, 0, 0, 0, 0}},    // before 1970
    };
    for (const Case& c : cases) {
        ZoneGuard zone(c.zone);
        // Weekday and day of the year are 0 in the inputs and are not compared, as they follow
        // from the date.
        const OSCalendarTimeObject out = calendar(os_calendar_to_ticks(&c.in));
        EXPECT_EQ(out.year, c.in.year) << c.zone << " " << c.in.year;
        EXPECT_EQ(out.mon, c.in.mon);
        EXPECT_EQ(out.mday, c.in.mday);
        EXPECT_EQ(out.hour, c.in.hour);
        EXPECT_EQ(out.min, c.in.min);
        EXPECT_EQ(out.sec, c.in.sec);
        EXPECT_EQ(out.msec, c.in.msec);
        EXPECT_EQ(out.usec, c.in.usec);
    }
    ZoneGuard zone(kNewYork);
    // One summer hour is 3600 s of ticks less than the same wall time in winter would suggest.
    OSCalendarTimeObject before{0, 0, 0, 10, 2, 2024, 0, 0, 0, 0}, after{0, 0, 4, 10, 2, 2024, 0, 0, 0, 0};
    // Midnight is still winter time, 05:00 UTC, and 04:00 is already summer time, 08:00 UTC, so
    // only three hours lie between them.
    EXPECT_EQ(os_calendar_to_ticks(&after) - os_calendar_to_ticks(&before), 3 * 3600 * kTicksPerSecond);
    const OSCalendarTimeObject c = calendar(os_calendar_to_ticks(&after));
    EXPECT_EQ(c.wday, 0);  // a Sunday
    EXPECT_EQ(c.yday, 69); // leap year: 31 + 29 + 9
}

TEST(OsTime, RepeatedConversionsFollowTheZone) {
    // 2024-01-15 12:00:30.25 local, converted again and again as a clock read each frame does.
    OSCalendarTimeObject noon{30, 0, 12, 15, 0, 2024, 0, 0, 250, 0};
    int64_t in_utc = 0;
    {
        ZoneGuard zone(kUtc);
        in_utc = os_calendar_to_ticks(&noon);
        // The same question twice must give the same answer, whether or not an earlier result is
        // reused.
        EXPECT_EQ(os_calendar_to_ticks(&noon), in_utc);
        // Another fraction of the same second keeps its own fraction.
        OSCalendarTimeObject later = noon;
        later.msec = 750;
        // 750 - 250 = 500 ms, half a second of ticks.
        EXPECT_EQ(os_calendar_to_ticks(&later) - in_utc, kTicksPerSecond / 2);
    }
    {
        // The same wall time five hours west is five hours later, however recently it was asked.
        ZoneGuard zone(kNewYork);
        // Fails if a result worked out under the previous zone were returned for the same fields.
        EXPECT_EQ(os_calendar_to_ticks(&noon) - in_utc, 5 * 3600 * kTicksPerSecond);
        EXPECT_EQ(os_calendar_to_ticks(&noon) - in_utc, 5 * 3600 * kTicksPerSecond);
    }
    {
        ZoneGuard zone(kTokyo);
        // Nine hours east reaches this wall time nine hours before UTC does.
        EXPECT_EQ(os_calendar_to_ticks(&noon) - in_utc, -9 * 3600 * kTicksPerSecond);
    }
    ZoneGuard zone(kUtc);
    EXPECT_EQ(os_calendar_to_ticks(&noon), in_utc);
}

TEST(OsTime, OutOfRangeFieldsCarry) {
    ZoneGuard zone(kUtc);
    // 10:59:60 carries through the minute into the hour and becomes 11:00:00.
    OSCalendarTimeObject in{60, 59, 10, 5, 4, 2010, 0, 0, 0, 0};
    const OSCalendarTimeObject out = calendar(os_calendar_to_ticks(&in));
    EXPECT_EQ(out.hour, 11);
    EXPECT_EQ(out.min, 0);
    EXPECT_EQ(out.sec, 0);
    OSCalendarTimeObject ms{0, 0, 0, 1, 0, 2010, 0, 0, 1500, 0};
    EXPECT_EQ(calendar(os_calendar_to_ticks(&ms)).sec, 1);
    // Hours far beyond a day: the 32-bit minute count would wrap, the 64-bit one carries.
    OSCalendarTimeObject many{0, 0, 0x7FFFFFF0, 1, 0, 2010, 0, 0, 0, 0};
    // About 2.1 billion hours are some 3.1e20 ticks, beyond the 9.2e18 that 64 bits hold, so no
    // exact date can come back. The test only asks that the year does not fall below the starting
    // one.
    const OSCalendarTimeObject far = calendar(os_calendar_to_ticks(&many));
    EXPECT_GE(far.year, 2010);
}

TEST(OsTime, BeforeEpochAndAbsurdTicksDoNotAbort) {
    ZoneGuard zone(kUtc);
    // 1969-12-31 23:59:59.5 UTC.
    const int64_t ticks = -(10957LL * 86400 + 1) * kTicksPerSecond + kTicksPerSecond / 2;
    const OSCalendarTimeObject c = calendar(ticks);
    EXPECT_EQ(c.year, 1969);
    EXPECT_EQ(c.mon, 11);
    EXPECT_EQ(c.mday, 31);
    EXPECT_EQ(c.hour, 23);
    EXPECT_EQ(c.sec, 59);
    // The fraction counts forward from the start of the second even before 1970, so half a second
    // before midnight reads as second 59 and 500 ms.
    EXPECT_EQ(c.msec, 500);
    EXPECT_EQ(c.wday, 3);
    // Division in C++ truncates toward zero, so a negative tick count could leave negative
    // remainders in these fields; -1 is the smallest such case.
    for (int64_t t : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), int64_t{-1}}) {
        const OSCalendarTimeObject x = calendar(t);
        EXPECT_GE(x.sec, 0);
        EXPECT_GE(x.msec, 0);
        EXPECT_GE(x.usec, 0);
        EXPECT_LE(x.mon, 11);
    }
    // This year lies outside what 64-bit ticks can reach, so the value is ignored and only the
    // call's return matters.
    OSCalendarTimeObject absurd{0, 0, 0, 1, 0, 32767, 0, 0, 0, 0};
    (void)os_calendar_to_ticks(&absurd);
}

// The hand-moved clock in nanoseconds, starting at 5 s. It is global because the time source is a
// plain function without an argument.
std::atomic<int64_t> g_source_ns{5'000'000'000};
int64_t source() { return g_source_ns.load(); }

TEST(OsTime, TimeBaseFollowsTheLayerClock) {
    vantor::clock::set_time_source(source);
    // The source reads only 5 s here, so the real date has to come from elsewhere; later readings
    // then advance with the source.
    const int64_t t0 = os_get_time();
    // The first reading is the real time since 2000: after 2020, before 2200.
    EXPECT_GT(t0, 20LL * 365 * 86400 * kTicksPerSecond);
    EXPECT_LT(t0, 200LL * 365 * 86400 * kTicksPerSecond);
    g_source_ns += 1'000'000'000;
    EXPECT_EQ(os_get_time() - t0, kTicksPerSecond);
    EXPECT_EQ(os_get_tick(), os_get_time());

    vantor::clock::set_pause_bit(vantor::clock::kPauseWindow, true);
    const int64_t paused = os_get_time();
    g_source_ns += 3'000'000'000;
    // Three seconds passed at the source, but the paused clock stands still.
    EXPECT_EQ(os_get_time(), paused);
    vantor::clock::set_pause_bit(vantor::clock::kPauseWindow, false);
    vantor::clock::set_speed(2.0f);
    g_source_ns += 1'000'000'000;
    // The paused seconds are not made up afterwards; only the one second since the pause ended
    // counts, doubled by the speed.
    EXPECT_EQ(os_get_time() - paused, 2 * kTicksPerSecond);
    // Raw time ignores both pause and speed: the source stands at 5 + 1 + 3 + 1 = 10 s, or
    // 405,000,000 ticks.
    EXPECT_EQ(os_get_raw_time(), vantor::os::nanoseconds_to_ticks(g_source_ns.load()));
    // Removes the source again so that later tests in this process do not read the frozen counter.
    vantor::clock::set_time_source(nullptr);
}

} // namespace
