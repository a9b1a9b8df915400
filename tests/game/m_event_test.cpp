// The town event calendar: date rules, weekday rules, the daily build from the schedule table,
// the hourly update, the visit period, the weekly day rule, the slots and the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_lighthouse.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_lunar.h"
#include "game/m_time.h"
#include "game/m_town_eval.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "support/game/game_harness.h"

namespace {

using namespace orv::game_test;

constexpr uint16_t md(int month, int day) { return static_cast<uint16_t>(month << 8 | day); }

class EventTest : public ::testing::Test {
protected:
    EventNeighbourFakes town;
    EventManagerRecord record{};

    void SetUp() override {
        fresh_town();
        install_message_services(message_program_table());
        event_set_demo_play_no(0);
    }
    EventSaveArea& save() { return event_save_area(); }
    // The weekday of a date of 2026-2028 (0 Sunday).
    static int weekday(int year, int month, int day) { return rtc_weekday(year, month, day); }
    void now(int year, int month, int day, int hour, int minute = 0, int second = 0) {
        set_game_now(rtc_at(year, month, day, hour, minute, second, weekday(year, month, day)));
    }
    // Scene start at that moment with play mode 1; the types active today.
    std::set<int> build(int year, int month, int day, int hour = 12) {
        now(year, month, day, hour);
        event_init(&record, 1);
        return active();
    }
    static std::set<int> active() {
        std::set<int> types;
        for (const active_event& e : event_state.entries)
            if (e.type != -1) types.insert(e.type);
        return types;
    }
    static uint32_t hours(int type) {
        const active_event* e = event_entry(type);
        return e != nullptr ? e->hour_word : 0xDEADu;
    }
    static uint32_t bits(int from, int to) {
        uint32_t v = 0;
        for (int h = from; h <= to; h++) v |= 1u << h;
        return v;
    }
};

TEST_F(EventTest, DateArithmeticAndRanges) {
    now(2026, 5, 12, 10);
    struct Add {
        uint16_t date;
        int n;
        uint16_t result;
    } adds[] = {
        {md(12, 31), 1, md(1, 1)}, {md(1, 3), -7, md(12, 27)}, {md(2, 28), 1, md(3, 1)},
        {md(3, 1), -1, md(2, 28)}, {md(5, 31), 3, md(6, 3)},   {md(6, 15), 0, md(6, 15)},
    };
    for (const Add& a : adds) EXPECT_EQ(event_date_add(a.date, a.n), a.result) << a.date << " " << a.n;
    now(2028, 2, 10, 10); // a leap year
    EXPECT_EQ(event_date_add(md(2, 28), 1), md(2, 29));
    EXPECT_EQ(event_date_add(md(3, 1), -1), md(2, 29));

    struct Within {
        uint16_t d, b, e;
        int expected;
    } ranges[] = {
        {md(5, 12), md(5, 1), md(5, 31), 1},   {md(4, 30), md(5, 1), md(5, 31), 0},
        {md(1, 10), md(12, 25), md(2, 17), 1}, {md(12, 25), md(12, 25), md(2, 17), 1},
        {md(2, 18), md(12, 25), md(2, 17), 0}, {md(3, 1), md(12, 25), md(2, 17), 0},
    };
    for (const Within& w : ranges) EXPECT_EQ(event_date_within(w.d, w.b, w.e), w.expected) << w.d;
}

TEST_F(EventTest, WeekdayRules) {
    now(2026, 5, 12, 10); // Tuesday; May 1 is a Friday
    event_month_weekdays();
    struct Case {
        int month, week, weekday, day;
    } cases[] = {
        {5, 2, 0, 10},                 // second Sunday
        {5, 1, 5, 1},  {5, 6, 0, 31},  // last Sunday
        {5, 7, 6, 16},                 // Saturday of this week
        {5, 7, 0, 10}, {6, 7, 1, 1},   // a later month: its first Monday
        {4, 7, 3, 29},                 // an earlier month: its last Wednesday
        {5, 0, 3, 0},  {11, 4, 4, 26}, // fourth Thursday of November
    };
    for (const Case& c : cases)
        EXPECT_EQ(event_weekday_rule_day(c.month, c.week, c.weekday), c.day)
            << c.month << " " << c.week << " " << c.weekday;
    // The game core's name reaches the same rule.
    EXPECT_EQ(event_weekday_day(11, 6, 0), 29);
    now(2026, 5, 31, 10); // Sunday: this week's Saturday falls in June
    event_month_weekdays();
    EXPECT_EQ(event_weekday_rule_day(5, 7, 6), 30);
    EXPECT_EQ(event_days_to_weekday(6), 6);
    EXPECT_EQ(event_days_to_weekday(0), 31);
}

TEST_F(EventTest, WinterRowWrapsTheYearEnd) {
    struct Case {
        int year, month, day;
        bool on;
    } cases[] = {
        {2026, 12, 24, false}, {2026, 12, 25, true}, {2027, 1, 10, true}, {2027, 2, 17, true}, {2027, 2, 18, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "-" << c.day);
        EXPECT_EQ(build(c.year, c.month, c.day).count(62) == 1, c.on);
    }
    build(2027, 1, 10);
    EXPECT_EQ(hours(62), bits(0, 23));
}

TEST_F(EventTest, SummerRowMovesToTheWeekend) {
    // July 2026: the 18th is a Saturday.
    EXPECT_EQ(build(2026, 7, 15).count(24), 0u);
    build(2026, 7, 18);
    EXPECT_EQ(hours(24), bits(9, 23)); // from its begin hour on the Saturday
    EXPECT_EQ(event_entry(24)->begin_date, md(7, 18));
    EXPECT_EQ(event_entry(24)->end_date, md(7, 19));
    build(2026, 7, 19); // Sunday: it began on the Saturday before
    EXPECT_EQ(event_entry(24)->begin_date, md(7, 18));
    EXPECT_EQ(hours(24), bits(0, 14));
    EXPECT_EQ(build(2026, 5, 16).count(24), 0u); // outside June to August the row keeps June
}

TEST_F(EventTest, EquinoxDays) {
    const int e = lunar_spring_equinox_day(2026);
    ASSERT_GT(e, 10);
    std::set<int> day = build(2026, 3, e);
    for (int t : {11, 82, 12, 13, 14, 15, 16, 111}) EXPECT_EQ(day.count(t), 1u) << t;
    EXPECT_EQ(day.count(10), 0u);
    EXPECT_EQ(hours(13), bits(9, 10));
    EXPECT_EQ(hours(15), bits(11, 12));
    EXPECT_EQ(hours(12), bits(13, 14));
    EXPECT_EQ(hours(14), bits(15, 16));
    EXPECT_EQ(hours(111), bits(0, 23));
    std::set<int> before = build(2026, 3, e - 1);
    EXPECT_EQ(before.count(10), 1u);
    for (int t : {11, 82, 12, 13, 14, 15, 16, 111}) EXPECT_EQ(before.count(t), 0u) << t;
    EXPECT_EQ(build(2026, 3, e - 10).count(10), 1u);
    EXPECT_EQ(build(2026, 3, e - 11).count(10), 0u);
    const int a = lunar_autumn_equinox_day(2026);
    std::set<int> autumn = build(2026, 9, a);
    for (int t : {41, 96, 12, 13, 14, 15, 16, 111}) EXPECT_EQ(autumn.count(t), 1u) << t;
}

TEST_F(EventTest, VisitorRowsFollowTheCurrentVisitor) {
    struct Case {
        int visitor;
        int day; // 12 the period start, 13 the visit date
        std::set<int> on;
        std::set<int> off;
    } cases[] = {
        {76, 13, {76}, {72, 73, 74, 75, 77, 78, 79}},
        {76, 12, {}, {76}},
        {75, 12, {72}, {75, 73}},
        {75, 13, {72, 75}, {73}},
        {78, 13, {78, 73}, {72, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visitor << " " << c.day);
        fresh_town();
        save().visitor = static_cast<uint8_t>(c.visitor);
        save().dates[3] = md(5, 12);
        save().dates[4] = md(5, 13);
        save().dates[5] = c.visitor == 78 ? md(5, 13) : md(5, 14);
        save().dates[7] = 18;
        event_visit_year() = 2026;
        std::set<int> day = build(2026, 5, c.day, 8);
        EXPECT_EQ(save().visitor, c.visitor); // the stored period holds
        for (int t : c.on) EXPECT_EQ(day.count(t), 1u) << t;
        for (int t : c.off) EXPECT_EQ(day.count(t), 0u) << t;
    }
    // Type 75 begins at its begin hour on the visit date.
    EXPECT_EQ(event_visitor(), 78);
    EXPECT_EQ(event_visit_date(), md(5, 13));
    EXPECT_EQ(event_visit_date_if_78(), md(5, 13));
}

TEST_F(EventTest, WeeklyLettersAndDayKinds) {
    // Wednesday May 13 2026 at 14:00: the event day comes out as today.
    std::set<int> wed = build(2026, 5, 13, 14);
    EXPECT_EQ(save().day_letter, 68);
    EXPECT_EQ(save().dates[6], md(5, 13));
    EXPECT_EQ(save().day_kind, 68);
    EXPECT_EQ(wed.count(68), 1u);
    EXPECT_EQ(hours(68), bits(6, 22));
    // Tuesday May 12 at 15:00: the next day is chosen, today has no event day.
    fresh_town();
    std::set<int> tue = build(2026, 5, 12, 15);
    EXPECT_EQ(save().dates[6], md(5, 13));
    EXPECT_EQ(tue.count(68), 0u);
    fresh_town();
    EXPECT_EQ(build(2026, 5, 17).count(69), 1u); // Sunday
    EXPECT_EQ(save().day_letter, 69);
    EXPECT_EQ(hours(69), bits(6, 11));
    fresh_town();
    std::set<int> sat = build(2026, 5, 16);
    EXPECT_EQ(sat.count(71), 1u);
    EXPECT_EQ(sat.count(113), 0u);
    EXPECT_EQ(hours(71), bits(20, 23));
    // A full town makes a Saturday a day of kind 113.
    fresh_town();
    common_data.save.header.event_code[0] = 15;
    sat = build(2026, 5, 16);
    EXPECT_EQ(save().day_kind, 113);
    EXPECT_EQ(save().kind113_count, 1);
    EXPECT_EQ(sat.count(113), 1u);
    EXPECT_EQ(hours(113), bits(7, 23));
    build(2026, 5, 16, 13); // the same date counts once
    EXPECT_EQ(save().kind113_count, 1);
    // Not for a visitor, nor while the town flag bit 0 is set.
    fresh_town();
    common_data.save.header.event_code[0] = 15;
    event_bridge_plan().flags = kBridgeBuilt;
    build(2026, 5, 16);
    EXPECT_EQ(save().day_kind, 1); // the Saturday's start value
}

TEST_F(EventTest, WeatherOfTheEventsOnThisHour) {
    struct Case {
        int month, day;
        int16_t kind;
    } cases[] = {
        {7, 4, 0},   // type 109 all day
        {12, 24, 2}, // type 110
        {3, 20, 0},  // type 111 on the spring equinox day of 2026
        {5, 12, -1}, // no weather event
    };
    for (const Case& c : cases) {
        fresh_town();
        build(2026, c.month, c.day, 12);
        int16_t kind = 99, level = 99;
        event_weather_override(&kind, &level);
        EXPECT_EQ(kind, c.kind) << c.month << "/" << c.day;
        EXPECT_EQ(level, 3);
    }
}

TEST_F(EventTest, SpecialDayAndPeriodOfTheVisitor) {
    now(2026, 5, 13, 12);
    save().dates[3] = md(5, 12);
    save().dates[4] = md(5, 13);
    save().dates[5] = md(5, 14);
    save().visitor = 78; // 'N'
    EXPECT_EQ(event_special_day(), md(5, 13));
    EXPECT_EQ(event_special_period_kind(), 'N');
    save().visitor = 75; // 'K'
    EXPECT_EQ(event_special_day(), 0);
    EXPECT_EQ(event_special_period_kind(), 'K');
    now(2026, 5, 15, 12); // after the period
    EXPECT_EQ(event_special_period_kind(), 0);
}

TEST_F(EventTest, EventRecordClearExpiryAndTimer) {
    uint8_t* r = common_data.save.event_diary;
    std::memset(r, 0xAB, sizeof common_data.save.event_diary);
    event_records_clear();
    EXPECT_EQ(r[kEventRecordKept], 0xAB);
    EXPECT_TRUE(player_id_is_empty(r));
    EXPECT_TRUE(std::all_of(r + kEventRecordDate, r + kEventRecordDate + 8, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(r + 20, r + kEventRecordKept, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(r[kEventRecordDayCount], 0);
    EXPECT_EQ(event_timer_running(), 0); // no start date
    // A record started on 10 May with its day counter below 10 runs the timer.
    const RtcDateTime start = rtc_at(2026, 5, 10, 9, 0, 0, weekday(2026, 5, 10));
    std::memcpy(r + kEventRecordDate, &start, sizeof start);
    r[kEventRecordDayCount] = 3;
    EXPECT_EQ(event_timer_running(), 1);
    r[kEventRecordDayCount] = 10;
    EXPECT_EQ(event_timer_running(), 0);
    r[kEventRecordDayCount] = 9;
    // While it runs a weekday other than the event day is of kind 115, and this week's row of 115
    // for the day comes on.
    EXPECT_EQ(build(2026, 5, 12, 15).count(115), 1u);
    EXPECT_EQ(save().day_kind, 115);
    // It expires after 7 days.
    now(2026, 5, 16, 23);
    event_records_expire();
    EXPECT_EQ(r[kEventRecordDayCount], 9);
    now(2026, 5, 17, 0);
    event_records_expire();
    EXPECT_EQ(r[kEventRecordDayCount], 0);
    EXPECT_EQ(event_timer_running(), 0);
}

TEST_F(EventTest, ControlEventBlockInitClearsItsPlayers) {
    uint8_t* block = common_data.save.control_events;
    std::memset(block, 0xCD, sizeof common_data.save.control_events);
    event_records_init(block);
    EXPECT_TRUE(std::all_of(block, block + kEventBlockPlayers, [](uint8_t b) { return b == 0; }));
    for (int i = 0; i < 5; i++) EXPECT_TRUE(player_id_is_empty(block + kEventBlockPlayers + 20 * i)) << i;
}

TEST_F(EventTest, PendingEntryOfType35IsReleased) {
    now(2026, 8, 10, 12);
    event_clear_active();
    const EventScheduleRow row{{8, 10, 0}, {8, 10, 23}, 35};
    event_activate(md(8, 10), &row);
    ASSERT_NE(event_entry(35), nullptr);
    const int32_t count = event_active_count();
    event_close_pending_entry();
    EXPECT_EQ(event_entry(35), nullptr);
    EXPECT_EQ(event_active_count(), count - 1);
    event_close_pending_entry(); // nothing pending: nothing changes
    EXPECT_EQ(event_active_count(), count - 1);
}

TEST_F(EventTest, TownsJulyDayBringsItsRows) {
    common_data.save.pending[0x2418A - 0x24160] = 20;
    EXPECT_EQ(build(2026, 7, 20).count(30), 1u);
    EXPECT_EQ(hours(30), bits(10, 17));
    EXPECT_EQ(build(2026, 7, 19).count(30), 0u);
}

TEST_F(EventTest, SeventeenthEventOfADayIsLeftOut) {
    now(2026, 5, 12, 10);
    event_clear_active();
    for (int t = 0; t < 17; t++) {
        const EventScheduleRow row{{0x01, 0x01, 0x80}, {0x0C, 0x1F, 0x17}, static_cast<uint8_t>(t)};
        event_activate(md(5, 12), &row);
    }
    EXPECT_EQ(event_active_count(), 16);
    EXPECT_EQ(event_entry(16), nullptr);
    EXPECT_NE(event_entry(15), nullptr);
    // A daily row: both dates today, hours as they stand.
    EXPECT_EQ(event_entry(3)->begin_date, md(5, 12));
    EXPECT_EQ(event_entry(3)->hour_word, bits(0, 23));
    EXPECT_EQ(event_entry(3)->flags, 0x80);
}

TEST_F(EventTest, HourlyUpdate) {
    now(2026, 5, 12, 10);
    event_init(&record, 0);
    const auto add = [](int type, uint8_t from, uint8_t to) {
        const EventScheduleRow row{
            {0x01, 0x01, static_cast<uint8_t>(0x80 | from)}, {0x0C, 0x1F, to}, static_cast<uint8_t>(type)};
        event_activate(md(5, 12), &row);
    };
    add(13, 10, 11);
    add(12, 10, 11);
    add(30, 12, 13); // not in this hour
    add(31, 8, 9);   // not in this hour, placed where the player stands
    add(40, 0, 0);   // forced on
    add(76, 10, 12); // the visitor to close
    add(16, 10, 11); // the ceremony's event
    add(50, 10, 11); // the chosen event
    event_force_on(40);
    save().visitor_to_close = 76;
    event_state.chosen = 50;
    EventPlace* place = event_slot_c_open(31, 81);
    place->block_x = 2;
    place->block_z = 3;
    record.block_x = 2;
    record.block_z = 3;
    event_switch_on(31);
    event_switch_on(30);
    event_last_group = 3; // the calendar's group word: a grouped event other than 16 placed

    event_update_hour();
    EXPECT_EQ(event_is_flagged(13, 1), 1);
    EXPECT_EQ(event_is_flagged(12, 1), 0); // a ceremony runs
    EXPECT_EQ(event_is_flagged(30, 1), 0);
    EXPECT_EQ(event_is_flagged(31, 1), 1); // held by its place
    EXPECT_EQ(event_is_flagged(40, 1), 1);
    EXPECT_EQ(hours(40) & kHourSwitchOn, 0u);
    EXPECT_EQ(event_is_flagged(76, 1), 0);
    EXPECT_EQ(save().visitor_to_close, 0u);
    EXPECT_EQ(hours(76), 0u); // expired, then cleared
    EXPECT_EQ(event_is_flagged(16, 1), 0);
    event_last_group = -1;
    EXPECT_EQ(hours(50) & kHourHeld, kHourHeld);
    EXPECT_EQ(event_is_on_this_hour(50), 0);
    EXPECT_EQ(event_is_on_this_hour(13), 1);
    EXPECT_EQ(event_active_this_hour(13), 1);
    EXPECT_GT(record.change_count, 0);
    // Past its hours the chosen event gives up the mark.
    now(2026, 5, 12, 14);
    event_update_hour();
    EXPECT_EQ(event_state.chosen, -1);
    EXPECT_EQ(event_is_flagged(13, 1), 0);
    EXPECT_EQ(event_last_hour(13), 11);
    EXPECT_EQ(event_last_hour(99), -1);
}

TEST_F(EventTest, FlagsOfActiveEvents) {
    now(2026, 5, 12, 10);
    event_init(&record, 0);
    const EventScheduleRow row{{0x01, 0x01, 0x80}, {0x0C, 0x1F, 0x17}, 20};
    event_activate(md(5, 12), &row);
    event_set_flags(20, 16 | 4);
    EXPECT_EQ(event_is_flagged(20, 4), 1);
    EXPECT_EQ(event_any_changed(16), 16u);
    event_set_flags(20, 32); // clears the others and hides them
    EXPECT_EQ(event_entry(20)->flags, 32);
    EXPECT_EQ(event_is_flagged(20, 4), 0);
    EXPECT_EQ(event_is_flagged(20, 32), 1);
    event_clear_flags(20, 32);
    EXPECT_EQ(event_is_flagged(21, 1), 0);
    EXPECT_EQ(event_switch_on(20), 1);
    EXPECT_EQ(event_switch_on(20), 0);
    EXPECT_EQ(event_switch_off(20), 1);
    event_reset_of_type(20);
    EXPECT_EQ(hours(20), kHourExpired);
    EXPECT_EQ(event_scheduled_unplaced(20), 1);
}

TEST_F(EventTest, VisitsNeverRepeatAndAvoidTheirDays) {
    int retried = 0, seen78 = 0;
    for (int month : {6, 7, 12}) {
        for (int day = 1; day <= 28; day += 3) {
            for (int second : {0, 7, 13, 29, 41, 58}) {
                for (int previous : {0, 74, 75, 76, 77, 78, 79}) {
                    SCOPED_TRACE(testing::Message() << month << "-" << day << " s" << second << " p" << previous);
                    fresh_town();
                    now(2026, month, day, 9, 0, second);
                    save().visitor = static_cast<uint8_t>(previous);
                    ScriptedRandom random;
                    random.queue({0.5f});
                    event_next_visit(1);
                    const int v = save().visitor;
                    const uint16_t date = save().dates[4];
                    EXPECT_NE(v, previous);
                    EXPECT_FALSE(v == 75 && date == md(7, 4));
                    EXPECT_FALSE(v == 77 && date == md(12, 31));
                    EXPECT_EQ(save().dates[3], md(month, day));
                    EXPECT_EQ(event_new_period_word(), 15);
                    EXPECT_EQ(event_visit_year(), 2026);
                    const int start = save().dates[7] & 0xFF;
                    if (v == 75) EXPECT_EQ(start, 18);
                    if (v == 77) EXPECT_EQ(start, 21);
                    if (v == 74 || v == 76 || v == 79) EXPECT_EQ(start, 6);
                    if (v == 78) {
                        EXPECT_EQ(start, 16); // 12 + floor(0.5 x 8)
                        EXPECT_EQ(save().dates[5], date);
                        seen78++;
                    } else {
                        EXPECT_EQ(save().dates[5], event_date_add(date, 1));
                    }
                    // Work out the first candidate: a retry happened when it was 75 on July 4.
                    uint16_t person = 0;
                    std::memcpy(&person, common_data.save.players[0] + 0x10, 2);
                    const int weekday_now = rtc_weekday(2026, month, day);
                    int index = (2026 + person + weekday_now + day - month + 1) % 6;
                    static const int rotation[6] = {78, 76, 75, 74, 79, 77};
                    if (rotation[index] == previous) index = (index + 1) % 6;
                    const int rank = town_eval_rank();
                    const int d = (second * month + day) % (7 - rank);
                    const uint16_t first = event_date_add(md(month, day), d + 1 + (d == 0 ? 2 : 0));
                    if ((rotation[index] == 75 && first == md(7, 4)) || (rotation[index] == 77 && first == md(12, 31)))
                        retried++;
                }
            }
        }
    }
    EXPECT_GT(seen78, 0);
    EXPECT_GT(retried, 0); // a first candidate of 75 on July 4 or 77 on December 31 came up
}

TEST_F(EventTest, StoredPeriodHoldsUnlessForced) {
    now(2026, 5, 12, 9);
    save().visitor = 76;
    save().dates[3] = md(5, 10);
    save().dates[4] = md(5, 13);
    save().dates[5] = md(5, 14);
    event_visit_year() = 2026;
    event_next_visit(0);
    EXPECT_EQ(save().visitor, 76);
    EXPECT_EQ(save().dates[3], md(5, 10));
    now(2026, 5, 14, 6); // past its end hour 5 on the end date
    event_next_visit(0);
    EXPECT_NE(save().visitor, 76);
    EXPECT_EQ(save().dates[3], md(5, 14));
}

TEST_F(EventTest, SlotSetAReuseKindWAndTheNewYear) {
    now(2026, 5, 12, 10);
    event_init(&record, 0);
    uint8_t* a = event_slot_open(30, 'a');
    ASSERT_NE(a, nullptr);
    a[0] = 9;
    EXPECT_EQ(event_slot_open(30, 'a'), a); // reused, data zeroed
    EXPECT_EQ(a[0], 0);
    event_slot_open(31, 'w');
    event_slot_open(32, 'b');
    event_slot_open(33, 'w');
    event_slot_open(34, 'c');
    EXPECT_EQ(event_save_area().slot_a_used, 0x1Fu);
    uint8_t* reused = event_slot_open(35, 'd'); // takes the last 'w' slot
    EXPECT_EQ(reused, event_save_area().slot_a[3].data);
    EXPECT_EQ(event_slot_data(33, 'w'), nullptr);
    EXPECT_EQ(event_slot_open(36, 'w'), nullptr); // a 'w' never pushes out another
    EXPECT_EQ(event_slot_open(37, 'e'), event_save_area().slot_a[1].data);
    EXPECT_EQ(event_slot_open(38, 'e'), nullptr);
    EXPECT_EQ(event_slot_release(35, 'd'), 44);
    EXPECT_EQ(event_slot_release(35, 'd'), 0);

    // A slot opened in January for the event that began in December keeps the year before.
    fresh_town();
    build(2027, 1, 10);
    event_switch_on(62);
    uint8_t* winter = event_slot_open(62, 1);
    ASSERT_NE(winter, nullptr);
    EXPECT_EQ(event_save_area().slot_a[0].year, 2026);
    EXPECT_EQ(event_save_area().slot_a[0].begin_month, 12);
    EXPECT_EQ(event_save_area().slot_a[0].end_day, 17);
    uint8_t* off = event_slot_open(20, 2); // its event is not on
    ASSERT_NE(off, nullptr);
    now(2027, 1, 11, 10);
    event_slots_validate();
    EXPECT_EQ(event_slot_data(62, 1), winter);
    EXPECT_EQ(event_slot_data(20, 2), nullptr);
}

TEST_F(EventTest, SlotSetsBAndCAndThePlaces) {
    CollisionField field(3, 2);
    now(2026, 5, 12, 10);
    event_init(&record, 0);
    const EventScheduleRow row{{0x01, 0x01, 0x80}, {0x0C, 0x1F, 0x17}, 20};
    event_activate(md(5, 12), &row);
    for (int i = 0; i < 5; i++) EXPECT_NE(event_slot_b_open(40 + i, 0), nullptr);
    EXPECT_EQ(event_slot_b_open(50, 0), nullptr);
    // A released slot keeps its bytes; whoever reserves it next finds it cleared, while opening a
    // slot already held leaves its data alone.
    common_data.rt.events.b[1].data[0] = 7;
    common_data.rt.events.b[2].data[0] = 9;
    EXPECT_EQ(event_slot_b_release(41, 0), 44);
    EXPECT_EQ(event_slot_b_open(50, 0), common_data.rt.events.b[1].data);
    EXPECT_EQ(common_data.rt.events.b[1].data[0], 0);
    EXPECT_EQ(event_slot_b_open(42, 0), common_data.rt.events.b[2].data);
    EXPECT_EQ(common_data.rt.events.b[2].data[0], 9);

    EventPlace* place = event_slot_c_open(20, 81);
    ASSERT_NE(place, nullptr);
    Actor actor{};
    actor.name_id = 0x1234;
    actor.world.pos = {700.0f, 0.0f, 100.0f};
    place->id = 0x1234;
    place->flags = 1;
    event_slot_c_store_position(20, &actor);
    EXPECT_EQ(place->block_x, 1u);
    EXPECT_EQ(place->block_z, 0u);
    EXPECT_EQ(place->unit_x, 1u);
    EXPECT_EQ(place->unit_z, 2u);
    EXPECT_EQ(event_is_flagged(20, 2), 1);
    EXPECT_EQ(event_countdown(), 3);
    EXPECT_EQ(event_slot_c_place_taken(21, 1, 0), 1);
    EXPECT_EQ(event_slot_c_place_taken(20, 1, 0), 0);
    int32_t bx = -1, bz = -1;
    EXPECT_EQ(event_place(20, &bx, &bz), 0); // needs flag 16
    event_set_flags(20, 16);
    EXPECT_EQ(event_place(20, &bx, &bz), 1);
    EXPECT_EQ(bx, 1);
    EXPECT_EQ(bz, 0);
    // Without the store flag only the event is marked.
    place->flags = 0;
    actor.world.pos = {100.0f, 0.0f, 100.0f};
    event_slot_c_store_position(20, &actor);
    EXPECT_EQ(place->block_x, 1u);
    EXPECT_EQ(event_slot_c_release(20, 81), 20);
    event_runtime_clear();
    EXPECT_EQ(common_data.rt.events.b_used, 0);
}

// At play's end the day's event structures leave the inner blocks of the town field: every copy
// is taken away, the outer ring of blocks and the May marker (0x583A, which the daily pass keeps
// for several days) stay, and a field that is not the town is left alone.
TEST_F(EventTest, PlayEndSweepsEventStructuresFromTheInnerTownBlocks) {
    struct Put {
        int ux, uz;
        uint16_t code;
        uint16_t after;
    };
    // Field units: block column x 16 + unit x, block row x 16 + unit z; 4 x 3 blocks, inner (1-2, 1).
    const Put town[] = {
        {16 + 3, 16 + 4, 0x582C, 0},      // inner block (1, 1)
        {16 + 9, 16 + 9, 0x582C, 0},      // a second copy in the same block
        {32 + 5, 16 + 5, 0x5836, 0},      // inner block (2, 1)
        {32 + 6, 16 + 6, 0x5833, 0},      // inner block (2, 1)
        {16 + 7, 16 + 7, 0x583A, 0x583A}, // the May marker stays
        {16 + 8, 16 + 2, 0x5825, 0x5825}, // not an event structure
        {2, 16 + 2, 0x582C, 0x582C},      // outer column 0
        {48 + 2, 16 + 2, 0x5836, 0x5836}, // outer column 3
        {16 + 2, 2, 0x5833, 0x5833},      // outer row 0
        {32 + 2, 32 + 2, 0x582C, 0x582C}, // outer row 2
    };
    for (const uint16_t id : {uint16_t{0}, uint16_t{0x4000}}) {
        SCOPED_TRACE(id);
        CollisionField field(4, 3, id);
        for (const Put& p : town) field.item(p.ux, p.uz, p.code);
        event_item_sweep();
        for (const Put& p : town) {
            const uint16_t* items = field_block_items(p.ux >> 4, p.uz >> 4);
            ASSERT_NE(items, nullptr);
            EXPECT_EQ(items[(p.ux & 15) + 16 * (p.uz & 15)], id == 0 ? p.after : p.code) << p.ux << "," << p.uz;
        }
    }
}

TEST_F(EventTest, FrameSwitchesByTheHourAndRebuildsOnANewDay) {
    build(2026, 1, 1, 5);
    ASSERT_EQ(active().count(1), 1u);
    EXPECT_EQ(event_is_flagged(1, 1), 0);
    now(2026, 1, 1, 6);
    event_frame(&record);
    EXPECT_EQ(event_is_flagged(1, 1), 1);
    EXPECT_EQ(event_changed_test(1), 1);
    event_frame(&record); // the change bits last one frame
    EXPECT_EQ(event_changed_test(1), 0);
    // While a title demo plays or the town is in an exception state nothing changes.
    now(2026, 1, 1, 11);
    event_set_demo_play_no(1);
    event_frame(&record);
    EXPECT_EQ(event_is_flagged(1, 1), 1);
    event_set_demo_play_no(0);
    town.exception_state = 1;
    event_frame(&record);
    EXPECT_EQ(event_is_flagged(1, 1), 1);
    town.exception_state = 0;
    event_frame(&record);
    EXPECT_EQ(event_is_flagged(1, 1), 0);
    // A new day: yesterday's rows are gone, today's built; group C moves to D with the clock flag.
    now(2026, 1, 2, 11);
    event_frame(&record);
    EXPECT_EQ(active().count(1), 0u);
    EXPECT_EQ(save().dates[0], md(1, 2));
    EXPECT_EQ(record.change_kind, 2);
}

TEST_F(EventTest, RulesOfSingleRows) {
    // The 90 of June follows the 89 of the same build (the third Sunday, June 21 2026).
    std::set<int> day = build(2026, 6, 21);
    EXPECT_EQ(day.count(89), 1u);
    EXPECT_EQ(day.count(90), 1u);
    EXPECT_EQ(save().last_89_101, 89);
    day = build(2026, 6, 14);
    EXPECT_EQ(day.count(89), 0u);
    EXPECT_EQ(day.count(90), 0u);
    EXPECT_EQ(save().last_89_101, 255);
    // 28 ends on the first Saturday of June, 55 the day before the fourth Thursday of November.
    EXPECT_EQ(build(2026, 6, 6).count(28), 1u);
    EXPECT_EQ(build(2026, 6, 7).count(28), 0u);
    EXPECT_EQ(build(2026, 11, 25).count(55), 1u);
    EXPECT_EQ(build(2026, 11, 26).count(55), 0u);
    // 42: the week before the harvest moon.
    PackedDate moon{};
    ASSERT_EQ(lunar_harvest_moon_date(&moon, 2026), 1);
    const uint16_t full = md(moon.month, moon.day);
    const uint16_t first = event_date_add(full, -7), last = event_date_add(full, -1);
    EXPECT_EQ(build(2026, first >> 8, first & 0xFF).count(42), 1u);
    EXPECT_EQ(build(2026, last >> 8, last & 0xFF).count(42), 1u);
    EXPECT_EQ(build(2026, moon.month, moon.day).count(42), 0u);
    // 4 and 5 wait while a lighthouse week runs (begun 3 January: lit nights to the 10th, results to
    // the 20th); once it is over the record is cleared and the row kept.
    const auto lighthouse_begun = [](uint8_t month, uint8_t day) {
        uint8_t* week = lighthouse_week();
        std::memset(week, 0, 8);
        const uint16_t year = 2027;
        std::memcpy(week, &year, 2);
        week[2] = month;
        week[3] = day;
    };
    lighthouse_begun(1, 3);
    EXPECT_EQ(build(2027, 1, 20).count(4), 0u);
    EXPECT_EQ(lighthouse_week()[3], 3);
    EXPECT_EQ(build(2027, 1, 21).count(4), 1u);
    EXPECT_EQ(lighthouse_week()[3], 0);
    // 112: a planned bridge not yet built, from its day on.
    fresh_town();
    event_bridge_plan().flags = kBridgePlanned;
    event_bridge_plan().date = PackedDate{2026, 5, 11};
    EXPECT_EQ(build(2026, 5, 12).count(112), 1u);
    event_bridge_plan().date = PackedDate{2026, 5, 12};
    EXPECT_EQ(build(2026, 5, 12).count(112), 1u);
    event_bridge_plan().date = PackedDate{2026, 5, 13};
    EXPECT_EQ(build(2026, 5, 12).count(112), 0u);
    event_bridge_plan().flags = kBridgePlanned | kBridgeBuilt;
    event_bridge_plan().date = PackedDate{2026, 5, 11};
    EXPECT_EQ(build(2026, 5, 12).count(112), 0u);
    // 114 on the roaming days, 115 by the day kind.
    fresh_town();
    save().roaming_day = md(5, 10);
    day = build(2026, 5, 12);
    EXPECT_EQ(save().roaming_kind, 114);
    EXPECT_EQ(day.count(114), 1u);
}

TEST_F(EventTest, SceneRulesForceTheirTypeForHourZero) {
    town.scene_entry_flag = 0;
    common_data.save.header.scene = 31;
    std::set<int> day = build(2026, 5, 12, 15);
    EXPECT_EQ(day.count(3), 1u);
    EXPECT_EQ(hours(3), 1u);              // hour 0 only
    EXPECT_EQ(event_is_flagged(3, 1), 1); // forced on by the update after the build
    now(2026, 5, 12, 16);
    event_update_hour();
    EXPECT_EQ(event_is_flagged(3, 1), 0);
    // With the entry flag set only the current scene's type is activated, not forced.
    town.scene_entry_flag = 1;
    build(2026, 5, 12, 15);
    EXPECT_EQ(hours(3), 1u);
    EXPECT_EQ(event_is_flagged(3, 1), 0);
    // Scene 9 brings 78 only while event flag 0 is set.
    common_data.save.header.scene = 9;
    EXPECT_EQ(build(2026, 5, 12, 15).count(78), 0u);
    event_flag_set(0);
    EXPECT_EQ(build(2026, 5, 12, 15).count(78), 1u);
}

TEST_F(EventTest, ChosenEventInTheEventScenes) {
    // New Year's Day in scene 15 at 10:55: type 1 ends at 10, so it is chosen and held.
    common_data.save.header.scene = 15;
    now(2026, 1, 1, 10, 55);
    event_init(&record, 2);
    EXPECT_EQ(event_state.chosen, 1);
    now(2026, 1, 1, 10, 54);
    event_init(&record, 2);
    EXPECT_EQ(event_state.chosen, -1);
}

TEST_F(EventTest, StartModes) {
    struct Case {
        int32_t play_no;
        int32_t scene;
        bool title;
        bool built;
    } cases[] = {
        {0, 0, false, true}, {0, 15, false, false}, {2, 0, false, false}, {0, 15, true, true}, {3, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.play_no << " " << c.scene << " " << c.title);
        fresh_town();
        event_set_demo_play_no(c.play_no);
        common_data.save.header.scene = static_cast<uint32_t>(c.scene);
        now(2026, 1, 1, 8);
        if (c.title)
            event_setup_start(&record);
        else
            event_setup_new_town(&record);
        EXPECT_EQ(event_entry(1) != nullptr, c.built);
    }
    event_set_demo_play_no(0);
}

TEST_F(EventTest, SceneStartMovesGroupCToDWhenTheClockSaysANewDay) {
    struct Case {
        int32_t mode;
        bool new_day;
        bool moved;
    };
    for (const Case c : {Case{1, true, true}, Case{2, true, true}, Case{1, false, false}, Case{0, true, false}}) {
        common_data.rt.events.flag_words[1] = 1u << 10 | 1u << 12; // group C of players 0 and 2
        if (c.new_day)
            clock_flags_set();
        else
            clock_flags_clear();
        now(2026, 5, 12, 12);
        event_init(&record, c.mode);
        const uint32_t expected = c.moved ? (1u << 14 | 1u << 16) : (1u << 10 | 1u << 12);
        EXPECT_EQ(common_data.rt.events.flag_words[1] & 0x3FFFCu, expected) << c.mode << " " << c.new_day;
    }
    clock_flags_clear();
}

TEST_F(EventTest, DebugLines) {
    build(2026, 1, 1, 8);
    RecordingPrinter printer;
    event_debug_print_active(printer.get());
    ASSERT_FALSE(printer.lines.empty());
    EXPECT_NE(printer.lines.front().find("  1"), std::string::npos);
    RecordingPrinter status;
    event_debug_print(status.get());
    ASSERT_EQ(status.lines.size(), 2u);
    EXPECT_NE(status.lines.back().find("........"), std::string::npos);
}

} // namespace
