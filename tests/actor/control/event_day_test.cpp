// The event manager's day checks: birthdays passed between the last check and now sent once,
// across the year's end too; the 25 December letter; the 14 February letters scheduled up to the
// 21st, sent at 10:00 and dropped when the clock goes back; a clock set in the clock window or an
// empty last stamp skipping only the letters; the special day's notice record by kind with its
// year, prepared when the calendar chose a new visit, and its visitors' records where the save
// layer converts them.
#include "support/game/event_town.h"

#include "actor/control/ac_event_day.h"
#include "actor/special/ac_carpet_exchanger.h"
#include "actor/special/ac_item_trader.h"
#include "actor/special/ac_tent_shop.h"
#include "actor/special/car_push_record.h"
#include "actor/structure/ac_br_shop.h"
#include "actor/structure/ac_buggy.h"
#include "actor/structure/ac_room_sale.h"
#include "actor/structure/structure_actor.h"
#include "actor/special/tent_shop_record.h"
#include "game/common_block.h"
#include "game/m_clock_setting.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_field_info.h"
#include "game/m_player_lib.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_post_office.h"
#include "game/m_shop.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "port/save/record_bswap.h"
#include "port/save/save_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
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
    EventSaveArea& calendar = event_save_area();

    void TearDown() override { clock_setting_pending() = {}; }
    // The calendar's chosen visit: the visitor's type and the visit date.
    void chosen(uint8_t visitor, int month, int day) {
        calendar.visitor = visitor;
        calendar.dates[4] = static_cast<uint16_t>(month << 8 | day);
    }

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
    // The notice record holds a day of the kind from the hour on the date.
    void expect_notice(uint32_t kind, int hour, int year, int month, int day) {
        EXPECT_EQ(notice.kind, kind);
        EXPECT_EQ(notice.start_hour, hour);
        EXPECT_EQ(notice.day, day);
        EXPECT_EQ(notice.month, month);
        EXPECT_EQ(notice.year, year);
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
    // The clock was set in the clock window: no letters, but the stamp moves on and both bytes
    // are cleared.
    clock_setting_pending().changed = 1;
    words.pending_event = 1;
    EXPECT_EQ(check(event_stamp(2003, 5, 10, 12), 2003, 5, 15), Log{});
    EXPECT_EQ(words.check_stamp, event_stamp(2003, 5, 15, 0));
    EXPECT_EQ(clock_setting_pending().changed, 0);
    EXPECT_EQ(words.pending_event, 0);
    // A new town's stamp 0: no letters, and the stamp is taken so later checks work.
    EXPECT_EQ(check(0, 2003, 5, 15), Log{});
    EXPECT_EQ(words.check_stamp, event_stamp(2003, 5, 15, 0));
    birthday(0, 5, 16);
    EXPECT_EQ(check(words.check_stamp, 2003, 5, 16), Log{"birthday(0)"});
}

// Played days: the manager checks each new date; a date reached by setting the clock in the clock
// window sends no letters, and the next date change sends them again.
TEST_F(EventDayTest, SettingTheClockSkipsThatDaysCheckInPlay) {
    birthday(0, 5, 12);
    birthday(1, 5, 20);
    make_town_player(1, "BOB     ");
    town.set_time(2003, 5, 10, 9);
    town.make_manager();
    town.frame();
    ASSERT_EQ(words.check_stamp, event_stamp(2003, 5, 10, 9));
    // The player sets the clock forward to 14 May, past the first birthday.
    clock_setting_pending().changed = 1;
    town.set_time(2003, 5, 14, 9);
    town.log.clear();
    town.frame();
    EXPECT_EQ(std::count(town.log.begin(), town.log.end(), "birthday(0)"), 0);
    EXPECT_EQ(clock_setting_pending().changed, 0);
    EXPECT_EQ(words.check_stamp, event_stamp(2003, 5, 14, 9));
    // Days played on from there: the second birthday comes on its day.
    town.set_time(2003, 5, 20, 9);
    town.frame();
    EXPECT_EQ(std::count(town.log.begin(), town.log.end(), "birthday(0)"), 0);
    EXPECT_EQ(std::count(town.log.begin(), town.log.end(), "birthday(1)"), 1);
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
        chosen(c.code, 3, 5); // 5 March: next year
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
    chosen(0x4D, 12, 24); // later this year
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
    chosen(0x4F, 11, 23);
    event_special_day_prepare();
    EXPECT_EQ(carpet_exchange_count(), 0);
    EXPECT_EQ(notice.kind, 4u);
}

TEST_F(EventDayTest, TheManagerPreparesTheDayOfANewVisitOnceAndChecksTheDateOnItsChange) {
    town.make_manager();
    calendar.new_period = 1;
    chosen(0x4C, 12, 1);
    birthday(0, 5, 10);
    words.check_stamp = event_stamp(2003, 5, 9, 20);
    town.frame();
    EXPECT_EQ(calendar.new_period, 0);
    EXPECT_EQ(notice.kind, 1u);
    EXPECT_EQ(notice.start_hour, 6);
    EXPECT_EQ(std::count(town.log.begin(), town.log.end(), "birthday(0)"), 1);
    notice.kind = 5;
    town.frame();
    EXPECT_EQ(notice.kind, 5u);
    EXPECT_EQ(std::count(town.log.begin(), town.log.end(), "birthday(0)"), 1);
}

// A visit that ran out unplayed: the next scene start chooses the next visit (the day after the
// fourth Thursday of November, 28 November 2003, forces the travelling sale, 75) and the manager's
// next frame prepares that day as it prepares one chosen when a visit ends: a notice of kind 2 at
// 18:00 on 28 November.
TEST_F(EventDayTest, AVisitChosenAtASceneStartIsPreparedToo) {
    town.make_manager();
    chosen(79, 11, 13);
    calendar.dates[3] = 11 << 8 | 10;
    calendar.dates[5] = 11 << 8 | 14;
    event_visit_year() = 2003;
    calendar.new_period = 0;
    std::memset(&notice, 0xAA, sizeof notice);
    town.set_time(2003, 11, 27, 9);
    event_init_play(&town.record());
    ASSERT_EQ(calendar.visitor, 75);
    ASSERT_EQ(calendar.dates[4], 11 << 8 | 28);
    town.frame();
    EXPECT_EQ(calendar.new_period, 0);
    expect_notice(2, 18, 2003, 11, 28);
}

// Every goods list of the kinds given holds one item, so every draw is known; the lists before
// come back afterwards.
class OneItemGoods {
public:
    explicit OneItemGoods(std::initializer_list<std::pair<int, uint16_t>> items) {
        for (int k = 0; k < kGoodsKinds; k++)
            for (int t = 0; t < kGoodsListTypes; t++) saved_[k].lists[t] = goods_list(k, t);
        for (auto [kind, item] : items) {
            lists_[kind][0] = item;
            GoodsKindLists l{};
            for (const uint16_t*& list : l.lists) list = lists_[kind];
            goods_install_lists(kind, l);
        }
    }
    ~OneItemGoods() {
        for (int k = 0; k < kGoodsKinds; k++) goods_install_lists(k, saved_[k]);
    }

private:
    GoodsKindLists saved_[kGoodsKinds]{};
    uint16_t lists_[kGoodsKinds][2]{};
};

// The event data area (0x20498-0x2054F) as the save layer stores it, and back.
std::vector<uint8_t> stored_event_area() {
    auto save = std::make_unique<Save_t>();
    std::memcpy(save.get(), &common_data.save, sizeof(Save_t));
    pc_bswap_save(save.get(), 0, 0);
    const auto* area = reinterpret_cast<const uint8_t*>(save.get()) + 0x20498;
    std::vector<uint8_t> stored(area, area + sizeof common_data.save.control_events);
    pc_bswap_save(save.get(), 1, 0);
    EXPECT_EQ(std::memcmp(area, common_data.save.control_events, sizeof common_data.save.control_events), 0)
        << "the stored area does not load back as it was";
    return stored;
}
using Bytes = std::vector<uint8_t>;
Bytes bytes(const Bytes& area, size_t at, size_t n) {
    return {area.begin() + static_cast<std::ptrdiff_t>(at), area.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

TEST_F(EventDayTest, ThePrizeDayNoticeNotesItsDateAndMailsTheLetter) {
    OneItemGoods goods{{0, 0x1100}, {1, 0x2010}, {2, 0x2410}};
    town.set_time(2003, 11, 20, 9);
    chosen(0x48, 11, 2); // already past this month: next year
    std::memset(&notice, 0xAA, sizeof notice);
    post_office_record()->broadcast_b_done = 1;
    post_office_record()->broadcast_b[kMailPaper] = 0;
    event_special_day_prepare();
    EXPECT_EQ(notice.kind, 2u);
    EXPECT_EQ(notice.start_hour, 18);
    // The sale's record: no buyers, no sales, the day at 18:00 and one prize of each category.
    const tent_shop_record& sale = *tent_shop();
    EXPECT_EQ(sale.sold_out.year, 2004);
    EXPECT_EQ(sale.sold_out.month, 11);
    EXPECT_EQ(sale.sold_out.day, 2);
    EXPECT_EQ(sale.sold_out.hour, 18);
    EXPECT_EQ(sale.sales, 0);
    EXPECT_EQ(sale.goods[0], 0x1100);
    EXPECT_EQ(sale.goods[1], 0x2010);
    EXPECT_EQ(sale.goods[2], 0x2410);
    // The notice waits in the post office's second broadcast slot on its stationery with its type.
    EXPECT_EQ(post_office_record()->broadcast_b_done, 0);
    EXPECT_EQ(post_office_record()->broadcast_b[kMailPaper], 54);
    EXPECT_EQ(post_office_record()->broadcast_b[kMailType], 3);
    // Stored: the date at +0x34 (year at +0x3A), the goods at +0x44, each word big-endian.
    const std::vector<uint8_t> stored = stored_event_area();
    EXPECT_EQ(bytes(stored, 0x08, 4), (Bytes{0, 0, 0, 2}));
    EXPECT_EQ(bytes(stored, 0x34, 8), (Bytes{0, 0, 18, 2, 0, 11, 0x07, 0xD4}));
    EXPECT_EQ(bytes(stored, 0x44, 6), (Bytes{0x11, 0x00, 0x20, 0x10, 0x24, 0x10}));
}

// A shop event day: its start and end on the day, the goods named in the notice and the list they
// come from as the floor's variant, stored where the shop and the save layer read them.
TEST_F(EventDayTest, TheShopDaysNoticeKeepsItsDatesGoodsAndFloorVariant) {
    // 13 November: day & 3 = 1 picks list 3; a shop of level 3 at second 2 names 3 goods.
    OneItemGoods goods{{3, 0x2605}};
    shop_record()->shop_flags = static_cast<uint16_t>((shop_record()->shop_flags & ~3u) | 3u);
    town.set_time(2003, 11, 10, 9, 0, 2);
    chosen(78, 11, 13);
    calendar.dates[7] = 15; // the visit's start hour
    std::memset(&notice, 0xAA, sizeof notice);
    post_office_record()->broadcast_b_done = 1;
    event_special_day_prepare();
    EXPECT_EQ(notice.kind, 0u);
    EXPECT_EQ(notice.start_hour, 15);
    EXPECT_EQ(event_special_day(), 11 << 8 | 13);
    EXPECT_EQ(post_office_record()->broadcast_b_done, 0);
    EXPECT_EQ(post_office_record()->broadcast_b[kMailPaper], 55);
    EXPECT_EQ(post_office_record()->broadcast_b[kMailType], 2);
    const std::vector<uint8_t> stored = stored_event_area();
    EXPECT_EQ(bytes(stored, 0x00, 12), (Bytes{0, 0, 15, 13, 0xAA, 11, 0x07, 0xD3, 0, 0, 0, 0}));
    // Event start and end: 13 November 2003 from 15:00 to the closing of a shop of level 3 (22:00).
    EXPECT_EQ(bytes(stored, 0x0C, 8), (Bytes{0, 0, 15, 13, 0, 11, 0x07, 0xD3}));
    EXPECT_EQ(bytes(stored, 0x14, 8), (Bytes{0, 0, 22, 13, 0, 11, 0x07, 0xD3}));
    EXPECT_EQ(bytes(stored, 0x1C, 10), (Bytes{0x26, 0x05, 0x26, 0x05, 0x26, 0x05, 0, 0, 0, 0}));
    EXPECT_EQ(bytes(stored, 0x28, 4), (Bytes{0, 0, 0, 3}));
    shop_record()->shop_flags = static_cast<uint16_t>(shop_record()->shop_flags & ~3u);
}

// The shop's event day runs from the hour its visit was given to the shop's closing hour (22, or
// 23 at level 1); a start hour outside the shop's hours gives its opening (9, or 7 at level 1).
// A day in January prepared in December lies in the next year.
TEST_F(EventDayTest, TheShopsEventDayTakesItsVisitsStartHourAndTheShopsClosing) {
    OneItemGoods goods{{0, 0x1100}, {2, 0x2410}, {3, 0x2605}, {4, 0x2705}};
    struct Case {
        int level, month, day; // today, in 2003
        int visit_month, visit_day, visit_hour;
        int start, end, year;
    };
    const Case cases[] = {
        {0, 5, 11, 5, 16, 16, 16, 22, 2003}, {1, 5, 11, 5, 16, 19, 19, 23, 2003}, {3, 5, 11, 5, 16, 12, 12, 22, 2003},
        {0, 5, 11, 5, 16, 0, 9, 22, 2003},   {1, 5, 11, 5, 16, 3, 7, 23, 2003},   {0, 12, 29, 1, 1, 14, 14, 22, 2004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.visit_hour));
        shop_record()->shop_flags = static_cast<uint16_t>((shop_record()->shop_flags & ~3u) | c.level);
        town.set_time(2003, c.month, c.day, 9);
        chosen(78, c.visit_month, c.visit_day);
        calendar.dates[7] = static_cast<uint16_t>(c.visit_hour);
        event_special_day_prepare();
        EventShopDayTail day;
        std::memcpy(&day, event_notice_tail(), sizeof day);
        expect_notice(0, c.start, c.year, c.visit_month, c.visit_day);
        for (const RtcDateTime& t : {day.start, day.end}) {
            EXPECT_EQ(t.year, c.year);
            EXPECT_EQ(t.month, c.visit_month);
            EXPECT_EQ(t.day, c.visit_day);
        }
        EXPECT_EQ(day.start.hour, c.start);
        EXPECT_EQ(day.end.hour, c.end);
    }
    shop_record()->shop_flags = static_cast<uint16_t>(shop_record()->shop_flags & ~3u);
}

// The shop's event day as the shop plays it: the scene start of Sunday 11 May 2003 chooses the
// shop's event day for 16 May (the visit after 79), its start hour 12 + floor(0.5 x 8) = 16, and
// the manager prepares it. On that day the manager starts the event (flag 0) and the shop of
// level 0 (9:00 to 22:00) is open until an hour before the event, closed for it from 15:00,
// open for the event from 16:00 until it closes at 22:00. The next day is an ordinary day.
TEST_F(EventDayTest, TheShopPlaysTheEventDayThatTheManagerPrepared) {
    OneItemGoods goods{{0, 0x1100}, {2, 0x2410}, {3, 0x2605}, {4, 0x2705}};
    ScriptedRandom random;
    town.make_manager();
    calendar.visitor = 79;
    calendar.dates[3] = 5 << 8 | 5;
    calendar.dates[4] = 5 << 8 | 8;
    calendar.dates[5] = 5 << 8 | 9;
    event_visit_year() = 2003;
    calendar.new_period = 0;
    town.set_time(2003, 5, 11, 9);
    random.queue({0.5f});
    event_init_play(&town.record());
    ASSERT_EQ(calendar.visitor, 78);
    ASSERT_EQ(calendar.dates[4], 5 << 8 | 16);
    ASSERT_EQ(calendar.dates[7] & 0xFF, 16);
    town.frame();
    expect_notice(0, 16, 2003, 5, 16);

    // The day itself.
    town.set_time(2003, 5, 16, 5);
    game_clock().now.weekday = 5;
    event_init_play(&town.record());
    town.record().change_count++;
    town.frame();
    ASSERT_TRUE(event_flag_test(0)) << "the shop's event day is on";
    struct Hour {
        int hour, minute;
        int32_t state, day_kind;
    };
    const Hour hours[] = {
        {5, 30, kShopEnd, kShopDayOrdinary},       {6, 0, kShopPre, kShopDayOrdinary},
        {8, 59, kShopPre, kShopDayOrdinary},       {9, 0, kShopOpen, kShopDayOrdinary},
        {14, 59, kShopOpen, kShopDayOrdinary},     {15, 0, kShopPreEvent, kShopDayOrdinary},
        {15, 59, kShopPreEvent, kShopDayOrdinary}, {16, 0, kShopOpenEvent, kShopDayEvent},
        {21, 59, kShopOpenEvent, kShopDayEvent},   {22, 0, kShopEnd, kShopDayOrdinary},
        {23, 30, kShopEnd, kShopDayOrdinary},
    };
    for (const Hour& h : hours) {
        town.set_time(2003, 5, 16, h.hour, h.minute);
        EXPECT_EQ(shop_open_state(), h.state) << h.hour << ":" << h.minute;
        shop_update_state();
        EXPECT_EQ(shop_day_kind, h.day_kind) << h.hour << ":" << h.minute;
    }
    town.set_time(2003, 5, 17, 12);
    EXPECT_EQ(shop_open_state(), kShopOpen);
}

// The floor the shop shows on its event day is the one of the list the day's goods came from: the
// days 13-16 November (day & 3 = 1, 2, 3, 0) take the lists 3, 4, 2 and 0, which the shop floor
// (scene 9) lays out as its event variants "other", 4, 2 and 0 (layouts 356, 357, 358, 355);
// outside the event's hours the floor is the ordinary one (34).
TEST_F(EventDayTest, TheShopsEventFloorIsTheVariantOfTheDaysGoodsList) {
    OneItemGoods goods{{0, 0x1100}, {2, 0x2410}, {3, 0x2605}, {4, 0x2705}};
    const struct {
        int day;
        int32_t layout;
    } cases[] = {{13, 356}, {14, 357}, {15, 358}, {16, 355}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        town.set_time(2003, 11, 10, 9);
        chosen(78, 11, c.day);
        calendar.dates[7] = 15;
        event_special_day_prepare();
        ASSERT_EQ(notice.kind, 0u);
        event_flag_set(0);
        town.set_time(2003, 11, c.day, 16);
        shop_update_state();
        ASSERT_EQ(shop_day_kind, kShopDayEvent);
        EXPECT_EQ(shop_scene_layout(9), c.layout);
        town.set_time(2003, 11, c.day, 10);
        shop_update_state();
        EXPECT_EQ(shop_scene_layout(9), 34);
        event_flag_clear(0);
    }
    shop_day_kind = kShopDayOrdinary;
}

// Each visitor keeps its record after the notice's date and kind, as the save layer converts it:
// the car-push game's three players, count and rewards (kind 1), the sale's buyers, sales,
// bought items and goods (kind 2), the trader's traders, count and rewards (kind 3).
TEST_F(EventDayTest, TheVisitorsRecordsAreStoredInTheLayoutOfTheirKind) {
    town.set_time(2003, 11, 20, 9);
    uint8_t* me = ::player_record(0);
    common_data.rt.player_record = me;
    // The player's two ids (u16 at +16 and +18 of an identity: 0x4321 and 0x3012), as stored.
    const uint16_t native_ids[2] = {0x4321, 0x3012};
    std::memcpy(me + 16, native_ids, 4);
    const Bytes ids{0x43, 0x21, 0x30, 0x12};

    // Kind 1: one rewarded player with reward 0x1234.
    std::memset(common_data.save.control_events, 0, sizeof common_data.save.control_events);
    notice.kind = 1;
    car_push_rewards rewards{};
    std::memcpy(rewards.player[0], me, 20);
    rewards.count = 1;
    rewards.reward[0] = 0x1234;
    car_push_rewards_store(rewards);
    std::vector<uint8_t> stored = stored_event_area();
    EXPECT_EQ(bytes(stored, 0x0C + 16, 4), ids) << "the first player's ids";
    EXPECT_EQ(bytes(stored, 0x48, 4), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(bytes(stored, 0x4C, 2), (Bytes{0x12, 0x34}));

    // Kind 2: the sale's preparation, then one sale of its second good.
    chosen(0x4B, 11, 22);
    event_special_day_prepare();
    ASSERT_EQ(notice.kind, 2u);
    tent_shop()->goods[1] = 0x2311;
    tent_shop_record_sale(0x2311);
    stored = stored_event_area();
    EXPECT_EQ(bytes(stored, 0x0C + 16, 4), ids) << "the first buyer's ids";
    EXPECT_EQ(bytes(stored, 0x3C, 4), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(bytes(stored, 0x40, 2), (Bytes{0x23, 0x11}));
    EXPECT_EQ(bytes(stored, 0x34, 8), (Bytes{0, 0, 18, 22, 0, 11, 0x07, 0xD3}));

    // Kind 3: the trader's preparation, then two trades.
    chosen(0x4A, 11, 22);
    event_special_day_prepare();
    ASSERT_EQ(notice.kind, 3u);
    item_trade_record trades = item_trade_load();
    EXPECT_EQ(trades.count, 0);
    EXPECT_NE(player_id_is_empty(trades.trader[0]), 0);
    EXPECT_NE(player_id_is_empty(trades.trader[1]), 0);
    std::memcpy(trades.trader[1], me, 20);
    trades.count = 2;
    trades.reward[0] = 0x2501;
    trades.reward[1] = 0x2502;
    item_trade_store(trades);
    stored = stored_event_area();
    EXPECT_EQ(bytes(stored, 0x20 + 16, 4), ids) << "the second trader's ids";
    EXPECT_EQ(bytes(stored, 0x34, 4), (Bytes{0, 0, 0, 2}));
    EXPECT_EQ(bytes(stored, 0x38, 4), (Bytes{0x25, 0x01, 0x25, 0x02}));
    common_data.rt.player_record = nullptr;
}

// The stalls the manager starts open on their events' flags: the sale's start (0x4B) sets event
// flag 2, which opens the sale's stall (0x5826) and has the sale room's sale-item actor put the
// goods the day's preparation chose on their display units; the fortune teller's start (0x4D)
// sets event flag 5, which opens its tent (0x5827). Each finish clears its flag, so a stall or
// tent still standing by the player when its event is over stays shut.
TEST_F(EventDayTest, TheStallsTheManagerStartsOpenOnTheirEventFlagsAndTheSaleRoomShowsItsGoods) {
    OneItemGoods goods{{0, 0x1100}, {1, 0x20C4}, {2, 0x2410}};
    m_actor_register_profile(kBrShopProfile, &br_shop_profile);
    m_actor_register_profile(kTentProfile, &tent_profile);
    m_actor_register_profile(kRoomSaleProfile, &room_sale_profile);
    town.field.item(1 * 16 + 4, 2 * 16 + 5, 0x5810); // a house plot for the stalls
    town.make_manager();
    PlayState* play = town.play();
    const Actor* player = player_lib_get_actor(play);
    ASSERT_NE(player, nullptr);
    const struct {
        uint8_t visitor;
        int32_t type;
        int16_t profile;
        int day; // a day of its own, on which the manager lists the day's events anew
    } cases[] = {{0x4B, 0x4B, kBrShopProfile, 28}, {0x4D, 0x4D, kTentProfile, 29}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        town.set_time(2003, 11, c.day, 9);
        chosen(c.visitor, 11, c.day);
        event_special_day_prepare();
        town.activate(c.type, 1, 0x3FE00); // 9:00 to 17:59
        town.record().change_count++;
        town.frame();
        ASSERT_EQ(town.raw_flags(c.type) & 16, 16) << "started";
        // The field is set up anew (a block entered): the manager places the event.
        town.in_transition = true;
        town.frame();
        town.in_transition = false;
        town.frame();
        // A stall or tent built in front of the player, who stands at its door point: it is open
        // or opens within a few frames, or it stays shut.
        const auto opens = [&] {
            Actor* building = m_actor_spawn(&play->actors, play, c.profile, player->world.pos.x, 0.0f,
                                            player->world.pos.z - 60.0f, 0, 0, 0, 0, 0, -1, 0, -1, 255, -1);
            EXPECT_NE(building, nullptr);
            if (building == nullptr) return false;
            const auto* s = reinterpret_cast<const StructureActor*>(building);
            bool opening = false;
            for (int f = 0; f < 3 && !opening && building->move != nullptr; f++) {
                building->move(building, play);
                opening = s->action == kBrActionOpen || s->action == kBrActionOpening;
            }
            m_actor_delete(&play->actors, building, play);
            return opening;
        };
        EXPECT_TRUE(opens()) << "shut while its event runs";
        if (c.type == 0x4B) {
            // The sale room: the prepared goods on their display units, the furniture placed.
            uint16_t* units = field_block_items(0, 0);
            ASSERT_NE(units, nullptr);
            units[2 * 16 + 2] = units[4 * 16 + 2] = units[2 * 16 + 4] = 0x1234;
            ASSERT_EQ(tent_shop()->goods[0], 0x1100);
            Actor* room = m_actor_spawn(&play->actors, play, kRoomSaleProfile, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, -1, 0,
                                        -1, 255, -1);
            ASSERT_NE(room, nullptr);
            EXPECT_EQ(units[2 * 16 + 2], 0x1100) << "the sale's good is not on display";
            m_actor_delete(&play->actors, room, play);
        }
        // The event's hours end: its finish shuts the building.
        town.set_time(2003, 11, c.day, 18);
        event_update_hour();
        ASSERT_EQ(town.raw_flags(c.type) & 1, 0);
        town.record().change_count++;
        town.frame();
        ASSERT_EQ(town.raw_flags(c.type) & 16, 0) << "finished";
        EXPECT_FALSE(opens()) << "open after its event";
    }
}

// A played day: the visit of type 0x4F ends at 18:00 on 27 November 2003; the calendar chooses the
// next visit, which the day after the fourth Thursday of November (28 November) forces to the
// travelling sale (75). The next frame prepares that day: a notice of kind 2 for 28 November at
// 18:00, the sale's record with that date, and the notice letter at the post office.
TEST_F(EventDayTest, AVisitEndingMakesTheCalendarChooseTheNextDayAndTheManagerPreparesIt) {
    OneItemGoods goods{{0, 0x1100}, {1, 0x2010}, {2, 0x2410}};
    town.make_manager();
    calendar.visitor = 79;
    calendar.new_period = 0;
    town.set_time(2003, 11, 27, 9);
    town.activate(0x4F, 1, 0x3FE00); // 9:00 to 17:59
    town.record().change_count = 1;
    town.frame();
    ASSERT_EQ(town.raw_flags(0x4F), 1 | 16);
    std::memset(&notice, 0xAA, sizeof notice);
    post_office_record()->broadcast_b_done = 1;
    post_office_record()->broadcast_b[kMailPaper] = 0;
    town.set_time(2003, 11, 27, 18);
    event_update_hour();
    ASSERT_EQ(town.raw_flags(0x4F) & 1, 0);
    town.record().change_count = 2;
    town.frame();
    EXPECT_EQ(calendar.visitor, 75);
    EXPECT_EQ(calendar.dates[4], 11 << 8 | 28);
    EXPECT_EQ(calendar.new_period, 1);
    town.frame();
    EXPECT_EQ(calendar.new_period, 0);
    expect_notice(2, 18, 2003, 11, 28);
    EXPECT_EQ(tent_shop()->sold_out.day, 28);
    EXPECT_EQ(tent_shop()->sold_out.hour, 18);
    EXPECT_EQ(tent_shop()->goods[0], 0x1100);
    EXPECT_EQ(post_office_record()->broadcast_b_done, 0);
    EXPECT_EQ(post_office_record()->broadcast_b[kMailPaper], 54);
    EXPECT_EQ(post_office_record()->broadcast_b[kMailType], 3);
}

// With the program's letter calls the day checks fill the players' mailboxes: on a player's
// birthday the villager who holds that player closest writes (template kind x 3 + floor(r x 3) +
// 234), on 25 December every player gets the gift letter (template 215, present 0x1DAC, paper
// 22) from a villager of the town, and at 10:00 on 14 February the friendship round writes
// (template level + kind x 3 + 96).
class EventDayLettersTest : public ::testing::Test {
protected:
    FakeNeighbours fakes;
    ScriptedRandom random{7};
    LetterArchives archives;
    EventManagerWords& words = event_manager_words();

    void SetUp() override {
        letter_town(2);
        event_link_hooks = event_link_program_hooks();
        // Slot 0: villager 10 (kind 5); slot 1: villager 2 (kind 0).
        npc_record_fill(villager(0), 0xE00A);
        npc_record_fill(villager(1), 0xE002);
        for (int n : {98, 111, 215, 234, 235, 236}) archives.body[n] = "T" + std::to_string(n);
        archives.install(fakes);
        // Player 0 a girl, player 1 a boy. Villager 2 holds player 0 closest (40, player 1 20);
        // villager 10 holds player 1 at 90.
        ::player_record(0)[kPlayerSex] = 1;
        ::player_record(1)[kPlayerSex] = 0;
        remember(1, 0, 0, 40);
        remember(1, 1, 1, 20);
        remember(0, 0, 1, 90);
    }
    void TearDown() override { clock_setting_pending() = {}; }
    static uint8_t* villager(int slot) { return common_data.save.villagers[slot]; }
    static void remember(int slot, int memory, int player, int friendship) {
        npc_memory_start(villager(slot), memory, ::player_record(player));
        npc_memory(villager(slot), memory)[kPmFriendship] = static_cast<uint8_t>(friendship);
    }
    static void birthday(int p, int month, int day) {
        ::player_record(p)[kPrBirthMonth] = static_cast<uint8_t>(month);
        ::player_record(p)[kPrBirthDay] = static_cast<uint8_t>(day);
    }
    void daily(uint32_t last, int year, int month, int day, int hour = 0) {
        words.check_stamp = last;
        set_game_now(rtc_at(year, month, day, hour));
        event_daily_check();
    }
    // The bodies of a player's mailbox and the sender of each ("T235 from 2;").
    static std::string mailbox(int player) {
        std::string out;
        const uint8_t* box = house_mailbox(house_of_player(player));
        for (int i = 0; i < 10; i++) {
            const uint8_t* l = box + i * kMailLetterBytes;
            if (l[kMailStatus] == kMailStatusEmpty) continue;
            const std::string body = field_text(l + kMailBody, 8);
            out += body.substr(0, body.find('\xCD')) + " from " +
                   std::to_string(l[kMailSender + kPersonVillagerNumber]) + ";";
        }
        return out;
    }
};

TEST_F(EventDayLettersTest, BirthdaysTheYearsEndAndValentinesDayBringTheVillagersLetters) {
    // Player 0's birthday, 12 May, passes between 10 May and 15 May: villager 2 writes
    // (floor(0.5 x 3) = 1: template 235); player 1, without a birthday, gets nothing.
    birthday(0, 5, 12);
    random.queue({0.0f, 0.5f});
    daily(event_stamp(2003, 5, 10, 12), 2003, 5, 15);
    EXPECT_EQ(mailbox(0), "T235 from 2;");
    EXPECT_EQ(mailbox(1), "");
    EXPECT_EQ(u16_at(::player_record(0) + kPlayerBestFriendVillager), 0xE002);

    // 25 December passes: each player's gift letter from a villager of the town, the first
    // drawn (0.0) villager 10, the second (0.9) villager 2.
    random.queue({0.0f, 0.9f});
    daily(event_stamp(2003, 12, 20, 9), 2003, 12, 26);
    EXPECT_EQ(mailbox(0), "T235 from 2;T215 from 10;");
    EXPECT_EQ(mailbox(1), "T215 from 2;");
    const uint8_t* gift = house_mailbox(house_of_player(1));
    EXPECT_EQ(u16_at(gift + kMailPresent), 0x1DAC);
    EXPECT_EQ(gift[kMailPaper], 22);
    EXPECT_EQ(gift[kMailType], 1);

    // 14 February: scheduled by the daily check, written at 10:00. Villager 10 (kind 5) holds
    // the boy at 90, its best friend and best boy: level 0, template 0 + 15 + 96; villager 2
    // (kind 0) holds the boy at 20 only: level 2, template 2 + 0 + 96. Both go to player 1.
    daily(event_stamp(2004, 2, 13, 23), 2004, 2, 14);
    set_game_now(rtc_at(2004, 2, 14, 9));
    event_hourly_check();
    EXPECT_EQ(mailbox(1), "T215 from 2;");
    set_game_now(rtc_at(2004, 2, 14, 10));
    event_hourly_check();
    EXPECT_EQ(mailbox(1), "T215 from 2;T111 from 10;T98 from 2;");
    EXPECT_EQ(mailbox(0), "T235 from 2;T215 from 10;");
}

} // namespace
