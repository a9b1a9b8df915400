// The event manager's day checks: birthdays passed between the last check and now sent once,
// across the year's end too; the 25 December letter; the 14 February letters scheduled up to the
// 21st, sent at 10:00 and dropped when the clock goes back; a set clock or an empty last stamp
// skipping only the letters; and the special day's notice record by kind with its year.
#include "support/game/event_town.h"

#include "actor/ac_carpet_exchanger.h"
#include "actor/control/ac_event_day.h"
#include "game/common_block.h"
#include "game/m_event_links.h"
#include "game/m_post_office.h"
#include "game/mail_letter.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

class EventDayTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    EventTown town{fakes};
    EventManagerWords& words = event_manager_words();
    EventNoticeRecord& notice = event_notice_record();

    void birthday(int p, int month, int day) {
        uint8_t* r = ::player_record(p);
        r[kPrBirthMonth] = static_cast<uint8_t>(month);
        r[kPrBirthDay] = static_cast<uint8_t>(day);
    }
    // The daily check at a time, after a last check at another; the letters it sent.
    std::vector<std::string> check(uint32_t last, int year, int month, int day, int hour = 0) {
        words.check_stamp = last;
        town.set_time(year, month, day, hour);
        town.log.clear();
        event_daily_check();
        return town.log;
    }
    std::vector<std::string> hourly(int year, int month, int day, int hour) {
        town.set_time(year, month, day, hour);
        town.log.clear();
        event_hourly_check();
        return town.log;
    }
    using Log = std::vector<std::string>;
};

TEST_F(EventDayTest, BirthdaysPassedByTheClockAreSentOnce) {
    make_town_player(1, "BOB     ");
    birthday(0, 5, 12);
    birthday(1, 5, 14);
    // From 10 May 12:00 to 15 May: both birthdays lie between.
    EXPECT_EQ(check(event_stamp(2003, 5, 10, 12), 2003, 5, 15), (Log{"birthday(0)", "birthday(1)"}));
    EXPECT_EQ(words.check_stamp, event_stamp(2003, 5, 15, 0));
    // The next day nothing is passed again.
    EXPECT_EQ(check(words.check_stamp, 2003, 5, 16), Log{});
    // The birthday itself at 00:00 counts on its day.
    EXPECT_EQ(check(event_stamp(2003, 5, 11, 23), 2003, 5, 12), Log{"birthday(0)"});
    // A player whose group-A flag is set gets none.
    event_flag_set(event_flag_no(1, 2 + 1));
    EXPECT_EQ(check(event_stamp(2003, 5, 10, 12), 2003, 5, 15), Log{"birthday(0)"});
}

TEST_F(EventDayTest, AcrossTheYearsEndBirthdaysFallInTheYearTheyBelongTo) {
    birthday(0, 12, 31);
    EXPECT_EQ(check(event_stamp(2003, 12, 30, 8), 2004, 1, 2), Log{"birthday(0)"});
    birthday(0, 1, 1);
    EXPECT_EQ(check(event_stamp(2003, 12, 30, 8), 2004, 1, 2), Log{"birthday(0)"});
    birthday(0, 1, 5);
    EXPECT_EQ(check(event_stamp(2003, 12, 30, 8), 2004, 1, 2), Log{});
}

TEST_F(EventDayTest, TheYearEndLetterGoesOutOnce25DecemberHasPassed) {
    EXPECT_EQ(check(event_stamp(2003, 12, 20, 9), 2003, 12, 26), Log{"year_end(0)"});
    EXPECT_EQ(check(event_stamp(2003, 12, 26, 0), 2003, 12, 27), Log{});
    EXPECT_EQ(check(event_stamp(2003, 12, 20, 9), 2003, 12, 24), Log{});
}

TEST_F(EventDayTest, ValentineLettersAreScheduledUntilThe21stAndSentAtTen) {
    EXPECT_EQ(check(event_stamp(2004, 2, 13, 23), 2004, 2, 14), Log{});
    EXPECT_EQ(words.letter_stamp, event_stamp(2004, 2, 14, 10));
    EXPECT_EQ(hourly(2004, 2, 14, 9), Log{});
    EXPECT_EQ(hourly(2004, 2, 14, 10), Log{"feb14"});
    EXPECT_EQ(words.letter_stamp, 0u);
    EXPECT_EQ(hourly(2004, 2, 14, 11), Log{});
    // Late in the month: scheduled up to the 21st, not on the 22nd.
    check(event_stamp(2004, 2, 10, 12), 2004, 2, 21);
    EXPECT_EQ(words.letter_stamp, event_stamp(2004, 2, 14, 10));
    words.letter_stamp = 0;
    check(event_stamp(2004, 2, 10, 12), 2004, 2, 22);
    EXPECT_EQ(words.letter_stamp, 0u);
    // Scheduled, then the clock goes back before the day: dropped without letters.
    words.letter_stamp = event_stamp(2004, 2, 14, 10);
    EXPECT_EQ(hourly(2004, 2, 13, 20), Log{});
    EXPECT_EQ(words.letter_stamp, 0u);
}

TEST_F(EventDayTest, ASetClockOrAnEmptyStampSkipsOnlyTheLettersAndTheNextCheckRuns) {
    birthday(0, 5, 12);
    // The clock was set: no letters, but the stamp moves on and both bytes are cleared.
    words.clock_changed = 1;
    words.pending_event = 1;
    EXPECT_EQ(check(event_stamp(2003, 5, 10, 12), 2003, 5, 15), Log{});
    EXPECT_EQ(words.check_stamp, event_stamp(2003, 5, 15, 0));
    EXPECT_EQ(words.clock_changed, 0);
    EXPECT_EQ(words.pending_event, 0);
    // A new town's stamp 0: no letters, and the stamp is taken so later checks work.
    EXPECT_EQ(check(0, 2003, 5, 15), Log{});
    EXPECT_EQ(words.check_stamp, event_stamp(2003, 5, 15, 0));
    birthday(0, 5, 16);
    EXPECT_EQ(check(words.check_stamp, 2003, 5, 16), Log{"birthday(0)"});
}

TEST_F(EventDayTest, TheSpecialDaysNoticeRecordTakesItsKindStartHourAndYear) {
    struct Case {
        uint8_t code;
        uint32_t kind;
        uint8_t hour;
    };
    const Case cases[] = {{0x4A, 3, 6}, {0x4C, 1, 6}, {0x4D, 5, 21}, {0x4F, 4, 6}};
    town.set_time(2003, 11, 20, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::memset(&notice, 0xAA, sizeof notice);
        words.special_code = c.code;
        words.special_date = 3 << 8 | 5; // 5 March: next year
        event_special_day_prepare();
        EXPECT_EQ(notice.zero, 0);
        EXPECT_EQ(notice.kind, c.kind);
        EXPECT_EQ(notice.start_hour, c.hour);
        EXPECT_EQ(notice.month, 3);
        EXPECT_EQ(notice.day, 5);
        EXPECT_EQ(notice.year, 2004);
    }
    // Kind 4 (the last case) clears six bytes of its data, kind 5 four.
    EXPECT_EQ(notice.data[5], 0);
    EXPECT_EQ(notice.data[6], 0xAA);
    std::memset(&notice, 0xAA, sizeof notice);
    words.special_code = 0x4D;
    words.special_date = 12 << 8 | 24; // later this year
    event_special_day_prepare();
    EXPECT_EQ(notice.year, 2003);
    EXPECT_EQ(notice.data[3], 0);
    EXPECT_EQ(notice.data[4], 0xAA);
}

// The notice is the head of the town's event data area: the carpet day's preparation clears the
// exchanger's count kept there, so every carpet day starts at the first fee.
TEST_F(EventDayTest, TheNoticeIsTheEventDataAreaThatTheDaysVisitorKeeps) {
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&notice), common_data.save.control_events);
    town.set_time(2003, 11, 20, 9);
    carpet_exchange_set_count(4);
    words.special_code = 0x4F;
    words.special_date = 11 << 8 | 23;
    event_special_day_prepare();
    EXPECT_EQ(carpet_exchange_count(), 0);
    EXPECT_EQ(notice.kind, 4u);
}

TEST_F(EventDayTest, TheManagerPreparesARequestedSpecialDayOnceAndChecksTheDateOnItsChange) {
    town.make_manager();
    words.special_request = 1;
    words.special_code = 0x4C;
    words.special_date = 12 << 8 | 1;
    birthday(0, 5, 10);
    words.check_stamp = event_stamp(2003, 5, 9, 20);
    town.frame();
    EXPECT_EQ(words.special_request, 0);
    EXPECT_EQ(notice.kind, 1u);
    EXPECT_EQ(notice.start_hour, 6);
    EXPECT_EQ(std::count(town.log.begin(), town.log.end(), "birthday(0)"), 1);
    town.frame();
    EXPECT_EQ(std::count(town.log.begin(), town.log.end(), "birthday(0)"), 1);
}

TEST_F(EventDayTest, ThePrizeDayNoticeNotesItsDateAndMailsTheLetter) {
    town.set_time(2003, 11, 20, 9);
    words.special_code = 0x48;
    words.special_date = 11 << 8 | 2; // already past this month: next year
    std::memset(&notice, 0xAA, sizeof notice);
    post_office_record()->broadcast_b_done = 1;
    post_office_record()->broadcast_b[kMailSenderKind] = 0;
    event_special_day_prepare();
    EXPECT_EQ(notice.kind, 2u);
    EXPECT_EQ(notice.start_hour, 18);
    uint16_t year = 0;
    std::memcpy(&year, notice.data, 2);
    EXPECT_EQ(year, 2004);
    EXPECT_EQ(notice.data[2], 11);
    EXPECT_EQ(notice.data[3], 2);
    EXPECT_EQ(notice.data[4], 18);
    // The notice waits in the post office's second broadcast slot with its kind and value.
    EXPECT_EQ(post_office_record()->broadcast_b_done, 0);
    EXPECT_EQ(post_office_record()->broadcast_b[kMailSenderKind], 54);
    EXPECT_EQ(post_office_record()->broadcast_b[kMailType], 3);
}

} // namespace
