// Player calendar marks: rolling forward and back, the twelve-month window, the special days'
// rules (the September one by the harvest moon) and the absent player.
#include "support/game/game_harness.h"

#include "game/m_calendar.h"

#include <gtest/gtest.h>

namespace {

using namespace orv::game_test;

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        common_data.rt.player_no = 0;
    }
    CalendarMarks& cal() { return *calendar_of(0); }
    void stored(int year, int month) {
        cal().year = static_cast<uint16_t>(year);
        cal().month = static_cast<uint8_t>(month);
    }
};

TEST_F(CalendarTest, LivesInThePlayerRecordAtItsOffset) {
    EXPECT_EQ(reinterpret_cast<uint8_t*>(calendar_of(2)), orv::game_test::player_record(2).at(0x234C));
    stored(2001, 3);
    EXPECT_EQ(*orv::game_test::player_record(0).at(0x234C + 100), 2001 & 0xFF);
    EXPECT_EQ(*orv::game_test::player_record(0).at(0x234C + 102), 3);
}

TEST_F(CalendarTest, MarkingTodayRollsForwardAndClearsTheYearBefore) {
    stored(2001, 2);
    cal().played[1] = 0x7;        // February 1-3
    cal().played[2] = 0xFFFFFFFF; // March of 2000
    cal().marked[2] = 0x10;
    set_game_now(rtc_at(2001, 3, 3, 10));
    calendar_mark_today();
    EXPECT_EQ(cal().played[2], 0x4u);
    EXPECT_EQ(cal().marked[2], 0u);
    EXPECT_EQ(cal().played[1], 0x7u);
    EXPECT_EQ(cal().year, 2001);
    EXPECT_EQ(cal().month, 3);
    // Twelve months apart: everything goes.
    stored(2000, 3);
    cal().played[1] = 0x7;
    calendar_mark_today();
    EXPECT_EQ(cal().played[1], 0u);
    EXPECT_EQ(cal().played[2], 0x4u);
    EXPECT_EQ(cal().year, 2001);
}

TEST_F(CalendarTest, ClockBackClearsTheDaysAfterAndEarlierMonths) {
    stored(2001, 5);
    cal().played[4] = (1u << 20) - 1; // 1-20 May
    set_game_now(rtc_at(2001, 5, 10, 8));
    calendar_mark_today();
    EXPECT_EQ(cal().played[4], (1u << 10) - 1);
    // March back to January: March and February go, January and December stay.
    stored(2001, 3);
    for (int m = 0; m < 12; m++) cal().played[m] = cal().marked[m] = 1;
    calendar_roll(0, 2001, 1, 31);
    EXPECT_EQ(cal().played[2], 0u);
    EXPECT_EQ(cal().marked[1], 0u);
    EXPECT_EQ(cal().played[0], 1u);
    EXPECT_EQ(cal().played[11], 1u);
    EXPECT_EQ(cal().played[3], 1u);
    EXPECT_EQ(cal().month, 3); // only marking today moves the stored month
    // A calendar never used is cleared by any roll.
    cal().year = 0;
    calendar_roll(0, 2001, 4, 4);
    EXPECT_EQ(cal().played[0], 0u);
}

TEST_F(CalendarTest, SpecialDaysClearByTheirRules) {
    reinterpret_cast<uint8_t*>(&common_data.save)[0x2418A] = 10; // the town's July day
    struct Case {
        int year, month, day;
        uint16_t bit;
        bool cleared;
    };
    const Case cases[] =
        {
            {2001, 11, 5, 0x40, true},  {2001, 11, 11, 0x40, false}, {2001, 11, 10, 0x40, true},
            {2001, 8, 11, 0x04, true},  {2001, 8, 12, 0x04, false},  {2001, 8, 20, 0x08, true},
            {2001, 8, 21, 0x08, false}, {2001, 7, 9, 0x02, true},    {2001, 7, 10, 0x02, false},
            {2002, 9, 20, 0x10, true},  {2002, 9, 21, 0x10, false}, // harvest moon 21 September 2002
            {2001, 9, 20, 0x10, false},                             // 2001's harvest moon is in October
            {2001, 10, 1, 0x20, false}, {2002, 10, 5, 0x20, false},  {2001, 12, 1, 0x40, false},
        };
    for (const Case& c : cases) {
        stored(c.year, c.month);
        cal().special = 0x7F;
        calendar_roll(0, c.year, c.month, c.day);
        EXPECT_EQ((cal().special & c.bit) == 0, c.cleared) << c.month << "/" << c.day;
        const uint16_t own = c.month == 8 ? 0x0C : c.bit;
        EXPECT_EQ(cal().special | own, 0x7F) << "only the month's own bits";
    }
    // Clearing a whole month clears its special bits (both of August).
    stored(2001, 7);
    cal().special = 0x7F;
    calendar_roll(0, 2001, 9, 30);
    EXPECT_EQ(cal().special, 0x7F & ~(0x04 | 0x08 | 0x10));
}

TEST_F(CalendarTest, MarksAndTheirWindow) {
    stored(2001, 6);
    set_game_now(rtc_at(2001, 6, 20, 12));
    calendar_mark(2001, 6, 17, 11);
    calendar_mark(2001, 6, 18, 42);
    calendar_mark(2001, 6, 19, kMarkNone);
    EXPECT_EQ(calendar_is_marked(2001, 6, 1, -1, 11), 1); // special types test their bit
    EXPECT_EQ(calendar_is_marked(2001, 6, 18, -1, 42), 1);
    EXPECT_EQ(calendar_is_marked(2001, 6, 17, 0, 42), 1);
    EXPECT_EQ(calendar_is_marked(2001, 6, 19, 0, 42), 0);
    EXPECT_EQ(calendar_is_marked(2001, 6, 18, 0, kMarkNone), 0);
    EXPECT_EQ(calendar_is_marked(2001, 6, 18, 1, 42), 0);
    // Type 17 tests the September or October bit by the month asked.
    cal().special = 0x10;
    EXPECT_EQ(calendar_is_marked(2000, 9, 1, 0, 17), 1);
    EXPECT_EQ(calendar_is_marked(2000, 10, 1, 0, 17), 0);
    // Marks of the month 12 back or of a later month are absent.
    cal().marked[5] = 1;
    EXPECT_EQ(calendar_is_marked(2000, 6, 1, 0, 42), 0);
    EXPECT_EQ(calendar_is_marked(2000, 7, 1, -1, 42), 0);
    cal().marked[6] = 1;
    EXPECT_EQ(calendar_is_marked(2000, 7, 1, -1, 42), 1);
    EXPECT_EQ(calendar_is_marked(2001, 7, 1, -1, 42), 0);
    EXPECT_EQ(calendar_months_between(2000, 11, 2001, 2), 3);
}

// Clearing the whole calendar (a stale one rolled, or a clear) clears its own fields only: the
// player's diary-sharing answer (0x23AE, "no" = 1) and the byte after it stay.
TEST_F(CalendarTest, ClearingKeepsTheDiarySharingAnswer) {
    const auto fill = [&] {
        for (int m = 0; m < 12; m++) cal().played[m] = cal().marked[m] = 0x5;
        cal().special = 0x41;
        *orv::game_test::player_record(0).at(0x23AE) = 1;
        *orv::game_test::player_record(0).at(0x23AF) = 7;
        *orv::game_test::player_record(0).at(0x23B3) = 9;
    };
    const auto cleared = [&](const char* how) {
        for (int m = 0; m < 12; m++) EXPECT_EQ(cal().played[m] | cal().marked[m], 0u) << how << m;
        EXPECT_EQ(cal().special, 0) << how;
        EXPECT_EQ(cal().year, 0) << how;
        EXPECT_EQ(cal().month, 0) << how;
        EXPECT_EQ(*orv::game_test::player_record(0).at(0x23AE), 1) << how;
        EXPECT_EQ(*orv::game_test::player_record(0).at(0x23AF), 7) << how;
        EXPECT_EQ(*orv::game_test::player_record(0).at(0x23B3), 9) << how;
    };
    fill();
    stored(2000, 3);
    calendar_roll(0, 2001, 4, 4); // more than eleven months on
    cleared("roll");
    fill();
    stored(2001, 4);
    calendar_clear(0);
    cleared("clear");
}

TEST_F(CalendarTest, NoCurrentPlayerDoesNothing) {
    stored(2001, 5);
    cal().played[4] = 0xFFFF;
    const CalendarMarks before = cal();
    common_data.rt.player_no = 4;
    set_game_now(rtc_at(2001, 5, 3, 12));
    calendar_mark_today();
    calendar_mark(2001, 5, 3, 42);
    calendar_roll(-1, 2001, 5, 1);
    calendar_clear(-1);
    EXPECT_EQ(calendar_of(-1), nullptr);
    EXPECT_EQ(calendar_is_marked(2001, 5, 3, -1, 42), 0);
    EXPECT_EQ(std::memcmp(&before, calendar_of(0), sizeof before), 0);
    calendar_clear(0);
    EXPECT_EQ(calendar_of(0)->played[4], 0u);
}

TEST_F(CalendarTest, AClockWithoutADateMarksNothing) {
    stored(2001, 5);
    cal().played[4] = 0x3;
    const CalendarMarks before = cal();
    for (const RtcDateTime& t :
         {RtcDateTime{}, rtc_at(2001, 0, 3, 12), rtc_at(2001, 5, 0, 12), rtc_at(2001, 13, 1, 12)}) {
        set_game_now(t);
        calendar_mark_today();
        EXPECT_EQ(std::memcmp(&before, &cal(), sizeof before), 0) << int(t.month) << "/" << int(t.day);
    }
}

} // namespace
