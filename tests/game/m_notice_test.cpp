// The notice board: posting over a full board, the yearly calendar walked since the last update,
// tournament results after 18:00, a long absence and the villagers' hidden-item notices.
#include "support/game/game_harness.h"

#include "game/m_fishing.h"
#include "game/m_notice.h"
#include "game/m_time.h"
#include "game/player_records.h"
#include "game/title.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.add_date_names();
        texts.install();
        common_block_clear();
        for (int p = 0; p < 4; p++) player_record_init(common_data.save.players[p]);
        board_runtime_reset();
        std::memcpy(common_data.save.town.name, "ELMWOOD ", 8);
        common_data.save.town.town_id = 0x3001;
        board_updated_at() = kRtcEmpty;
        board_day() = kRtcEmpty;
        hidden_item_day() = kRtcEmpty;
        for (int i = 0; i < kNotices; i++) std::memset(common_data.save.notice_board[i] + 192, 0xFF, 8);
        // Last Sundays of March and October 2003 (30th and 26th).
        fakes.weekday_days[{3, 6, 0}] = 30;
        fakes.weekday_days[{10, 6, 0}] = 26;
    }
    // Play starts at `now` after the board was last brought up to date at `last`.
    void play_after(RtcDateTime last, RtcDateTime now) {
        board_updated_at() = last;
        set_game_now(now);
        board_catch_up();
        fakes.log.clear();
        board_update(nullptr);
    }
    // A villager of the town who remembers a player of ELMWOOD (the riddle's teller).
    static void villager_remembers_the_town() {
        common_data.save.header.scene = 7;
        uint8_t* v = common_data.save.villagers[3];
        v[0] = 0x21;
        v[1] = 0xE0;
        v[13] = 4;
        std::memcpy(v + 0x10 + 0x138 * 2 + 8, "ELMWOOD ", 8);
        const uint16_t town = 0x3001;
        std::memcpy(v + 0x10 + 0x138 * 2 + 18, &town, 2);
    }
    std::vector<std::string> posted() { return fakes.log.starting("text_fill_letter("); }
    RtcDateTime date_of(int i) {
        RtcDateTime t;
        std::memcpy(&t, common_data.save.notice_board[i] + 192, 8);
        return t;
    }

    FakeNeighbours fakes;
    ScriptedMessages texts{fakes}; // month and day names from the string archive
    ScriptedRandom random{9};
};

TEST_F(NoticeTest, FullBoardDropsTheOldest) {
    uint8_t n[kNoticeBytes];
    for (int i = 0; i < kNotices + 2; i++) {
        std::memset(n, 'a' + i, kNoticeText);
        const RtcDateTime t = rtc_at(2001, 1, 1 + i);
        std::memcpy(n + 192, &t, 8);
        EXPECT_EQ(board_first_free(), std::min(i, kNotices));
        board_post(n);
    }
    EXPECT_EQ(board_first_free(), kNotices);
    EXPECT_EQ(common_data.save.notice_board[0][0], 'c');
    EXPECT_EQ(common_data.save.notice_board[14][0], 'a' + 16);
    EXPECT_EQ(date_of(0).day, 3);
    set_game_now(rtc_at(2001, 4, 1, 9));
    board_new_town();
    EXPECT_EQ(board_first_free(), 4);
    EXPECT_EQ(fakes.log.starting("text_fill_letter("),
              (std::vector<std::string>{"text_fill_letter(30)", "text_fill_letter(31)", "text_fill_letter(32)",
                                        "text_fill_letter(33)"}));
    EXPECT_EQ(date_of(3).month, 4);
}

TEST_F(NoticeTest, CalendarIsSortedWithTheYearsMovableDays) {
    board_calendar_build(2003); // spring equinox 21 March, autumn 23 September
    const BoardEntry* c = board_calendar();
    for (int i = 1; i < kBoardCalendar; i++) EXPECT_LE(c[i - 1].date, c[i].date);
    const auto date_of_offset = [&](int offset) {
        for (int i = 0; i < kBoardCalendar; i++)
            if (c[i].offset == offset) return c[i].date;
        return uint16_t{0};
    };
    EXPECT_EQ(date_of_offset(6), 3 * 256 + 11);
    EXPECT_EQ(date_of_offset(7), 3 * 256 + 16);
    EXPECT_EQ(date_of_offset(8), 3 * 256 + 20);
    EXPECT_EQ(date_of_offset(24), 9 * 256 + 13);
    EXPECT_EQ(date_of_offset(26), 9 * 256 + 22);
    EXPECT_EQ(date_of_offset(41), 3 * 256 + 30);
    EXPECT_EQ(date_of_offset(42), 10 * 256 + 19);
    EXPECT_EQ(c[41].date, 0xFFFF);
    EXPECT_EQ(c[42].date, 0xFFFF);
    // Positions: the last entry whose day has come (the day itself from 6:00).
    RtcDateTime t = rtc_at(2003, 3, 11, 5);
    BoardPosition p = board_calendar_position(&t);
    EXPECT_EQ(c[p.index].date, 2 * 256 + 15);
    t.hour = 6;
    p = board_calendar_position(&t);
    EXPECT_EQ(c[p.index].offset, 6);
    t = rtc_at(2003, 1, 1, 3);
    p = board_calendar_position(&t);
    EXPECT_EQ(p.year, 2002);
    EXPECT_EQ(c[p.index].date, 12 * 256 + 28);
}

TEST_F(NoticeTest, TwelveMarchAfterFirstMarchPostsTheEleventh) {
    play_after(rtc_at(2003, 3, 1, 10), rtc_at(2003, 3, 12, 10, 0, 0, 3));
    EXPECT_EQ(posted(), (std::vector<std::string>{"text_fill_letter(426)"}));
    EXPECT_EQ(board_first_free(), 1);
    const RtcDateTime t = date_of(0);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 11);
    EXPECT_EQ(t.hour, 6);
    EXPECT_EQ(t.weekday, 2); // a Tuesday
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(0,ELMWOOD)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(2,M9 11th)")); // 2003's harvest moon: 11 September
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(4,M9 23th)"));
    EXPECT_EQ(board_updated_at().day, 12);
    EXPECT_EQ(board_day().day, 12);
    // Later the same day nothing new comes.
    fakes.log.clear();
    set_game_now(rtc_at(2003, 3, 12, 15));
    board_update(nullptr);
    EXPECT_TRUE(posted().empty());
}

TEST_F(NoticeTest, TodaysTournamentIsPostedOnceAfterSix) {
    // Sunday 3 June 2001; the board was brought up to date that morning.
    play_after(rtc_at(2001, 6, 3, 10), rtc_at(2001, 6, 3, 17, 59));
    EXPECT_TRUE(posted().empty());
    fakes.log.clear();
    set_game_now(rtc_at(2001, 6, 3, 18, 30));
    board_update(nullptr);
    EXPECT_EQ(posted(), (std::vector<std::string>{"text_fill_letter(578)"}));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(0,M6)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(1,3th)"));
    fakes.log.clear();
    set_game_now(rtc_at(2001, 6, 3, 19));
    board_update(nullptr);
    EXPECT_TRUE(posted().empty());
    // A new run of the game on the same evening after an update past 18:00: not again.
    board_runtime_reset();
    play_after(rtc_at(2001, 6, 3, 18, 30), rtc_at(2001, 6, 3, 20));
    EXPECT_EQ(std::count(posted().begin(), posted().end(), "text_fill_letter(578)"), 0);
}

TEST_F(NoticeTest, TwoYearsAwayPostsTheFiveNewest) {
    play_after(rtc_at(2001, 3, 1, 10), rtc_at(2003, 3, 12, 10));
    EXPECT_EQ(posted(),
              (std::vector<std::string>{"text_fill_letter(421)", "text_fill_letter(422)", "text_fill_letter(423)",
                                        "text_fill_letter(424)", "text_fill_letter(426)"}));
    // In December the year's tournaments compete with the calendar: newest first, oldest posted first.
    board_runtime_reset();
    for (int i = 0; i < kNotices; i++) std::memset(common_data.save.notice_board[i] + 192, 0xFF, 8);
    play_after(rtc_at(2001, 11, 1, 10), rtc_at(2001, 11, 26, 10));
    // 2001: Sundays 4, 11, 18, 25 November (templates 578 + day / 7: 578, 579, 580, 581); calendar
    // 11/8, 11/10, 11/12, 11/23 (451-454). Newest first: the 25th, 11/23, the 18th, 11/12, the 11th.
    EXPECT_EQ(posted(),
              (std::vector<std::string>{"text_fill_letter(579)", "text_fill_letter(453)", "text_fill_letter(580)",
                                        "text_fill_letter(454)", "text_fill_letter(581)"}));
}

TEST_F(NoticeTest, HiddenItemNoticeWordsAndBlock) {
    villager_remembers_the_town();
    // Chance 0.1, a furniture item (0.5), the last block (0.99), its first unit, the villager, template 2.
    random.queue({0.1f, 0.5f, 0.99f, 0.0f, 0.0f, 0.7f});
    play_after(rtc_at(2003, 4, 5, 7), rtc_at(2003, 4, 5, 9));
    EXPECT_EQ(posted(), (std::vector<std::string>{"text_fill_letter(510)"}));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(1,VE021   )"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(3,F)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(4,5)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(5,ELMWOOD )"));
    EXPECT_EQ(hidden_item_day().day, 5);
    // The item is buried in block F5's first free unit: it lies there with its unit flag set.
    const int f5 = (6 - 1) * 5 + (5 - 1);
    EXPECT_NE(common_data.save.town_items[f5][0], 0);
    EXPECT_EQ(common_data.save.unit_flags[f5][0] & 1, 1);
    // Not again within three days, nor on a day the board already ran.
    board_runtime_reset();
    random.queue({0.1f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f});
    play_after(rtc_at(2003, 4, 7, 7), rtc_at(2003, 4, 7, 9));
    EXPECT_TRUE(posted().empty());
    board_runtime_reset();
    random.queue({0.1f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f});
    play_after(rtc_at(2003, 4, 8, 7), rtc_at(2003, 4, 8, 9));
    EXPECT_EQ(posted(), (std::vector<std::string>{"text_fill_letter(508)"}));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(3,A)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(4,1)"));
}

// The board's session words live with the common block's runtime part: the title clears them.
// A player who goes back to the title without saving and plays the same save again starts a new
// session: the riddle may be posted again (only a session's first update tries it).
TEST_F(NoticeTest, BackAtTheTitleTheBoardStartsANewSession) {
    const auto load_the_save = [this] {
        std::memcpy(common_data.save.town.name, "ELMWOOD ", 8);
        common_data.save.town.town_id = 0x3001;
        board_day() = kRtcEmpty;
        hidden_item_day() = kRtcEmpty;
        for (int i = 0; i < kNotices; i++) std::memset(common_data.save.notice_board[i] + 192, 0xFF, 8);
        villager_remembers_the_town();
    };
    load_the_save();
    random.queue({0.9f}); // the riddle's chance fails
    play_after(rtc_at(2003, 4, 5, 7), rtc_at(2003, 4, 5, 9));
    EXPECT_TRUE(posted().empty());

    reset_game_core();
    alignas(16) TitleState title{};
    StateRunner runner;
    runner.start(&title.state, trademark_init);
    runner.stop();
    fakes.demo_play_no = 0; // START at the title: no demo plays
    texts.install();
    load_the_save();
    random.queue({0.1f, 0.5f, 0.99f, 0.0f, 0.0f, 0.7f});
    play_after(rtc_at(2003, 4, 5, 7), rtc_at(2003, 4, 5, 11));
    EXPECT_EQ(posted(), (std::vector<std::string>{"text_fill_letter(510)"}));
}

} // namespace
