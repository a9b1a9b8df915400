// The date-time library: comparison, the weekday rules, carries and borrows, validity and the
// real-time clock with its offset and command-line overrides.
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_time.h"
#include "port/core/globals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Checks each field separately, so a failure names the field that is wrong. The weekday is
// compared too, so a row's expected value must carry the weekday the function really leaves
// behind, not merely the right date.
void expect_same(const RtcDateTime& got, const RtcDateTime& want) {
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.day, want.day);
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.sec, want.sec);
    EXPECT_EQ(got.weekday, want.weekday);
}

TEST(RtcDateTime, CompareNeverAnswersEqualAndMasksSelectFields) {
    const RtcDateTime noon = rtc_at(2001, 5, 1, 12);
    const RtcDateTime before = rtc_at(2001, 5, 1, 11, 59, 59);
    // The answer is 1 when the second time is not earlier than the first, and equal times fall on
    // that side; -1 means the second is earlier. date_compare below has the opposite sense, with
    // -1 when the first date is earlier, and it does answer 0 for equal dates.
    EXPECT_EQ(rtc_compare(&noon, &noon), 1);
    EXPECT_EQ(rtc_compare(&noon, &before), -1);
    EXPECT_EQ(rtc_compare(&before, &noon), 1);
    const RtcDateTime morning = rtc_at(2001, 5, 1, 8, 0, 0, 2), night = rtc_at(2001, 5, 1, 23, 0, 0, 5);
    // Both the hour and the weekday (2 and 5) differ here, so the same-day mask must ignore them,
    // while the full mask sees the difference.
    EXPECT_EQ(rtc_equal_fields(&morning, &night, kRtcSameDay), 1);
    EXPECT_EQ(rtc_equal_fields(&morning, &night, kRtcAll), 0);
    EXPECT_EQ(rtc_equal_fields(&kRtcEmpty, &kRtcEmpty, kRtcAll), 1);
    EXPECT_EQ(date_compare(2001, 1, 1, 2001, 1, 2), -1);
    // A year of 0xFFFF ranks as a very late year; read as a signed -1 it would come before 2001.
    EXPECT_EQ(date_compare(0xFFFF, 1, 1, 2001, 12, 31), 1);
    EXPECT_EQ(date_compare(2001, 3, 4, 2001, 3, 4), 0);
}

TEST(RtcDateTime, WeekdaysAndNthWeekdays) {
    // Weekdays count from Sunday as 0, so Monday 2001-01-01 is 1 and Saturday 2000-01-01 is 6.
    // Dates before 1901 and impossible dates answer 2, the same value as the origin day
    // 1901-01-01.
    EXPECT_EQ(rtc_weekday(2001, 1, 1), 1);
    EXPECT_EQ(rtc_weekday(2000, 1, 1), 6);
    EXPECT_EQ(rtc_weekday(1901, 1, 1), 2);
    EXPECT_EQ(rtc_weekday(1900, 12, 31), 2); // before the origin
    EXPECT_EQ(rtc_weekday(2001, 2, 30), 2);  // invalid
    // The arguments are year, month, which occurrence, then weekday: the fourth Thursday of
    // November 2001 is the 22nd.
    EXPECT_EQ(rtc_nth_weekday(2001, 11, 4, 4), 22);
    // April 2001 has five Mondays (2, 9, 16, 23, 30); February 2001 four (5, 12, 19, 26).
    EXPECT_EQ(rtc_nth_weekday(2001, 4, 5, 1), 30);
    // There is no fifth Monday in this month, so the answer falls back to the last one.
    EXPECT_EQ(rtc_nth_weekday(2001, 2, 5, 1), 26);
    EXPECT_EQ(rtc_nth_weekday(2001, 2, 1, 4), 1);
}

TEST(RtcDateTime, AdditionsCarryAndKeepTheWeekday) {
    // Each row applies one operation in place. The first row crosses a year, yet its weekday stays
    // 1: the additions move the date and leave the weekday to the caller. The second carries
    // twice, as 3690 s is 1 h 1 min 30 s and 00:00:30 becomes 01:02:00. Adding 12 months to
    // December must give December again, the case where a plain remainder by 12 would yield month
    // 0.
    struct Row {
        RtcDateTime start;
        void (*op)(RtcDateTime*, int32_t);
        int32_t n;
        RtcDateTime want;
    } rows[] = {
        {rtc_at(2001, 12, 31, 23, 59, 59, 1), rtc_add_seconds, 1, rtc_at(2002, 1, 1, 0, 0, 0, 1)},
        {rtc_at(2001, 1, 1, 0, 0, 30), rtc_add_seconds, 3690, rtc_at(2001, 1, 1, 1, 2, 0)},
        {rtc_at(2004, 2, 28, 12), rtc_add_days, 1, rtc_at(2004, 2, 29, 12)},
        {rtc_at(2001, 2, 28, 12), rtc_add_days, 1, rtc_at(2001, 3, 1, 12)},
        {rtc_at(2001, 12, 5), rtc_add_months, 1, rtc_at(2002, 1, 5)},
        {rtc_at(2001, 12, 5), rtc_add_months, 12, rtc_at(2002, 12, 5)},
        {rtc_at(2001, 3, 5, 22), rtc_add_hours, 26, rtc_at(2001, 3, 7, 0)},
    };
    for (const Row& row : rows) {
        RtcDateTime t = row.start;
        row.op(&t, row.n);
        expect_same(t, row.want);
    }
    RtcDateTime t = rtc_at(2001, 1, 31, 23, 59, 50);
    // A duration uses the same struct as a date, so zero month and day are legal here. One year
    // and 10 seconds take 2001-01-31 23:59:50 to 2002-01-31 and then over midnight to February
    // 1st.
    const RtcDateTime duration = rtc_at(1, 0, 0, 0, 0, 10);
    rtc_add(&t, &duration);
    expect_same(t, rtc_at(2002, 2, 1));
}

TEST(RtcDateTime, SubtractionsBorrow) {
    // The month rows cover each side of the year border: 3 - 2 stays in January, 3 - 3 reaches 0
    // and becomes December of the year before, and 3 - 16 = -13 needs two years borrowed, giving
    // month 11 of 1999.
    struct Row {
        RtcDateTime start;
        void (*op)(RtcDateTime*, int32_t);
        int32_t n;
        RtcDateTime want;
    } rows[] = {
        {rtc_at(2004, 3, 1), rtc_sub_days, 1, rtc_at(2004, 2, 29)},
        {rtc_at(2001, 1, 1), rtc_sub_days, 1, rtc_at(2000, 12, 31)},
        {rtc_at(2001, 3, 10, 1), rtc_sub_hours, 25, rtc_at(2001, 3, 9, 0)},
        {rtc_at(2001, 3, 10, 1, 0, 0), rtc_sub_seconds, 1, rtc_at(2001, 3, 10, 0, 59, 59)},
        {rtc_at(2001, 3, 10, 0, 0, 0), rtc_sub_minutes, 61, rtc_at(2001, 3, 9, 22, 59)},
        {rtc_at(2001, 3, 10), rtc_sub_months, 3, rtc_at(2000, 12, 10)},
        {rtc_at(2001, 3, 10), rtc_sub_months, 16, rtc_at(1999, 11, 10)},
        {rtc_at(2001, 3, 10), rtc_sub_months, 2, rtc_at(2001, 1, 10)},
        {rtc_at(2001, 3, 10), rtc_sub_years, 5, rtc_at(1996, 3, 10)},
    };
    for (const Row& row : rows) {
        RtcDateTime t = row.start;
        row.op(&t, row.n);
        expect_same(t, row.want);
    }
}

TEST(RtcDateTime, DayCountsAndMinutes) {
    const RtcDateTime a = rtc_at(2001, 12, 30), b = rtc_at(2002, 1, 2);
    // This count runs from the first date to the second and is never negative: reversed arguments
    // or an invalid date give 0. date_days_diff is the signed one, and it counts the leap day:
    // February 27th to March 2nd 2004 is 4.
    EXPECT_EQ(rtc_days_between(&a, &b), 3);
    EXPECT_EQ(rtc_days_between(&b, &a), 0);
    const RtcDateTime bad = rtc_at(2001, 2, 29);
    EXPECT_EQ(rtc_days_between(&a, &bad), 0);
    const PackedDate p{2004, 2, 27}, q{2004, 3, 2};
    EXPECT_EQ(date_days_diff(&p, &q), 4);
    EXPECT_EQ(date_days_diff(&q, &p), -4);
    EXPECT_EQ(date_days_diff(&p, &p), 0);
    const RtcDateTime day1 = rtc_at(2001, 6, 1, 9, 30), day2 = rtc_at(2001, 6, 2, 9, 30);
    // Here the later time comes first, the reverse of rtc_days_between.
    EXPECT_EQ(rtc_minutes_between(&day2, &day1), 1440);
    const RtcDateTime almost = rtc_at(2001, 6, 1, 9, 31, 59);
    // 119 seconds make 1 minute, and -1 the other way round, so the result is cut toward zero and
    // not down to -2.
    EXPECT_EQ(rtc_minutes_between(&almost, &day1), 1);
    EXPECT_EQ(rtc_minutes_between(&day1, &almost), -1);
    RtcDateTime filled;
    // The target starts uninitialised, so this call has to write each field compared below,
    // including the weekday, which it works out from the date (a Friday).
    date_from_ymd(&filled, &p);
    expect_same(filled, rtc_at(2004, 2, 27, 0, 0, 0, 5));
    PackedDate back;
    date_from_datetime(&back, &day2);
    EXPECT_EQ(back.year, 2001);
    EXPECT_EQ(back.month, 6);
    EXPECT_EQ(back.day, 2);
}

TEST(RtcDateTime, ValidityRanges) {
    // The two checks are not opposites, so each row states both answers. rtc_is_valid knows month
    // lengths, takes years 1901 to 2999 and ignores the weekday. rtc_is_invalid also objects to
    // the years 1901 and 2000 and to weekday 7, but tests the day only against 31, so February
    // 29th 2001 passes neither check.
    struct Row {
        RtcDateTime t;
        int valid, invalid;
    } rows[] = {
        {rtc_at(2999, 12, 31, 23, 59, 59), 1, 0},
        {rtc_at(3000, 1, 1), 0, 1},
        {rtc_at(2000, 6, 1), 1, 1},
        {rtc_at(1901, 1, 1), 1, 1},
        {rtc_at(1900, 12, 31), 0, 1},
        {rtc_at(2001, 2, 29), 0, 0},
        {rtc_at(2001, 4, 31), 0, 0},
        {rtc_at(2001, 1, 1, 24), 0, 1},
        {rtc_at(2001, 1, 1, 0, 60), 0, 1},
        {rtc_at(2001, 1, 1, 0, 0, 60), 0, 1},
        {rtc_at(2001, 13, 1), 0, 1},
        {rtc_at(2001, 1, 0), 0, 1},
        {rtc_at(2001, 1, 1, 0, 0, 0, 7), 1, 1},
        {rtc_at(2001, 1, 32), 0, 1},
    };
    for (const Row& row : rows) {
        // The unary plus promotes month and day to int, so byte-sized fields print as numbers and
        // not as characters.
        EXPECT_EQ(rtc_is_valid(&row.t), row.valid) << row.t.year << "-" << +row.t.month << "-" << +row.t.day;
        EXPECT_EQ(rtc_is_invalid(&row.t), row.invalid) << row.t.year << "-" << +row.t.month << "-" << +row.t.day;
    }
}

// The command-line overrides back to none when a test ends.
struct Overrides {
    // The overrides are globals that outlive a test, so they are cleared on entry as well as on
    // exit; -1 in a field means no override.
    Overrides() { set(-1, -1, -1, -1, -1, -1); }
    ~Overrides() { set(-1, -1, -1, -1, -1, -1); }
    void set(int year, int month, int day, int hour, int minute, int second) {
        pc_override_year = year;
        pc_override_month = month;
        pc_override_day = day;
        pc_override_hour = hour;
        pc_override_minute = minute;
        pc_override_second = second;
    }
};

class RealTimeClock : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        // With source 1 the time is read from the console clock plus the saved offset; with 0 the
        // game clock's own record is used.
        game_clock().source = 1;
        // A reading without overrides: overrides given later start the clock afresh.
        RtcDateTime t;
        rtc_read_clock(&t);
    }
    FixedClock console;
    Overrides overrides;
};

TEST_F(RealTimeClock, SetNowKeepsAnOffsetThatFollowsConsoleTime) {
    const RtcDateTime wanted = rtc_at(2001, 5, 1, 10, 20, 30);
    rtc_set_now(&wanted);
    RtcDateTime t;
    rtc_now(&t);
    // The weekday was not given to rtc_set_now, yet it reads back as 2 (Tuesday): it is derived
    // from the date on this path.
    expect_same(t, rtc_at(2001, 5, 1, 10, 20, 30, 2));
    console.advance_ns(90'000'000'000); // 90 s
    rtc_now(&t);
    expect_same(t, rtc_at(2001, 5, 1, 10, 22, 0, 2));
    EXPECT_EQ(rtc_clock_stopped(), 0);
    // Own time: rtc_now and rtc_set_now use the game clock's record, not the offset.
    const int64_t offset = common_data.save.clock_offset;
    game_clock().source = 0;
    const RtcDateTime own = rtc_at(2001, 7, 7, 7, 7, 7);
    rtc_set_now(&own);
    EXPECT_EQ(common_data.save.clock_offset, offset);
    rtc_now(&t);
    expect_same(t, own);
    game_clock().source = 1;
    // Stepping has the same effect as source 0: the record is returned although the source is back
    // to 1.
    game_clock().stepping = 1;
    rtc_now(&t);
    expect_same(t, own);
}

// The overrides replace the fields of the reading at their start and the clock runs on from
// there: past the minute and past midnight, never back.
TEST_F(RealTimeClock, OverridesSetWhereTheClockStartsAndAreNeverStored) {
    const RtcDateTime wanted = rtc_at(2001, 5, 1, 10, 20, 30);
    rtc_set_now(&wanted);
    const int64_t offset = common_data.save.clock_offset;
    RtcDateTime t;
    // February 30th of a leap year is normalised to March 1st; the year override lands after the
    // month.
    overrides.set(2004, 2, 30, -1, -1, 0);
    rtc_now(&t);
    expect_same(t, rtc_at(2004, 3, 1, 10, 20, 0, 1));
    // Changed overrides start again from the underlying reading, not from the overridden one: the
    // date returns to May 1st 2001 and the seconds to 30.
    overrides.set(-1, -1, -1, 23, 5, -1);
    rtc_now(&t);
    expect_same(t, rtc_at(2001, 5, 1, 23, 5, 30, 2));
    console.advance_ns(90'000'000'000); // 90 s
    rtc_now(&t);
    expect_same(t, rtc_at(2001, 5, 1, 23, 7, 0, 2));
    console.advance_ns(23 * 3'600'000'000'000); // 23 hours
    rtc_now(&t);
    expect_same(t, rtc_at(2001, 5, 2, 22, 7, 0, 3));
    // Without overrides the underlying clock shows through, having run on all the while: 10:20:30
    // plus 90 s plus 23 hours is 09:22:00 on May 2nd.
    overrides.set(-1, -1, -1, -1, -1, -1);
    rtc_now(&t);
    expect_same(t, rtc_at(2001, 5, 2, 9, 22, 0, 3));
    EXPECT_EQ(common_data.save.clock_offset, offset);
}

} // namespace
