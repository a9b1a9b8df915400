// The schedule table, the date rules and the daily build of the active events.
#include "game/module_entry_points.h"
#include "game/m_calendar.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_event_local.h"
#include "game/m_lighthouse.h"
#include "game/m_lunar.h"
#include "game/m_time.h"
#include "game/play.h"

// Decides which town events are on today and in which hours. event_build_today walks the table in
// order, turns the coded begin and end of a row into packed dates, drops rows whose own condition
// fails, and passes those covering today to activate, which fills the entries and map of
// event_state. Entries that gained no 0x80 flag are then released, bar a few kept on purpose. Row
// order matters: some rows read what earlier ones left, such as the equinox day. The weekday table
// must be filled before a weekday-coded date is decoded.
const EventScheduleRow event_schedule[kScheduleRows] = {
    {{0x13, 0x00, 0x44}, {0x14, 0x00, 0x27}, 73},  {{0x14, 0x00, 0x00}, {0x14, 0x00, 0x17}, 78},
    {{0x14, 0x00, 0x46}, {0x15, 0x00, 0x05}, 76},  {{0x13, 0x00, 0x40}, {0x14, 0x00, 0x11}, 72},
    {{0x14, 0x00, 0x52}, {0x15, 0x00, 0x11}, 75},  {{0x14, 0x00, 0x46}, {0x15, 0x00, 0x05}, 74},
    {{0x14, 0x00, 0x46}, {0x15, 0x00, 0x05}, 79},  {{0x14, 0x00, 0x55}, {0x15, 0x00, 0x14}, 77},
    {{0x20, 0xB8, 0x06}, {0x20, 0xB8, 0x0B}, 69},  {{0x20, 0xBE, 0x14}, {0x20, 0xBE, 0x17}, 71},
    {{0x16, 0x00, 0x06}, {0x16, 0x00, 0x16}, 68},  {{0x20, 0x20, 0x00}, {0x20, 0x20, 0x17}, 70},
    {{0x12, 0x00, 0x00}, {0x12, 0x00, 0x17}, 67},  {{0x0C, 0x19, 0x00}, {0x02, 0x11, 0x17}, 62},
    {{0x04, 0x03, 0x00}, {0x04, 0x08, 0x17}, 65},  {{0x01, 0x01, 0x00}, {0x0C, 0x1F, 0x03}, 114},
    {{0x20, 0xB9, 0x06}, {0x20, 0xB9, 0x17}, 115}, {{0x20, 0xBA, 0x06}, {0x20, 0xBA, 0x17}, 115},
    {{0x20, 0xBB, 0x06}, {0x20, 0xBB, 0x17}, 115}, {{0x20, 0xBC, 0x06}, {0x20, 0xBC, 0x17}, 115},
    {{0x20, 0xBD, 0x06}, {0x20, 0xBD, 0x17}, 115}, {{0x20, 0xBE, 0x06}, {0x20, 0xBE, 0x12}, 115},
    {{0x20, 0xB8, 0x0D}, {0x20, 0xB8, 0x17}, 115}, {{0x01, 0x01, 0x00}, {0x0C, 0x1F, 0x17}, 112},
    {{0x01, 0x01, 0x06}, {0x01, 0x01, 0x0A}, 1},   {{0x01, 0x01, 0x06}, {0x01, 0x01, 0x0A}, 80},
    {{0x0C, 0x19, 0x40}, {0x0C, 0x1F, 0x17}, 0},   {{0x01, 0x02, 0x8A}, {0x02, 0x17, 0x15}, 3},
    {{0x01, 0x02, 0x40}, {0x02, 0x17, 0x14}, 2},   {{0x02, 0x02, 0x07}, {0x02, 0x02, 0x08}, 7},
    {{0x02, 0x02, 0x09}, {0x02, 0x02, 0x10}, 81},  {{0x01, 0x19, 0x40}, {0x02, 0x01, 0x17}, 6},
    {{0x02, 0x0E, 0x00}, {0x02, 0x0E, 0x17}, 9},   {{0x02, 0x01, 0x40}, {0x02, 0x0D, 0x17}, 8},
    {{0x03, 0x13, 0x09}, {0x03, 0x15, 0x10}, 11},  {{0x03, 0x13, 0x09}, {0x03, 0x15, 0x10}, 82},
    {{0x03, 0x13, 0x09}, {0x03, 0x15, 0x0A}, 13},  {{0x03, 0x13, 0x0B}, {0x03, 0x15, 0x0C}, 15},
    {{0x03, 0x13, 0x0D}, {0x03, 0x15, 0x0E}, 12},  {{0x03, 0x13, 0x0F}, {0x03, 0x15, 0x10}, 14},
    {{0x03, 0x13, 0x0B}, {0x03, 0x15, 0x10}, 16},  {{0x03, 0x13, 0x00}, {0x03, 0x15, 0x17}, 111},
    {{0x03, 0x09, 0x40}, {0x03, 0x14, 0x17}, 10},  {{0x04, 0x01, 0x00}, {0x04, 0x01, 0x17}, 17},
    {{0x04, 0x01, 0x0A}, {0x04, 0x01, 0x11}, 83},  {{0x04, 0x05, 0x0A}, {0x04, 0x07, 0x15}, 20},
    {{0x04, 0x05, 0x0A}, {0x04, 0x07, 0x15}, 84},  {{0x03, 0x0F, 0x40}, {0x03, 0x1F, 0x17}, 18},
    {{0x04, 0x01, 0x40}, {0x04, 0x04, 0x17}, 19},  {{0x04, 0x16, 0x0A}, {0x04, 0x16, 0x11}, 21},
    {{0x04, 0x16, 0x0A}, {0x04, 0x16, 0x11}, 85},  {{0x05, 0x01, 0x00}, {0x05, 0x01, 0x17}, 22},
    {{0x05, 0x01, 0x0A}, {0x05, 0x01, 0x11}, 86},  {{0x05, 0x90, 0x00}, {0x05, 0x90, 0x17}, 23},
    {{0x05, 0x90, 0x0A}, {0x05, 0x90, 0x11}, 87},  {{0x06, 0xBE, 0x49}, {0x06, 0xB8, 0x0E}, 24},
    {{0x06, 0x95, 0x0A}, {0x06, 0x95, 0x11}, 25},  {{0x06, 0x95, 0x0A}, {0x06, 0x95, 0x11}, 88},
    {{0x06, 0x98, 0x00}, {0x06, 0x98, 0x17}, 26},  {{0x06, 0x98, 0x0A}, {0x06, 0x98, 0x11}, 89},
    {{0x06, 0xB8, 0x06}, {0x06, 0xB8, 0x11}, 29},  {{0x06, 0xB8, 0x06}, {0x06, 0xB8, 0x11}, 90},
    {{0x05, 0x0F, 0x40}, {0x05, 0x1F, 0x17}, 27},  {{0x06, 0x01, 0x40}, {0x06, 0xB0, 0x00}, 28},
    {{0x07, 0x04, 0x13}, {0x07, 0x04, 0x14}, 32},  {{0x07, 0x04, 0x13}, {0x07, 0x04, 0x14}, 92},
    {{0x07, 0x04, 0x00}, {0x07, 0x04, 0x17}, 109}, {{0x06, 0x19, 0x40}, {0x07, 0x03, 0x17}, 31},
    {{0x07, 0x40, 0x0A}, {0x07, 0x40, 0x11}, 30},  {{0x07, 0x40, 0x0A}, {0x07, 0x40, 0x11}, 91},
    {{0x07, 0x19, 0x86}, {0x08, 0x1F, 0x86}, 35},  {{0x07, 0x0E, 0x40}, {0x07, 0x18, 0x17}, 33},
    {{0x07, 0x1A, 0x40}, {0x08, 0x1E, 0x17}, 34},  {{0x08, 0x0C, 0x12}, {0x08, 0x0C, 0x14}, 37},
    {{0x08, 0x0C, 0x12}, {0x08, 0x0C, 0x14}, 93},  {{0x08, 0x05, 0x40}, {0x08, 0x0B, 0x17}, 36},
    {{0x08, 0x0C, 0x00}, {0x08, 0x0C, 0x17}, 109}, {{0x08, 0x15, 0x0A}, {0x08, 0x15, 0x11}, 38},
    {{0x08, 0x15, 0x0A}, {0x08, 0x15, 0x11}, 94},  {{0x09, 0x89, 0x0A}, {0x09, 0x89, 0x11}, 39},
    {{0x09, 0x89, 0x0A}, {0x09, 0x89, 0x11}, 95},  {{0x09, 0x15, 0x09}, {0x09, 0x17, 0x10}, 41},
    {{0x09, 0x15, 0x09}, {0x09, 0x17, 0x10}, 96},  {{0x09, 0x15, 0x09}, {0x09, 0x17, 0x0A}, 13},
    {{0x09, 0x15, 0x0B}, {0x09, 0x17, 0x0C}, 15},  {{0x09, 0x15, 0x0D}, {0x09, 0x17, 0x0E}, 12},
    {{0x09, 0x15, 0x0F}, {0x09, 0x17, 0x10}, 14},  {{0x09, 0x15, 0x0B}, {0x09, 0x17, 0x10}, 16},
    {{0x09, 0x15, 0x00}, {0x09, 0x17, 0x17}, 111}, {{0x09, 0x0B, 0x40}, {0x09, 0x16, 0x17}, 40},
    {{0x48, 0x0F, 0x12}, {0x48, 0x0F, 0x14}, 43},  {{0x48, 0x0F, 0x12}, {0x48, 0x0F, 0x14}, 97},
    {{0x48, 0x0F, 0x00}, {0x48, 0x0F, 0x17}, 109}, {{0x48, 0x08, 0x40}, {0x48, 0x0E, 0x17}, 42},
    {{0x0A, 0x91, 0x0A}, {0x0A, 0x91, 0x11}, 44},  {{0x0A, 0x91, 0x0A}, {0x0A, 0x91, 0x11}, 98},
    {{0x0A, 0x0F, 0x00}, {0x0A, 0x19, 0x17}, 47},  {{0x0A, 0x0A, 0x40}, {0x0A, 0x0E, 0x17}, 45},
    {{0x0A, 0x0F, 0x40}, {0x0A, 0x19, 0x17}, 46},  {{0x0A, 0x1F, 0x52}, {0x0B, 0x01, 0x00}, 49},
    {{0x0A, 0x1F, 0x52}, {0x0B, 0x01, 0x00}, 99},  {{0x0A, 0x1F, 0x40}, {0x0B, 0x01, 0x00}, 109},
    {{0x0A, 0x01, 0x40}, {0x0A, 0x1E, 0x17}, 48},  {{0x0B, 0xC9, 0x0A}, {0x0B, 0xC9, 0x11}, 50},
    {{0x0B, 0xC9, 0x0A}, {0x0B, 0xC9, 0x11}, 100}, {{0x0B, 0x0B, 0x0A}, {0x0B, 0x0B, 0x11}, 51},
    {{0x0B, 0x0B, 0x0A}, {0x0B, 0x0B, 0x11}, 101}, {{0x0B, 0xB8, 0x06}, {0x0B, 0xB8, 0x11}, 54},
    {{0x0B, 0xB8, 0x06}, {0x0B, 0xB8, 0x11}, 102}, {{0x0A, 0x0F, 0x40}, {0x0A, 0x1F, 0x17}, 52},
    {{0x0B, 0x01, 0x40}, {0x0B, 0xB0, 0x00}, 53},  {{0x0B, 0xA4, 0x0F}, {0x0B, 0xA4, 0x14}, 56},
    {{0x0B, 0xA4, 0x0F}, {0x0B, 0xA4, 0x14}, 103}, {{0x0B, 0xA4, 0x0F}, {0x0B, 0xA4, 0x14}, 108},
    {{0x0B, 0x0B, 0x40}, {0x0B, 0xC8, 0x17}, 55},  {{0x0B, 0xA4, 0x00}, {0x0B, 0xA4, 0x17}, 109},
    {{0x0B, 0xE4, 0x00}, {0x0B, 0xE4, 0x17}, 57},  {{0x0B, 0xE4, 0x0A}, {0x0B, 0xE4, 0x11}, 104},
    {{0x0C, 0x01, 0x0A}, {0x0C, 0x01, 0x11}, 58},  {{0x0C, 0x01, 0x0A}, {0x0C, 0x01, 0x11}, 105},
    {{0x0C, 0x17, 0x0A}, {0x0C, 0x17, 0x11}, 59},  {{0x0C, 0x17, 0x0A}, {0x0C, 0x17, 0x11}, 106},
    {{0x0C, 0x18, 0x54}, {0x0C, 0x19, 0x00}, 61},  {{0x0C, 0x18, 0x00}, {0x0C, 0x18, 0x17}, 66},
    {{0x0C, 0x18, 0x00}, {0x0C, 0x18, 0x17}, 110}, {{0x0C, 0x0A, 0x40}, {0x0C, 0x17, 0x17}, 60},
    {{0x0C, 0x1F, 0x57}, {0x01, 0x01, 0x00}, 64},  {{0x0C, 0x1F, 0x57}, {0x01, 0x01, 0x00}, 107},
    {{0x0C, 0x19, 0x40}, {0x0C, 0x1E, 0x17}, 63},  {{0x0C, 0x1F, 0x00}, {0x0C, 0x1F, 0x17}, 109},
    {{0x01, 0x0F, 0x0A}, {0x01, 0x18, 0x11}, 4},   {{0x02, 0x0C, 0x0A}, {0x02, 0x15, 0x11}, 5},
    {{0x01, 0x01, 0x07}, {0x0C, 0x1F, 0x17}, 113}, {{0x05, 0x01, 0x00}, {0x05, 0x05, 0x17}, 117},
};

// These are the types 74-79 that event_build_today compares directly with save.visitor. Types 72
// and 73 are absent because they depend on visitors 75 and 78.
const uint8_t event_visitor_rotation[6] = {78, 76, 75, 74, 79, 77};
// EventState.prep_on keeps indices of the preparation types rather than type numbers, so moving an
// element changes what an index means. Type 118 stands here twice and has no row in
// event_schedule.
const uint8_t event_preparation_types[25] = {0,  2,   8,  6,  18, 19, 10, 55, 118, 27, 28, 33, 34,
                                             31, 118, 36, 42, 40, 45, 46, 48, 52,  53, 60, 63};
const uint16_t event_structure_items[22] = {0x5826, 0x5827, 0x5828, 0x5829, 0x582A, 0x582C, 0x582D, 0x582E,
                                            0x582F, 0x5830, 0x5831, 0x5832, 0x5833, 0x5834, 0x5835, 0x5836,
                                            0x5837, 0x5838, 0x5839, 0x5845, 0x5849, 0x582B};

namespace {

constexpr uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int32_t month_of(uint16_t date) { return date >> 8; }
int32_t day_of(uint16_t date) { return date & 0xFF; }

// The % operator keeps the sign of its left side, so -3 % 7 is -3; adding 7 and reducing again
// gives 4. The weekday sums below often go negative and depend on this.
int32_t modulo7(int32_t v) { return ((v % 7) + 7) % 7; }

} // namespace

// With the month in the high byte, packed dates compare as plain integers in calendar order within
// one year.
uint16_t event_today(void) {
    const RtcDateTime& now = game_clock().now;
    return event_make_date(now.month, now.day);
}
int32_t event_year(void) { return game_clock().now.year; }

// An invalid month counts as 31 days, which keeps the table index in range. February follows the
// clock's year, since a packed date carries no year.
int32_t event_days_in_month(int32_t month) {
    if (month < 1 || month > 12) return 31;
    if (month == 2 && rtc_is_leap_year(event_year())) return 29;
    return kMonthDays[month - 1];
}

// Crosses at most one month boundary, so n must stay small. The day is held in 8 bits: 3 May less
// 7 gives 252, which the test above 127 takes as negative; adding April's 30 makes 282, which
// truncates to 26, hence 26 April. December and January wrap into each other with no year kept.
uint16_t event_date_add(uint16_t date, int32_t n) {
    int32_t month = month_of(date);
    uint8_t day = static_cast<uint8_t>(day_of(date) + n);
    if (n >= 0) {
        if (day > event_days_in_month(month)) {
            day = static_cast<uint8_t>(day - event_days_in_month(month));
            month = month == 12 ? 1 : month + 1;
        }
    } else if (day == 0 || day > 127) {
        month = month == 1 ? 12 : month - 1;
        day = static_cast<uint8_t>(day + event_days_in_month(month));
    }
    return event_make_date(month, day);
}

// Both ends are inclusive. An end before the begin means the range passes over New Year: with
// 0x0C19 to 0x0211, 5 January (0x0105) is inside because it is not after the end.
int32_t event_date_within(uint16_t d, uint16_t b, uint16_t e) {
    if (e >= b) return b <= d && d <= e;
    return d >= b || d <= e;
}

// Works out day 1 of the current month from today, then steps outward to both ends of the year by
// month lengths. If the 15th is weekday 3, day 1 is modulo7(3 - 14) = 3. Element 0 stays unused,
// and an invalid clock month is treated as January so that the indices hold.
void event_month_weekdays(void) {
    const RtcDateTime& now = game_clock().now;
    uint8_t* table = event_state.month_weekday;
    const int32_t month = now.month >= 1 && now.month <= 12 ? now.month : 1;
    table[month] = static_cast<uint8_t>(modulo7(now.weekday - (now.day - 1)));
    for (int32_t m = month + 1; m <= 12; m++)
        table[m] = static_cast<uint8_t>(modulo7(table[m - 1] + event_days_in_month(m - 1)));
    for (int32_t m = month - 1; m >= 1; m--)
        table[m] = static_cast<uint8_t>(modulo7(table[m + 1] - event_days_in_month(m)));
}

namespace {

// If day 1 is weekday 3, the first weekday 0 is 1 + modulo7(0 - 3) = day 5.
int32_t first_weekday(int32_t month, int32_t weekday) {
    return 1 + modulo7(weekday - event_state.month_weekday[month]);
}
// Steps back from the weekday of the month's last day. In a 30-day month starting on weekday 3,
// day 30 is weekday 4, so the last weekday 0 is day 26.
int32_t last_weekday(int32_t month, int32_t weekday) {
    const int32_t length = event_days_in_month(month);
    const int32_t last = modulo7(event_state.month_weekday[month] + length - 1);
    return length - modulo7(last - weekday);
}

} // namespace

// Weeks 1-5 count occurrences from the start of the month, 6 means the last one, and 7 means the
// one in the current week. An invalid month or a week below 1 gives 0. Reads
// event_state.month_weekday, so event_month_weekdays must have run for the present date.
int32_t event_weekday_rule_day(int32_t month, int32_t week, int32_t weekday) {
    if (month < 1 || month > 12) return 0;
    weekday = modulo7(weekday);
    if (week <= 0) return 0;
    if (week <= 5) return first_weekday(month, weekday) + 7 * (week - 1);
    if (week == 6) return last_weekday(month, weekday);
    const RtcDateTime& now = game_clock().now;
    // The current week has no meaning in another month, so a later month gives its first such
    // weekday and an earlier one its last, the nearest to today in either direction.
    if (month > now.month) return first_weekday(month, weekday);
    if (month < now.month) return last_weekday(month, weekday);
    // The week runs from weekday 0 to 6: on the 10th, a weekday 3, weekday 6 is 10 - 3 + 6 = 13. A
    // result outside the month is pulled back to the last or first such weekday inside it, so the
    // date never leaves the given month.
    const int32_t day = now.day - now.weekday + weekday;
    if (day > event_days_in_month(month)) return last_weekday(month, weekday);
    if (day < 1) return first_weekday(month, weekday);
    return day;
}

// Refills the weekday table first, so its caller need not have run the daily build. The build
// fills the table once and uses the plain form through event_decode_spec.
int32_t event_weekday_rule_day_real(int32_t month, int32_t week, int32_t weekday) {
    event_month_weekdays();
    return event_weekday_rule_day(month, week, weekday);
}

// Returns a day of the month, not a count of days. Unlike the week 7 rule it does cross the
// month's edge: on day 30 of a 30-day month, a weekday 3, weekday 6 comes out as 33 - 30 = 3.
int32_t event_days_to_weekday(int32_t weekday) {
    const RtcDateTime& now = game_clock().now;
    int32_t day = now.day - now.weekday + weekday;
    if (day > event_days_in_month(now.month)) day -= event_days_in_month(now.month);
    if (day < 1) day += event_days_in_month(now.month == 1 ? 12 : now.month - 1);
    return day;
}

// The order of the bit tests is part of the format: a date from the moon or the saved table
// ignores the day byte, and the weekday form must be tested before bits 5 and 6, which mean
// something else inside it. A result of 0 means that no harvest moon date was found.
uint16_t event_decode_spec(const uint8_t* spec) {
    const uint8_t mb = spec[0];
    const uint8_t db = spec[1];
    if (mb & 0x40) {
        PackedDate date{};
        if (!lunar_harvest_moon_date(&date, event_year())) return 0;
        return event_make_date(date.month, date.day);
    }
    // The low four bits index the saved dates, so 0x12 reads dates[2], which event_build_today
    // fills from the player record before it walks the rows.
    if (mb & 0x10) return event_save_area().dates[mb & 0x0F];
    const int32_t month = (mb & 0x20) ? game_clock().now.month : (mb & 0x0F);
    // Bits 3-5 hold the week and bits 0-2 the weekday, while bit 6 adds a day. For 0xE4 this is
    // week 4, weekday 4, one day later; 0xB8 is week 7, weekday 0, so weekday 0 of the current
    // week.
    if (db & 0x80) {
        const uint16_t date = event_make_date(month, event_weekday_rule_day(month, (db >> 3) & 7, db & 7));
        return (db & 0x40) ? event_date_add(date, 1) : date;
    }
    // Bit 5 alone takes the month's length as the day, so the row for type 70, coded 0x20, 0x20,
    // falls on the last day of the current month.
    if (db & 0x20) return event_make_date(month, event_days_in_month(month));
    // The rows using this form have a day byte of 0x40, which leaves zero once bit 6 is masked
    // off, so the town's July day comes through unchanged.
    if (db & 0x40) return event_make_date(month, (db & 0xBF) | calendar_town_july_day());
    return event_make_date(month, db);
}

namespace {

// The hour byte with bit 5's date-table replacement applied.
uint8_t hour_byte(uint8_t hb) {
    // The top two bits stay the row's own, because activate reads its mode from them; only the
    // hour comes from the table. For example, 0x27 takes its hour from dates[7].
    if (hb & 0x20) hb = static_cast<uint8_t>((hb & 0xC0) | (event_save_area().dates[hb & 7] & 0x3F));
    return hb;
}

// Returns the type's present entry with its hours and flags untouched, or claims the first free
// slot and updates map and count with it. A map value of 255 means no entry. The result is null
// for a type out of range or a full list, and activate then leaves the event off.
active_event* take_entry(int32_t type) {
    if (type < 0 || type >= kEventTypes) return nullptr;
    if (event_state.map[type] != 255) return &event_state.entries[event_state.map[type]];
    for (int i = 0; i < kActiveEvents; i++)
        if (event_state.entries[i].type == -1) {
            active_event& e = event_state.entries[i];
            e = active_event{type, 0, 0, 0, 0};
            event_state.map[type] = static_cast<uint8_t>(i);
            event_state.count++;
            return &e;
        }
    return nullptr;
}

// Adds one activation to the type's entry. Hours are merged with those already there, so several
// rows or a scene rule can share a type, while the dates are those of the latest call. The caller
// must have checked that today lies in the range.
void activate(uint16_t today, int32_t type, uint16_t begin, uint16_t end, uint8_t bh, uint8_t eh) {
    active_event* e = take_entry(type);
    if (e == nullptr) return;
    // Bit 7 makes each day of a long range its own event: type 3, coded 0x8A to 0x15, gets today
    // as both dates and hours 10-21. Bit 7 is then removed from both hour bytes.
    if (bh & 0x80) {
        begin = end = today;
        bh &= 0x7F;
        eh &= 0x7F;
    }
    int32_t from = bh & 0x1F;
    int32_t to = eh & 0x1F;
    // Bit 6 makes the range one continuous stretch, where the hours limit just the first and last
    // day. Type 49 runs from 31 October, hour 18, to 1 November, hour 0: hours 18-23 are set on
    // the 31st and hour 0 alone on the 1st. Without bits 6 and 7, the same hours apply on all days
    // of the range.
    if (bh & 0x40) {
        from = today == begin ? from : 0;
        to = today == end ? to : 23;
    }
    e->begin_date = begin;
    e->end_date = end;
    for (int32_t h = from; h <= to && h < 24; h++) e->hour_word |= 1u << h;
    e->type = type;
    // Marks the entry as wanted by this build; the sweep at the end of event_build_today keeps
    // entries by this bit.
    e->flags |= 0x80;
}

// Narrows the row's three-day range to the equinox itself and leaves the day in remembered, which
// the later rows for types 12-16 and 111 use. On other days remembered stays as it was, and a day
// of 0 never matches.
bool equinox_rule(int32_t type, int32_t month, int32_t& remembered, uint16_t today, uint16_t& begin, uint16_t& end) {
    const RtcDateTime& now = game_clock().now;
    const int32_t day = month == 3 ? lunar_spring_equinox_day(event_year()) : lunar_autumn_equinox_day(event_year());
    (void)type;
    if (now.month != month || now.day != day || day == 0) return false;
    remembered = day;
    begin = end = today;
    return true;
}

// The scene rules: the type that a scene's entry activates (-1 none).
int32_t scene_event_type(int32_t scene) {
    switch (scene) {
    case 12: return 75;
    case 18: return 77;
    case 31: return 3;
    case 51: return 24;
    case 9:
    case 23:
    case 24:
    case 25:
    // These five scenes bring in type 78 only while event flag 0 is set; otherwise they activate
    // nothing.
    case 29: return event_flag_test_real(0) ? 78 : -1;
    default: return -1;
    }
}

// Types whose last hour is matched against today's date when event_build_today looks for a chosen
// event. Types 49, 61 and 64 run past midnight and are matched there against their end date
// instead.
bool chosen_by_value(int32_t type) {
    switch (type) {
    case 1:
    case 7:
    case 12:
    case 13:
    case 14:
    case 15:
    case 20:
    case 29:
    case 32:
    case 35:
    case 43:
    case 54:
    case 56: return true;
    default: return false;
    }
}

} // namespace

// Applies a single row without the date test or the per-type conditions of event_build_today, so
// the caller must know that the row is due. Weekday-coded rows also need the weekday table filled
// beforehand.
void event_activate(uint16_t today, const EventScheduleRow* row) {
    activate(today, row->type, event_decode_spec(row->begin), event_decode_spec(row->end), hour_byte(row->begin[2]),
             hour_byte(row->end[2]));
}

void event_build_today(void) {
    // Leaves the active events exactly as they are while the player's flag is set; not even the
    // saved date changes.
    if (event_player_flag_a_real()) return;
    EventSaveArea& save = event_save_area();
    const RtcDateTime& now = game_clock().now;
    const uint16_t today = event_today();
    // The visitors' bytes belong to the day they were set on (this week's gift visitor is not
    // sent away by last week's present).
    if (save.dates[0] != today) event_visitor_bytes_clear();
    // Must follow the comparison above, which would otherwise never see a change of day.
    save.dates[0] = today;
    // Row 67 reads this word through its month byte 0x12. With no player record the earlier value
    // stays.
    if (const uint8_t* player = common_data.rt.player_record)
        save.dates[2] = event_make_date(player[0x10A6], player[0x10A7]);
    save.last_89_101 = 255;
    event_month_weekdays();

    // Set once type 89 or 101 is found to be on today, and required by types 90 and 102. This
    // works because the table puts 89 before 90 and 101 before 102.
    bool had_89_101 = false;
    int32_t spring = 0, autumn = 0;
    for (const EventScheduleRow& row : event_schedule) {
        const int32_t type = row.type;
        uint16_t begin = 0, end = 0;
        bool decoded = false;
        // A continue here drops the row for today, while a break goes on to the date test. Cases
        // that compute begin and end themselves set decoded, so that the row's coded dates do not
        // overwrite them.
        switch (type) {
        case 4:
        case 5:
            if (!lighthouse_week_may_start()) continue;
            break;
        case 90:
        case 102:
            if (!had_89_101) continue;
            break;
        case 10:
        case 40: {
            const int32_t month = type == 10 ? 3 : 9;
            const int32_t day =
                type == 10 ? lunar_spring_equinox_day(event_year()) : lunar_autumn_equinox_day(event_year());
            // An equinox on the 20th gives the 10th to the 19th, ending the day before the event;
            // the row's fixed dates are ignored.
            begin = event_make_date(month, day - 10);
            end = event_make_date(month, day - 1);
            decoded = true;
            break;
        }
        case 11:
        case 82:
            if (!equinox_rule(type, 3, spring, today, begin, end)) continue;
            decoded = true;
            break;
        case 41:
        case 96:
            if (!equinox_rule(type, 9, autumn, today, begin, end)) continue;
            decoded = true;
            break;
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 111: {
            const int32_t month = row.begin[0] & 0x0F;
            const int32_t day = month == 3 ? spring : autumn;
            // Zero means that the equinox rows earlier in the table did not match today, so the
            // parts of that event are skipped too.
            if (day == 0) continue;
            begin = end = event_make_date(month, day);
            decoded = true;
            break;
        }
        case 42: {
            PackedDate moon{};
            if (!lunar_harvest_moon_date(&moon, event_year())) continue;
            const uint16_t date = event_make_date(moon.month, moon.day);
            // Covers the seven days before the moon, across a month's edge if need be: a moon on 3
            // October gives 26 September to 2 October.
            begin = event_date_add(date, -7);
            end = event_date_add(date, -1);
            decoded = true;
            break;
        }
        case 28:
        case 53:
        case 55: {
            begin = event_decode_spec(row.begin);
            const int32_t month = type == 28 ? 6 : 11;
            const int32_t day =
                type == 55 ? rtc_nth_weekday(event_year(), 11, 4, 4) - 1 : rtc_nth_weekday(event_year(), month, 0, 6);
            // Only the begin comes from the row. For type 55 the end is one day before the
            // computed weekday, so the period closes on the eve.
            end = event_make_date(month, day);
            decoded = true;
            break;
        }
        case 72:
        case 73:
        case 74:
        case 75:
        case 76:
        case 77:
        case 78:
        case 79: {
            const int32_t visitor = save.visitor;
            // Types 72 and 73 go with visitors 75 and 78 rather than their own numbers. Row 72
            // ends at hour 17 of dates[4], and row 75 begins at hour 18 of that same date.
            const bool kept = type == 72 ? visitor == 75 : type == 73 ? visitor == 78 : visitor == type;
            if (!kept) continue;
            break;
        }
        case 68:
            // Type 68 has two conditions: day kind 113 rules it out, and it must then also be the
            // day's letter type like 69 and 71.
            if (save.day_kind == 113) continue;
            [[fallthrough]];
        case 69:
        case 71:
            if (save.day_letter != type) continue;
            break;
        case 112: {
            // The marker build runs from the planned bridge's day on, until the bridge is built.
            const EventBridgePlan& b = event_bridge_plan();
            // Passes only when planned is set and built is clear; testing the planned bit alone
            // would keep the marker after building.
            if ((b.flags & (kBridgePlanned | kBridgeBuilt)) != kBridgePlanned) continue;
            if (date_compare(b.date.year, b.date.month, b.date.day, now.year, now.month, now.day) > 0) continue;
            break;
        }
        case 113:
        case 115:
            if (save.day_kind != type) continue;
            break;
        case 114:
            if (save.roaming_kind != 114) continue;
            break;
        default: break;
        }
        if (type == 24) {
            uint8_t spec[3] = {row.begin[0], row.begin[1], row.begin[2]};
            // The row names June, but the event recurs through June, July and August, so the
            // current month replaces the low four bits in those months.
            if (now.month >= 6 && now.month <= 8) spec[0] = static_cast<uint8_t>((spec[0] & 0xF0) | now.month);
            begin = event_decode_spec(spec);
            // The begin is weekday 6 of the current week, which on weekday 0 still lies ahead. On
            // the 14th, a weekday 0, it decodes to the 20th; going back 7 gives the 13th, and the
            // end, one day later, is today.
            if (now.weekday == 0) begin = event_date_add(begin, -7);
            end = event_date_add(begin, 1);
        } else if (!decoded) {
            begin = event_decode_spec(row.begin);
            end = event_decode_spec(row.end);
        }
        if (!event_date_within(today, begin, end)) continue;
        // One of these types being on today cancels day kind 113. Row 113 stands after all of them
        // in the table, so it is already skipped in this same pass.
        if ((type == 4 || type == 5 || (type >= 80 && type <= 107)) && save.day_kind == 113) save.day_kind = 0;
        if (type == 89 || type == 101) {
            save.last_89_101 = static_cast<uint8_t>(type);
            had_89_101 = true;
        }
        activate(today, type, begin, end, hour_byte(row.begin[2]), hour_byte(row.end[2]));
    }

    // Scene rules: the entered scene's type, forced on for hour 0 while the entry flag is clear;
    // then the current scene's type for hour 0.
    const int32_t entering = scene_event_type(event_scene_entering());
    if (entering >= 0 && !play_scene_entry_flag()) {
        activate(today, entering, today, today, 0, 0);
        event_force_on(entering);
    }
    const int32_t current = scene_event_type(play_running != nullptr ? play_running->scene : event_scene_entering());
    // Unlike the entered scene's type, this one is not forced on; the call adds hour 0 and the
    // 0x80 flag, which carries the entry through the sweep below.
    if (current >= 0) activate(today, current, today, today, 0, 0);

    // On entry to a special scene within the last five minutes of an event's final hour, that
    // event becomes the chosen one. Hour and date are packed into one value: 20:56 on 4 July gives
    // 0x140704, which matches a type in the list above whose last hour is 20. For type 49 the end
    // date is 1 November, so 31 October cannot match. If several match, the highest type number
    // stays.
    if (event_scene_is_special(event_scene_entering())) {
        const uint32_t value = static_cast<uint32_t>(now.hour) << 16 | today;
        for (int32_t type = 0; type < 119; type++) {
            const active_event* e = event_entry(type);
            if (e == nullptr) continue;
            const uint32_t last = static_cast<uint32_t>(event_last_hour(type) & 0xFF) << 16;
            uint32_t reference;
            if (chosen_by_value(type))
                reference = last | today;
            else if (type == 49 || type == 61 || type == 64)
                reference = last | e->end_date;
            else
                continue;
            if (value == reference && now.min >= 55) event_state.chosen = type;
        }
    }

    for (active_event& e : event_state.entries) {
        if (e.type == -1 || (e.flags & 0x80)) continue;
        // An event that still holds the player in its place keeps its entry and hours, although
        // today's build did not ask for it.
        if (event_player_in_place(e.type)) continue;
        // Flag 16 keeps the entry in the list but replaces its hours with the expired mark, so the
        // slot is not freed yet.
        if (e.flags & 16) {
            e.hour_word = kHourExpired;
            continue;
        }
        // The map, the type and the count must change together: take_entry trusts the map to find
        // an entry and the type -1 to find a free slot.
        event_state.map[e.type] = 255;
        e.type = -1;
        event_state.count--;
    }
}
