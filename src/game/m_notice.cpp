/*
 * Keeps the town's notice board filled: it works out which calendar notices and tournament results
 * fell due since the last update, writes them from letter templates and adds them to the saved
 * board. board_catch_up must run first, because it sets the calendar position up to which notices
 * count as posted, and board_update does nothing without it. board_update then walks back from
 * today to that position, posts what it collected in date order and moves the position to now. On
 * a first update with nothing due, it may post a hidden-item notice instead.
 */
#include "game/m_lib.h"
#include "game/m_diary.h"
#include "game/m_notice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/module_entry_points.h"
#include "game/m_string.h"
#include "game/m_collision_bg.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_fishing.h"
#include "game/m_lunar.h"
#include "game/m_time.h"
#include "game/play.h"
#include "game/m_town_map_window.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

// The largest 16-bit value, so undated entries sort behind each real date.
constexpr uint16_t kNoDate = 0xFFFF;
constexpr int32_t kCalendarTemplate = 420;
constexpr int32_t kTournamentTemplate = 578;
constexpr int32_t kHiddenTemplate = 496;
constexpr int32_t kShopNameString = 1368;
constexpr uint16_t kHiddenItemCode = 0x2512;
constexpr int32_t kMaxPosted = 5;

constexpr uint16_t md(int month, int day) { return static_cast<uint16_t>(month * 256 + day); }

// An entry's place here is also its offset from template 420, so entries must not be reordered.
// Places 6 to 8, 24 to 26, 41 and 42 are recomputed by board_calendar_build.
constexpr uint16_t kYearlyDates[kBoardCalendar] = {
    md(1, 1),   md(1, 15),  md(1, 25),  md(2, 1),   md(2, 15), md(3, 15),  md(3, 11),  md(3, 16),  md(3, 20),
    md(4, 3),   md(4, 21),  md(5, 6),   md(5, 20),  md(6, 8),  md(6, 23),  md(6, 25),  md(7, 1),   md(7, 5),
    md(7, 15),  md(7, 25),  md(8, 1),   md(8, 30),  md(9, 1),  md(9, 15),  md(9, 13),  md(9, 18),  md(9, 22),
    md(10, 10), md(10, 16), md(10, 20), md(10, 25), md(11, 8), md(11, 10), md(11, 12), md(11, 23), md(12, 9),
    md(12, 20), md(12, 25), md(12, 28), kNoDate,    kNoDate,   md(3, 31),  md(10, 31)};

struct BoardRuntime {
    BoardEntry calendar[kBoardCalendar];
    BoardPosition position;
    RtcDateTime run_time;
    bool run_time_set;
    bool updated;
    int32_t words_year; // the year whose harvest-moon words are set
} rt;

uint8_t* save_at(uint32_t offset) { return reinterpret_cast<uint8_t*>(&common_data.save) + offset; }

// A notice slot or saved date counts as unset when its fields equal kRtcEmpty.
bool unset(const RtcDateTime& t) { return rtc_equal_fields(&t, &kRtcEmpty, kRtcAll) != 0; }

uint8_t* notice(int32_t i) { return common_data.save.notice_board[i]; }
RtcDateTime* notice_date(int32_t i) { return reinterpret_cast<RtcDateTime*>(notice(i) + kNoticeText); }

// Gives the index of the last entry with a date, or -1 when there is none.
int32_t last_dated() {
    int32_t last = -1;
    for (int32_t i = 0; i < kBoardCalendar; i++)
        if (rt.calendar[i].date != kNoDate) last = i;
    return last;
}

// A day outside 1 to 31 makes the entry undated; otherwise it would spill into the month byte and
// sort in the wrong place.
uint16_t dated(int32_t month, int32_t day) { return day >= 1 && day <= 31 ? md(month, day) : kNoDate; }

// "month name, a space, day ordinal" into a letter word.
void date_word(int32_t index, int32_t month, int32_t day) {
    uint8_t text[32];
    int32_t n = string_month_name(text, month);
    text[n++] = ' ';
    n += string_day_ordinal(text + n, day);
    text_set_letter_word(index, text, n);
}

// Sets the words that the calendar templates refer to, so it must run before fill_notice expands
// one.
void calendar_words(int32_t year) {
    text_set_letter_word(0, common_data.save.town.name, diary_trimmed_length(common_data.save.town.name, 8, ' '));
    uint8_t shop[16];
    // The low two bits of the shop byte choose one of four consecutive strings.
    string_get(shop, 16, kShopNameString + (common_data.save.shop[0x126] & 3));
    text_set_letter_word(1, shop, 16);
    if (year == rt.words_year) return;
    rt.words_year = year;
    PackedDate harvest{};
    if (lunar_harvest_moon_date(&harvest, year)) date_word(2, harvest.month, harvest.day);
    date_word(4, 9, lunar_autumn_equinox_day(year));
}

// Writes 200 bytes to out: 192 of text padded with blanks, then the 8-byte date. The header and
// footer that the letter code produces are dropped.
void fill_notice(uint8_t* out, int32_t number, const RtcDateTime& date) {
    std::memset(out, ' ', kNoticeText);
    uint8_t header[24], footer[32];
    uint8_t position = 0;
    text_fill_letter(header, &position, footer, out, number);
    std::memcpy(out + kNoticeText, &date, sizeof date);
}

RtcDateTime day_at(int32_t year, int32_t month, int32_t day, int32_t hour) {
    RtcDateTime t{0,
                  0,
                  static_cast<uint8_t>(hour),
                  static_cast<uint8_t>(day),
                  static_cast<uint8_t>(rtc_weekday(year, month, day)),
                  static_cast<uint8_t>(month),
                  static_cast<uint16_t>(year)};
    return t;
}

void post_calendar(const BoardEntry& e, int32_t year) {
    calendar_words(year);
    uint8_t n[kNoticeBytes];
    // The 6 o'clock stamp agrees with board_calendar_position, which counts a day's entry as
    // reached from that hour.
    fill_notice(n, kCalendarTemplate + e.offset, day_at(year, e.date >> 8, e.date & 0xFF, 6));
    board_post(n);
}

void post_tournament(const PackedDate& d) {
    uint8_t text[16];
    int32_t length = string_month_name(text, d.month);
    // The limits of 9 and 4 characters are just enough for "September" and for ordinals such as
    // "15th".
    text_set_letter_word(0, text, std::min(length, 9));
    length = string_day_ordinal(text, d.day);
    text_set_letter_word(1, text, std::min(length, 4));
    uint8_t holder[20];
    const int32_t size = fishing_record_of_date(&d, holder);
    text_set_letter_word(2, holder, 8);
    char digits[8];
    // The remainder keeps the size within two digits, with a leading blank below 10.
    std::snprintf(digits, sizeof digits, "%2d", size % 100);
    text_set_letter_word(3, reinterpret_cast<const uint8_t*>(digits), 2);
    uint8_t n[kNoticeBytes];
    // The template follows the week of the month: day 15 gives 15 / 7 = 2 and so template 580.
    // Days 28 to 31 give 4, which the mask turns into 0.
    fill_notice(n, kTournamentTemplate + ((d.day / 7) & 3), day_at(d.year, d.month, d.day, 18));
    board_post(n);
}

// Looks through seven memory records of 0x138 bytes. Both the town id and the 8-character name
// must match, so another town with the same name does not count.
bool remembers_town(const uint8_t* villager) {
    const uint8_t* town = common_data.save.town.name;
    const uint16_t town_id = common_data.save.town.town_id;
    for (int32_t m = 0; m < 7; m++) {
        const uint8_t* memory = villager + 0x10 + 0x138 * m;
        uint16_t id;
        std::memcpy(&id, memory + 18, 2);
        if (id == town_id && std::memcmp(memory + 8, town, 8) == 0) return true;
    }
    return false;
}

// Returns an ordering rather than a yes or no: positive when the first date is later, 0 for the
// same day.
int32_t date_before(int32_t y1, int32_t m1, int32_t d1, int32_t y2, int32_t m2, int32_t d2) {
    return date_compare(static_cast<uint16_t>(y1), static_cast<uint8_t>(m1), static_cast<uint8_t>(d1),
                        static_cast<uint16_t>(y2), static_cast<uint8_t>(m2), static_cast<uint8_t>(d2));
}

} // namespace

// This and the next two return references into the save data, so assigning to them changes the
// save. The offsets depend on the save layout.
RtcDateTime& board_updated_at(void) { return *reinterpret_cast<RtcDateTime*>(save_at(0x241A0)); }
RtcDateTime& board_day(void) { return *reinterpret_cast<RtcDateTime*>(save_at(0x21386)); }
RtcDateTime& hidden_item_day(void) { return *reinterpret_cast<RtcDateTime*>(save_at(0x2137E)); }
BoardPosition& board_position(void) { return rt.position; }

void board_runtime_reset(void) {
    rt = {};
    // No real year equals -1, so the next calendar notice sets its date words.
    rt.words_year = -1;
}

const BoardEntry* board_calendar(void) { return rt.calendar; }

// Rebuilds from the fixed table each time, because the sort destroys the link between place and
// template; the offset stored in each entry keeps it.
void board_calendar_build(int32_t year) {
    for (int32_t i = 0; i < kBoardCalendar; i++) rt.calendar[i] = {static_cast<uint16_t>(i), kYearlyDates[i]};
    const int32_t spring = lunar_spring_equinox_day(year), autumn = lunar_autumn_equinox_day(year);
    // With the equinox on 21 March, these three entries fall on the 11th, 16th and 20th.
    rt.calendar[6].date = dated(3, spring - 10);
    rt.calendar[7].date = dated(3, spring - 5);
    rt.calendar[8].date = dated(3, spring - 1);
    rt.calendar[24].date = dated(9, autumn - 10);
    rt.calendar[25].date = dated(9, autumn - 5);
    rt.calendar[26].date = dated(9, autumn - 1);
    rt.calendar[41].date = dated(3, event_weekday_day(3, 6, 0));
    rt.calendar[42].date = dated(10, event_weekday_day(10, 6, 0) - 7);
    std::stable_sort(rt.calendar, rt.calendar + kBoardCalendar,
                     [](const BoardEntry& a, const BoardEntry& b) { return a.date < b.date; });
}

// Finds the latest entry already reached at the given time. The calendar must be built and sorted,
// since the search runs from the end and stops at the first hit.
BoardPosition board_calendar_position(const RtcDateTime* at) {
    const uint16_t today = md(at->month, at->day);
    for (int32_t i = kBoardCalendar - 1; i >= 0; i--) {
        const uint16_t d = rt.calendar[i].date;
        if (d == kNoDate) continue;
        if (d < today || (d == today && at->hour > 5)) return {static_cast<uint8_t>(i), at->year};
    }
    // Nothing has been reached yet this year, for example at 5 o'clock on 1 January, so the
    // position is the last dated entry of the year before.
    return {static_cast<uint8_t>(std::max(last_dated(), 0)), static_cast<uint16_t>(at->year - 1)};
}

// Notices fill the board from slot 0 without gaps, so this is also the number of notices, with 15
// meaning full.
int32_t board_first_free(void) {
    for (int32_t i = 0; i < kNotices; i++)
        if (unset(*notice_date(i))) return i;
    return kNotices;
}

void board_post(const uint8_t* n) {
    int32_t slot = board_first_free();
    if (slot == kNotices) {
        // On a full board the oldest notice, in slot 0, is dropped and the rest move down. The
        // ranges overlap, hence memmove.
        std::memmove(notice(0), notice(1), (kNotices - 1) * kNoticeBytes);
        slot = kNotices - 1;
    }
    std::memcpy(notice(slot), n, kNoticeBytes);
}

void board_new_town(void) {
    RtcDateTime now;
    rtc_now(&now);
    for (int32_t i = 0; i < kNotices; i++) {
        if (i < 4) {
            // The first four slots get templates 30 to 33 with the current date.
            fill_notice(notice(i), 30 + i, now);
        } else {
            std::memset(notice(i), ' ', kNoticeText);
            *notice_date(i) = kRtcEmpty;
        }
    }
}

void board_catch_up(void) {
    RtcDateTime now;
    rtc_now(&now);
    board_calendar_build(now.year);
    // Takes the position at the last saved update, so board_update finds what fell due since then.
    // Without a saved date it starts from now and no old notices appear.
    rt.position = board_calendar_position(unset(board_updated_at()) ? &now : &board_updated_at());
}

bool board_hidden_item_notice(void) {
    RtcDateTime now;
    rtc_now(&now);
    if (common_data.save.header.scene != kTownScene || now.hour < 6) return false;
    const RtcDateTime& last = hidden_item_day();
    if (!unset(last)) {
        // The larger of both orders is used, so it does not matter which date is the later one.
        // Fewer than three days apart means no new notice.
        const int32_t apart = std::max(rtc_days_between(&last, &now), rtc_days_between(&now, &last));
        if (apart < 3) return false;
    }
    // A board already updated today gets no hidden-item notice. board_update therefore has to
    // store today's date after calling this.
    if (!unset(board_day()) && rtc_equal_fields(&board_day(), &now, kRtcSameDay)) return false;
    int32_t villagers[15], n = 0;
    for (int32_t v = 0; v < 15; v++)
        if (remembers_town(common_data.save.villagers[v])) villagers[n++] = v;
    if (n == 0 || random_float01() >= 0.4f) return false;
    const float r = random_float01();
    // One third of the draws give the fixed item, one third a shop pick with 5 and one third a
    // shop pick with 3.
    const uint16_t item = r < 1.0f / 3.0f ? kHiddenItemCode : shop_pick_item(0, r < 2.0f / 3.0f ? 5 : 3);
    int32_t column = 0, row = 0;
    // If no block can be found, the function leaves before it touches the letter words or the
    // saved day, so a later call may try again.
    if (!field_pick_town_block_for_hidden_item(&column, &row, item)) return false;
    const uint8_t* villager = common_data.save.villagers[villagers[random_below(n)]];
    uint8_t name[16];
    npc_name_of(name, villager);
    text_set_letter_word(1, name, 8);
    item_name_get(name, item);
    text_set_letter_word_article(2, name, 16, 0);
    const town_block_name block = town_map_block_name(column, row);
    text_set_letter_word(3, &block.letter, 1);
    text_set_letter_word(4, &block.digit, 1);
    text_set_letter_word(5, common_data.save.town.name, 8);
    uint8_t n_[kNoticeBytes];
    // Each villager kind has three consecutive templates: kind 2 uses 502, 503 or 504.
    fill_notice(n_, kHiddenTemplate + 3 * villager[kNpcKind] + random_below(3), now);
    board_post(n_);
    hidden_item_day() = now;
    return true;
}

void board_update(PlayState* play) {
    if ((field_current_id() & 0xF000) != 0 || event_get_demo_play_no() > 0 || rt.position.year == 0) return;
    (void)play;
    RtcDateTime now;
    rtc_now(&now);
    board_calendar_build(now.year);
    // The reference is the last update of this run, else the saved one, else now.
    const RtcDateTime ref = rt.run_time_set ? rt.run_time : unset(board_updated_at()) ? now : board_updated_at();
    // Tournaments after the reference, oldest first.
    PackedDate days[5];
    fishing_tournament_dates(&now, days);
    PackedDate tournaments[5];
    int32_t tn = 0;
    for (const PackedDate& d : days) {
        if (d.year == 0xFFFF) continue;
        const int32_t order = date_before(d.year, d.month, d.day, ref.year, ref.month, ref.day);
        // Results are stamped 18 o'clock, so one from the reference day is still due if the last
        // update was earlier than that.
        if (order > 0 || (order == 0 && ref.hour < 18)) tournaments[tn++] = d;
    }
    // Walk back from today's calendar position, newest first.
    struct Slot {
        bool tournament;
        // For a calendar notice only the year is filled in; month and day come from the entry.
        PackedDate date;
        BoardEntry entry;
    } slots[kMaxPosted];
    int32_t taken = 0;
    BoardPosition walk = board_calendar_position(&now);
    // Merges two lists from their newest ends. At most five are kept, and older ones are lost for
    // good, because the position still moves to now at the end.
    while (taken < kMaxPosted) {
        const BoardEntry& e = rt.calendar[walk.index];
        // On equal dates the tournament is taken first: going backward, its 18 o'clock comes
        // before the calendar's 6 o'clock.
        if (tn > 0 && date_before(tournaments[tn - 1].year, tournaments[tn - 1].month, tournaments[tn - 1].day,
                                  walk.year, e.date >> 8, e.date & 0xFF) >= 0) {
            slots[taken++] = {true, tournaments[--tn], {}};
            continue;
        }
        // This entry was posted by an earlier update, so the walk ends here.
        if (walk.index == rt.position.index && walk.year == rt.position.year) break;
        if (walk.year < rt.position.year) break;
        slots[taken++] = {false, {walk.year, 0, 0}, e};
        if (walk.index == 0) {
            // Before the first entry the walk continues at the last dated entry of the previous
            // year.
            walk = {static_cast<uint8_t>(std::max(last_dated(), 0)), static_cast<uint16_t>(walk.year - 1)};
        } else {
            walk.index--;
        }
    }
    // The hidden-item notice also uses words 2 and 4, so the first calendar notice of this batch
    // must set its dates again.
    rt.words_year = -1;
    // The slots were collected newest first; posting them in reverse puts the oldest on the board
    // first.
    for (int32_t i = taken - 1; i >= 0; i--) {
        if (slots[i].tournament)
            post_tournament(slots[i].date);
        else
            post_calendar(slots[i].entry, slots[i].date.year);
    }
    if (taken == 0 && !rt.updated) board_hidden_item_notice();
    rt.position = board_calendar_position(&now);
    rt.run_time = now;
    rt.run_time_set = true;
    board_updated_at() = now;
    rt.updated = true;
    fishing_records_daily();
    board_day() = now;
}
