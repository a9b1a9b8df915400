/*
 * Keeps a rolling twelve-month calendar for a player inside the save data. Each month has one word
 * of played days and one of marked days, with bit 0 for day 1, and a shared word holds the
 * special-event bits. calendar_mark_today and calendar_mark first call calendar_roll to drop stale
 * entries, then set their bits. Only calendar_mark_today stores the current year and month,
 * against which later rolls are measured, so it has to run before calendar_mark: marks made while
 * the stored year is 0 are wiped by the next roll.
 */
#include "game/m_calendar.h"

#include <cstdlib>
#include <cstring>

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_lunar.h"
#include "game/m_time.h"

namespace {

constexpr uint32_t kTownJulyDay = 0x2418A;

// The special bits of a month (1-12).
uint16_t month_special_bits(int32_t month) {
    switch (month) {
    case 6: return 0x01;
    case 7: return 0x02;
    case 8: return 0x04 | 0x08;
    case 9: return 0x10;
    case 10: return 0x20;
    case 11: return 0x40;
    default: return 0;
    }
}

// The special bit of a mark type (17 by the month), 0 for the others.
uint16_t type_special_bit(int32_t type, int32_t month) {
    switch (type) {
    case 11: return 0x01;
    case 4: return 0x02;
    case 16: return 0x04;
    case 1: return 0x08;
    case 19: return 0x40;
    // Type 17 can fall in September or October, so the month picks the bit; in other months it has
    // none.
    case 17: return month == 9 ? 0x10 : month == 10 ? 0x20 : 0;
    default: return 0;
    }
}

bool is_special_type(int32_t type) { return type == 1 || type == 4 || type == 11 || type == 16 || type == 19; }

// Before the harvest moon of that year when it falls in that month.
bool before_harvest_moon(int32_t year, int32_t month, int32_t day) {
    PackedDate harvest{};
    return lunar_harvest_moon_date(&harvest, year) && harvest.month == month && day < harvest.day;
}

// The special bits that a roll to (year, month, day) clears in that month.
uint16_t special_cleared_by_day(int32_t year, int32_t month, int32_t day) {
    switch (month) {
    // Before the June special day, the Saturday before the third Sunday: the Saturday on or
    // before the day, d minus the weekday of d + 1, is at most the 13th.
    case 6: return day - (rtc_weekday(year, 6, day) + 1) % 7 <= 13 ? 0x01 : 0;
    case 7: return day < calendar_town_july_day() ? 0x02 : 0;
    // The two August events are judged separately: day 15 keeps 0x04 but clears 0x08.
    case 8: return (day < 12 ? 0x04 : 0) | (day <= 20 ? 0x08 : 0);
    case 9: return before_harvest_moon(year, 9, day) ? 0x10 : 0;
    case 10: return before_harvest_moon(year, 10, day) ? 0x20 : 0;
    case 11: return day <= 10 ? 0x40 : 0;
    default: return 0;
    }
}

int32_t resolve_player(int32_t player) { return player == -1 ? common_data.rt.player_no : player; }

// The calendar's own fields: its reserved bytes hold other records of the player (byte 98 is
// the diary-sharing answer).
void clear_fields(CalendarMarks* c) {
    std::memset(c->played, 0, sizeof c->played);
    std::memset(c->marked, 0, sizeof c->marked);
    c->special = 0;
    c->year = 0;
    c->month = 0;
}

void clear_month(CalendarMarks* c, int32_t month) {
    c->played[month - 1] = 0;
    c->marked[month - 1] = 0;
    c->special = static_cast<uint16_t>(c->special & ~month_special_bits(month));
}

} // namespace

// Accepts -1 for the current player and returns null outside 0 to 3. The result points into the
// save, so writes through it change the save directly.
CalendarMarks* calendar_of(int32_t player) {
    player = resolve_player(player);
    if (player < 0 || player > 3) return nullptr;
    return reinterpret_cast<CalendarMarks*>(common_data.save.players[player] + kPrCalendar);
}

// Positive when the second date is later: November 2001 to February 2002 gives 12 + 2 - 11 = 3.
int32_t calendar_months_between(int32_t year1, int32_t month1, int32_t year2, int32_t month2) {
    return (year2 - year1) * 12 + month2 - month1;
}

void calendar_clear(int32_t player) {
    if (CalendarMarks* c = calendar_of(player)) clear_fields(c);
}

void calendar_roll(int32_t player, int32_t year, int32_t month, int32_t day) {
    CalendarMarks* c = calendar_of(player);
    if (c == nullptr || month < 1 || month > 12) return;
    const int32_t n = calendar_months_between(c->year, c->month, year, month);
    // A stored year of 0 means an empty calendar. From twelve months' distance on, no month slot
    // can still be current, so everything goes.
    if (c->year == 0 || std::abs(n) > 11 || c->month < 1 || c->month > 12) {
        clear_fields(c);
        return;
    }
    // Going forward clears the months after the stored one up to and including the target: from
    // November by 3 clears December, January and February.
    for (int32_t i = 1; i <= n; i++) clear_month(c, (c->month - 1 + i) % 12 + 1);
    // Going back clears the stored month and those down to just after the target, which keeps its
    // earlier days.
    for (int32_t i = 0; i < -n; i++) clear_month(c, (c->month - 1 - i + 12) % 12 + 1);
    if (day >= rtc_days_in_month(year, month)) return;
    // Day 10 gives 0x3FF, keeping days 1 to 10. The bounds avoid a shift by 32 or more, which is
    // undefined.
    const uint32_t keep = day <= 0 ? 0 : (day >= 32 ? ~0u : (1u << day) - 1);
    c->played[month - 1] &= keep;
    c->marked[month - 1] &= keep;
    c->special = static_cast<uint16_t>(c->special & ~special_cleared_by_day(year, month, day));
}

uint8_t calendar_town_july_day(void) { return reinterpret_cast<const uint8_t*>(&common_data.save)[kTownJulyDay]; }
void calendar_set_town_july_day(uint8_t day) { reinterpret_cast<uint8_t*>(&common_data.save)[kTownJulyDay] = day; }

void calendar_mark_today(void) {
    CalendarMarks* c = calendar_of(-1);
    if (c == nullptr) return;
    const RtcDateTime& now = game_clock().now;
    if (now.month < 1 || now.month > 12 || now.day < 1 || now.day > 31) return; // no date yet
    // The roll needs the old year and month, so they are updated only afterwards.
    calendar_roll(-1, now.year, now.month, now.day);
    c->played[now.month - 1] |= 1u << (now.day - 1);
    c->year = now.year;
    c->month = now.month;
}

// The roll goes to the marked date, so later days of that month lose their bits. With kMarkNone
// only the roll happens.
void calendar_mark(int32_t year, int32_t month, int32_t day, int32_t type) {
    CalendarMarks* c = calendar_of(-1);
    if (c == nullptr || month < 1 || month > 12 || day < 1 || day > 31) return;
    calendar_roll(-1, year, month, day);
    if (type == kMarkNone) return;
    c->marked[month - 1] |= 1u << (day - 1);
    c->special = static_cast<uint16_t>(c->special | type_special_bit(type, month));
}

int32_t calendar_is_marked(int32_t year, int32_t month, int32_t day, int32_t player, int32_t type) {
    const CalendarMarks* c = calendar_of(player);
    if (c == nullptr || month < 1 || month > 12 || day < 1 || day > 31 || type == kMarkNone) return 0;
    const RtcDateTime& now = game_clock().now;
    const int32_t back = calendar_months_between(year, month, now.year, now.month);
    // Slots are indexed by month alone, so a date outside the last twelve months would read
    // another year's bits.
    if (back < 0 || back > 11) return 0;
    // For these types the answer comes from the month's special bit, and the day is not compared.
    if (is_special_type(type) || type == 17) return (c->special & type_special_bit(type, month)) != 0 ? 1 : 0;
    return (c->marked[month - 1] >> (day - 1)) & 1u;
}
