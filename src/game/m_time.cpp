/*
 * Reads and sets the current time and does calendar arithmetic on it. While the game clock follows
 * the console, a reading is the console time plus an offset kept in the save; otherwise it is the
 * game clock's own value. Setting the time changes that same offset or value, never the console
 * clock. Command-line overrides are worked in when the console clock is read, and their start is
 * remembered between readings. The add and subtract functions carry from seconds up to years but
 * leave the weekday alone, so it must be derived again with rtc_weekday.
 */
#include "game/m_time.h"

#include "console/os/time_base.h"
#include "game/m_clock.h"
#include "port/core/globals.h"

#include <cstring>

namespace {

// The row is the leap-year result, 0 or 1, and the column the month from 1 to 12; column 0 is a
// filler.
constexpr uint8_t kDaysPerMonth[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

bool reads_real_clock() {
    const GameClock& clock = game_clock();
    return clock.source == 1 && clock.stepping == 0;
}

// Ticks added to the console time to get the game's time. It is a reference, so rtc_set_now writes
// straight into the save.
int64_t& saved_offset() { return common_data.save.clock_offset; }

// Days since 1970-01-01 of a calendar date (year, month and day only).
int64_t day_number(const RtcDateTime* t) { return vantor::os::days_from_civil(t->year, t->month, t->day); }

// The month is checked before the day, whose limit depends on it. Weekday and time of day are not
// looked at.
bool valid_date(const RtcDateTime* t) {
    return t->year >= 1901 && t->year <= 2999 && t->month >= 1 && t->month <= 12 && t->day >= 1 &&
           t->day <= rtc_days_in_month(t->year, t->month);
}

struct BootReading {
    uint8_t minute, second, taken;
} boot_reading;

// Where the command line's clock overrides start the real-time clock: the console time of the
// first reading taken under them, and the overrides it was taken for (forgotten at a reading
// without overrides).
struct OverrideStart {
    int32_t fields[6];
    int64_t console;
    bool taken;
} override_start;

// Month and year use 0 for no override, but an hour, minute or second can really be 0, so there
// only a negative value means none. A day alone does not count, since apply_overrides uses it only
// with a month.
bool overrides_given() {
    return pc_override_month > 0 || pc_override_year > 0 || pc_override_hour >= 0 || pc_override_minute >= 0 ||
           pc_override_second >= 0;
}

// The overrides in place of the fields they give; a month or an hour starts the reading at its
// whole second.
void apply_overrides(OSCalendarTimeObject* cal) {
    if (pc_override_month > 0) {
        cal->mon = pc_override_month - 1;
        // Without a day override the day stays, so a missing value never becomes day -1.
        if (pc_override_day > 0) cal->mday = pc_override_day;
    }
    if (pc_override_year > 0) cal->year = pc_override_year;
    if (pc_override_hour >= 0) cal->hour = pc_override_hour;
    if (pc_override_minute >= 0) cal->min = pc_override_minute;
    if (pc_override_second >= 0) cal->sec = pc_override_second;
    if (pc_override_month > 0 || pc_override_hour >= 0) {
        cal->msec = 0;
        cal->usec = 0;
    }
}

// The clock's ticks under the overrides: they replace the fields of the reading at the start
// and the clock runs on from there with console time, so it never goes back. The saved offset
// still moves the fields the overrides leave to it.
int64_t overridden_ticks(int64_t console) {
    const int32_t fields[6] = {pc_override_hour,  pc_override_minute, pc_override_second,
                               pc_override_month, pc_override_day,    pc_override_year};
    // Unchanged overrides keep their stored start, otherwise each reading would pin the fields
    // again and time would stand still. With hour 8 given at 14:20:05, the first reading is
    // 08:20:05 and one ten minutes later is 08:30:05.
    if (!override_start.taken || std::memcmp(fields, override_start.fields, sizeof fields) != 0) {
        std::memcpy(override_start.fields, fields, sizeof fields);
        override_start.console = console;
        override_start.taken = true;
    }
    OSCalendarTimeObject cal{};
    os_ticks_to_calendar(override_start.console + saved_offset(), &cal);
    apply_overrides(&cal);
    return os_calendar_to_ticks(&cal) + (console - override_start.console);
}

} // namespace

void rtc_now(RtcDateTime* out) {
    if (reads_real_clock()) {
        rtc_read_clock(out);
    } else {
        *out = game_clock().now;
    }
}

void rtc_set_now(const RtcDateTime* in) {
    if (reads_real_clock()) {
        // A time one hour ahead of the console stores 3600 * 40,500,000 = 145,800,000,000 ticks.
        saved_offset() = rtc_to_ticks(in) - os_get_time();
    } else {
        game_clock().now = *in;
    }
}

void rtc_read_clock(RtcDateTime* out) {
    // Read once, so the first reading under new overrides has exactly zero elapsed time.
    const int64_t console = os_get_time();
    OSCalendarTimeObject cal{};
    if (overrides_given()) {
        os_ticks_to_calendar(overridden_ticks(console), &cal);
    } else {
        override_start.taken = false;
        os_ticks_to_calendar(console + saved_offset(), &cal);
    }
    out->sec = static_cast<uint8_t>(cal.sec);
    out->min = static_cast<uint8_t>(cal.min);
    out->hour = static_cast<uint8_t>(cal.hour);
    out->day = static_cast<uint8_t>(cal.mday);
    out->weekday = static_cast<uint8_t>(cal.wday);
    out->month = static_cast<uint8_t>(cal.mon + 1);
    out->year = static_cast<uint16_t>(cal.year);
}

int64_t rtc_to_ticks(const RtcDateTime* t) {
    OSCalendarTimeObject cal{};
    cal.sec = t->sec;
    cal.min = t->min;
    cal.hour = t->hour;
    cal.mday = t->day;
    cal.mon = t->month - 1;
    cal.year = t->year;
    return os_calendar_to_ticks(&cal);
}

int64_t rtc_os_time(void) { return os_get_time(); }

int32_t rtc_clock_stopped(void) {
    RtcDateTime t;
    rtc_read_clock(&t);
    return 0;
}

void rtc_note_boot_reading(void) {
    // Later calls stop here, so the first reading's minute and second are kept.
    if (boot_reading.taken) return;
    RtcDateTime t;
    rtc_read_clock(&t);
    boot_reading = {t.min, t.sec, 1};
}

// Gives -1 when a is later and 1 otherwise, equal times included; date_compare uses the opposite
// sign. Each field has its own bits in the key, the year highest, so one integer comparison orders
// them. The weekday is left out. An empty date, all 0xFF, ranks later than any real one.
int32_t rtc_compare(const RtcDateTime* a, const RtcDateTime* b) {
    const uint64_t ka = (uint64_t{a->year} << 40) | (uint64_t{a->month} << 32) | (uint64_t{a->day} << 24) |
                        (uint64_t{a->hour} << 16) | (uint64_t{a->min} << 8) | a->sec;
    const uint64_t kb = (uint64_t{b->year} << 40) | (uint64_t{b->month} << 32) | (uint64_t{b->day} << 24) |
                        (uint64_t{b->hour} << 16) | (uint64_t{b->min} << 8) | b->sec;
    return ka > kb ? -1 : 1;
}

// A time equal to now counts as past, because rtc_compare gives 1 for equal values.
int32_t rtc_is_past(const RtcDateTime* t) {
    RtcDateTime now;
    rtc_now(&now);
    return rtc_compare(t, &now) == 1;
}

// Fields outside the mask are ignored, so a mask of 0 gives 1. kRtcSameDay is day, month and year:
// 16 + 32 + 64 = 112.
int32_t rtc_equal_fields(const RtcDateTime* a, const RtcDateTime* b, uint32_t mask) {
    if ((mask & kRtcSecond) && a->sec != b->sec) return 0;
    if ((mask & kRtcMinute) && a->min != b->min) return 0;
    if ((mask & kRtcHour) && a->hour != b->hour) return 0;
    if ((mask & kRtcWeekday) && a->weekday != b->weekday) return 0;
    if ((mask & kRtcDay) && a->day != b->day) return 0;
    if ((mask & kRtcMonth) && a->month != b->month) return 0;
    if ((mask & kRtcYear) && a->year != b->year) return 0;
    return 1;
}

int32_t date_compare(uint16_t y1, uint8_t m1, uint8_t d1, uint16_t y2, uint8_t m2, uint8_t d2) {
    const uint32_t a = (uint32_t{y1} << 16) | (uint32_t{m1} << 8) | d1;
    const uint32_t b = (uint32_t{y2} << 16) | (uint32_t{m2} << 8) | d2;
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t rtc_is_leap_year(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t rtc_days_in_month(int32_t year, int32_t month) {
    if (month < 0 || month > 12) return 0;
    return kDaysPerMonth[rtc_is_leap_year(year)][month];
}

// Counts from 1 January 1901, a Tuesday, with Sunday as 0: 6 January 1901 is 5 days on, and (5 +
// 2) % 7 = 0. A date that rtc_days_between rejects counts as 0 days and gives 2.
int32_t rtc_weekday(int32_t year, int32_t month, int32_t day) {
    const RtcDateTime origin{0, 0, 0, 1, 2, 1, 1901};
    const RtcDateTime date{
        0, 0, 0, static_cast<uint8_t>(day), 0, static_cast<uint8_t>(month), static_cast<uint16_t>(year)};
    return (rtc_days_between(&origin, &date) + 2) % 7;
}

int32_t rtc_nth_weekday(int32_t year, int32_t month, int32_t n, int32_t weekday) {
    const int32_t length = rtc_days_in_month(year, month);
    // Adding 7 keeps the remainder from going negative. In a month that starts on Wednesday (3),
    // the first Monday (1) is (1 - 3 + 7) % 7 + 1 = 6. The loop stops at the month's end, so too
    // large an n gives the last such weekday.
    int32_t day = (weekday - rtc_weekday(year, month, 1) + 7) % 7 + 1;
    for (int32_t i = 1; i < n && day + 7 <= length; i++) day += 7;
    return day;
}

// Counts calendar days, not 24-hour spans: 23:59 to 00:01 is 1. An invalid date and a "to" that is
// not later both give 0, so the caller cannot tell them apart.
int32_t rtc_days_between(const RtcDateTime* from, const RtcDateTime* to) {
    if (!valid_date(from) || !valid_date(to)) return 0;
    const int64_t diff = day_number(to) - day_number(from);
    return diff > 0 ? static_cast<int32_t>(diff) : 0;
}

int32_t date_days_diff(const PackedDate* p, const PackedDate* q) {
    RtcDateTime a, b;
    date_from_ymd(&a, p);
    date_from_ymd(&b, q);
    // rtc_days_between is never negative, so the order is found first and the sign added: p on 10
    // March and q on 7 March give -3.
    const int32_t order = date_compare(p->year, p->month, p->day, q->year, q->month, q->day);
    if (order == 0) return 0;
    return order < 0 ? rtc_days_between(&a, &b) : -rtc_days_between(&b, &a);
}

// Signed, a minus b, with part minutes dropped toward zero: 90 seconds give 1.
int32_t rtc_minutes_between(const RtcDateTime* a, const RtcDateTime* b) {
    return static_cast<int32_t>((rtc_to_ticks(a) - rtc_to_ticks(b)) / kRtcTicksPerMinute);
}

void rtc_copy(RtcDateTime* out, const RtcDateTime* in) { std::memcpy(out, in, sizeof(RtcDateTime)); }

void date_from_datetime(PackedDate* out, const RtcDateTime* in) {
    out->year = in->year;
    out->month = in->month;
    out->day = in->day;
}

void date_from_ymd(RtcDateTime* out, const PackedDate* in) {
    out->sec = 0;
    out->min = 0;
    out->hour = 0;
    out->day = in->day;
    out->month = in->month;
    out->year = in->year;
    out->weekday = static_cast<uint8_t>(rtc_weekday(in->year, in->month, in->day));
}

int32_t rtc_is_valid(const RtcDateTime* t) { return valid_date(t) && t->hour <= 23 && t->min <= 59 && t->sec <= 59; }

// Not the opposite of rtc_is_valid: years start at 2001, the weekday is checked, and the day may
// be up to 31 in any month.
int32_t rtc_is_invalid(const RtcDateTime* t) {
    return t->sec >= 60 || t->min >= 60 || t->hour >= 24 || t->day == 0 || t->day > 31 || t->weekday >= 7 ||
           t->month == 0 || t->month > 12 || t->year < 2001 || t->year > 2999;
}

// 50 seconds plus 75 is 125, which carries 2 minutes and leaves 5. Minutes and hours work the same
// way.
void rtc_add_seconds(RtcDateTime* t, int32_t n) {
    const int32_t sum = t->sec + n;
    if (sum >= 60) rtc_add_minutes(t, sum / 60);
    t->sec = static_cast<uint8_t>(sum % 60);
}

void rtc_add_minutes(RtcDateTime* t, int32_t n) {
    const int32_t sum = t->min + n;
    if (sum >= 60) rtc_add_hours(t, sum / 60);
    t->min = static_cast<uint8_t>(sum % 60);
}

void rtc_add_hours(RtcDateTime* t, int32_t n) {
    const int32_t sum = t->hour + n;
    if (sum >= 24) rtc_add_days(t, sum / 24);
    t->hour = static_cast<uint8_t>(sum % 24);
}

void rtc_add_days(RtcDateTime* t, int32_t n) {
    // The length is that of the month being left, so it is read before rtc_add_months moves on: 30
    // January plus 3 is 33, less 31 is 2 February. One call carries at most one month.
    const int32_t length = rtc_days_in_month(t->year, t->month);
    int32_t sum = t->day + n;
    if (sum > length) {
        rtc_add_months(t, 1);
        sum -= length;
    }
    t->day = static_cast<uint8_t>(sum);
}

void rtc_add_months(RtcDateTime* t, int32_t n) {
    const int32_t sum = t->month + n;
    if (sum > 12) {
        // Taking 1 off first keeps December in its own year: 24 gives 1 year and month 12, and 25
        // gives 2 years and month 1.
        rtc_add_years(t, (sum - 1) / 12);
        t->month = static_cast<uint8_t>((sum - 1) % 12 + 1);
    } else {
        t->month = static_cast<uint8_t>(sum);
    }
}

void rtc_add_years(RtcDateTime* t, int32_t n) { t->year = static_cast<uint16_t>(t->year + n); }

// The fields of d are amounts, not a date, so a month of 1 adds a whole month.
void rtc_add(RtcDateTime* t, const RtcDateTime* d) {
    rtc_add_seconds(t, d->sec);
    rtc_add_minutes(t, d->min);
    rtc_add_hours(t, d->hour);
    rtc_add_days(t, d->day);
    rtc_add_months(t, d->month);
    rtc_add_years(t, d->year);
}

namespace {

// The field minus n with a borrow of whole units from the next larger field.
template <typename Borrow>
uint8_t sub_with_borrow(int32_t field, int32_t n, int32_t base, Borrow borrow) {
    // The borrow is rounded up: 10 seconds minus 75 is -65, which borrows 2 minutes and leaves 60
    // - 5 = 55. An exact -60 borrows 1 and must leave 0, not 60.
    const int32_t r = field - n;
    if (r >= 0) return static_cast<uint8_t>(r);
    const int32_t magnitude = -r;
    borrow((magnitude + base - 1) / base);
    const int32_t rest = magnitude % base;
    return static_cast<uint8_t>(rest == 0 ? 0 : base - rest);
}

} // namespace

void rtc_sub_seconds(RtcDateTime* t, int32_t n) {
    t->sec = sub_with_borrow(t->sec, n, 60, [t](int32_t k) { rtc_sub_minutes(t, k); });
}

void rtc_sub_minutes(RtcDateTime* t, int32_t n) {
    t->min = sub_with_borrow(t->min, n, 60, [t](int32_t k) { rtc_sub_hours(t, k); });
}

void rtc_sub_hours(RtcDateTime* t, int32_t n) {
    t->hour = sub_with_borrow(t->hour, n, 24, [t](int32_t k) { rtc_sub_days(t, k); });
}

void rtc_sub_days(RtcDateTime* t, int32_t n) {
    const int32_t r = t->day - n;
    if (r > 0) {
        t->day = static_cast<uint8_t>(r);
        return;
    }
    // Worked out before rtc_sub_months changes the month. A result of 0 becomes the last day of
    // the previous month, so 1 May minus 1 is 0 + 30 = 30 April.
    const int32_t previous = t->month == 1 ? 12 : t->month - 1;
    const int32_t length = rtc_days_in_month(t->year, previous);
    rtc_sub_months(t, 1);
    t->day = static_cast<uint8_t>(r + length);
}

void rtc_sub_months(RtcDateTime* t, int32_t n) {
    const int32_t r = t->month - n;
    if (r > 0) {
        t->month = static_cast<uint8_t>(r);
    } else if (r == 0) {
        t->year = static_cast<uint16_t>(t->year - 1);
        t->month = 12;
    } else {
        // March minus 5 has 2 left over: the year drops by 2 / 12 + 1 = 1 and the month is 12 - 2
        // = 10.
        const int32_t over = n - t->month;
        t->year = static_cast<uint16_t>(t->year - (over / 12 + 1));
        t->month = static_cast<uint8_t>(12 - over % 12);
    }
}

void rtc_sub_years(RtcDateTime* t, int32_t n) { t->year = static_cast<uint16_t>(t->year - n); }
