// Fishing tournament records: sizes, the villagers' day of fishing, storing, the past tournament
// days, the daily upkeep and the prize letter.
#include "support/game/game_harness.h"

#include "game/game_arena.h"
#include "game/m_fishing.h"
#include "game/mail_letter.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

class FishingTest : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_town();
        arena.resize(0x4000);
        game_arena_init(arena.data(), static_cast<uint32_t>(arena.size()));
    }
    void TearDown() override { game_arena_cleanup(); }
    FishingRecord& rec(int i) { return fishing_records()[i]; }
    void put(int i, const uint8_t* holder, RtcDateTime at, int size) {
        std::memcpy(rec(i).holder, holder, 20);
        rec(i).caught_at = at;
        rec(i).size = size;
    }
    void open_mailbox(int free) {
        uint8_t* box = common_data.save.houses[0] + 0x1A30;
        for (int i = 0; i < 10; i++) box[i * kMailLetterBytes + kMailStatus] = i < 10 - free ? 0 : 255;
    }
    const uint8_t* alice() { return common_data.save.players[0]; }

    FakeNeighbours fakes;
    ScriptedRandom random{5};
    std::vector<uint8_t> arena;
};

TEST_F(FishingTest, SizesByKindAndHour) {
    random.queue({0.0f, 0.99999f, 0.99999f, 0.99999f, 0.0f, 0.5f});
    EXPECT_EQ(fish_size_random(0), 11); // 30 / 2.54
    EXPECT_EQ(fish_size_random(1), 19); // just under 50 / 2.54
    EXPECT_EQ(fish_size_random(2), 27); // just under 70 / 2.54
    EXPECT_EQ(fish_size_random(7), 3);  // (30 - 20) / 2.54
    EXPECT_EQ(fish_size_random(2), 19); // 50 / 2.54
    EXPECT_EQ(fish_size_random(1), 15); // 40 / 2.54
    int most_before = 0, most_after = 0;
    for (int i = 0; i < 3000; i++) {
        for (int hour = 6; hour < 15; hour++) most_before = std::max(most_before, fish_size_at_hour(hour));
        most_after = std::max(most_after, fish_size_at_hour(15 + i % 3));
    }
    EXPECT_EQ(most_before, 19);
    EXPECT_LE(most_after, 27);
    EXPECT_GT(most_after, 19);
    for (int i = 0; i < 500; i++) EXPECT_LE(fish_size_at_hour(8), 11);
}

TEST_F(FishingTest, RivalsFishUntilTenToSix) {
    set_game_now(rtc_at(2001, 6, 3, 19, 0));
    put(0, alice(), rtc_at(2001, 6, 3, 17, 55), 5);
    uint8_t holder[20];
    const PackedDate day{2001, 6, 3};
    EXPECT_EQ(fishing_record_of_date(&day, holder), 5); // no half hour left: unchallenged
    EXPECT_EQ(std::memcmp(holder, alice(), 20), 0);
    EXPECT_EQ(rec(0).caught_at.hour, 18);
    EXPECT_EQ(rec(0).caught_at.min, 0);
    // From 17:20: draws at 17:20 and 17:50 excluded: one draw, here kind 0 of size 11 > 5.
    fakes.participants = {0xE005};
    put(0, alice(), rtc_at(2001, 6, 3, 17, 20), 5);
    random.queue({0.2f, 0.0f});
    EXPECT_EQ(fishing_record_of_date(&day, holder), 11);
    EXPECT_TRUE(fishing_holder_is_villager(rec(0).holder));
    EXPECT_EQ(std::memcmp(rec(0).holder, "VILLAGER", 8), 0);
    EXPECT_EQ(player_find_index(rec(0).holder), -1);
    // A past day without a record: a fresh villager result each time, nothing stored.
    std::memset(fishing_records(), 0, 5 * sizeof(FishingRecord));
    const PackedDate past{2000, 11, 5};
    const int first = fishing_record_of_date(&past, holder);
    EXPECT_EQ(std::memcmp(holder, "RIVAL   ", 8), 0);
    EXPECT_TRUE(fishing_holder_is_villager(holder));
    int sizes_seen = 0;
    for (int i = 0; i < 20; i++) sizes_seen += fishing_record_of_date(&past, holder) != first;
    EXPECT_GT(sizes_seen, 0);
    for (int i = 0; i < 5; i++) EXPECT_EQ(rec(i).size, 0);
}

TEST_F(FishingTest, StoringKeepsTodayAndOverwritesTheOldest) {
    set_game_now(rtc_at(2001, 11, 18, 10));
    uint8_t villager[20];
    player_id_clear(villager);
    std::memcpy(villager, "VILLAGER", 8);
    const uint8_t mark[5] = {0x98, 0xA6, 0x8F, 0xA1, 0x20};
    std::memcpy(villager + 8, mark, 5);
    put(0, alice(), rtc_at(2001, 6, 3, 9), 8);
    put(1, alice(), rtc_at(2000, 11, 5, 9), 9);
    put(2, alice(), rtc_at(2001, 6, 10, 9), 10);
    put(3, alice(), rtc_at(2001, 11, 4, 9), 11);
    put(4, villager, rtc_at(2001, 11, 11, 9), 12);
    fishing_record_store(alice(), 14); // the villager's record of another day goes
    EXPECT_EQ(rec(4).size, 14);
    EXPECT_EQ(rec(4).caught_at.day, 18);
    set_game_now(rtc_at(2001, 11, 18, 11));
    fishing_record_store(alice(), 15); // today's record again
    EXPECT_EQ(rec(4).size, 15);
    EXPECT_EQ(rec(1).size, 9);
    set_game_now(rtc_at(2001, 11, 25, 11));
    fishing_record_store(alice(), 16); // full: the oldest (November 2000) goes
    EXPECT_EQ(rec(1).size, 16);
    EXPECT_EQ(rec(1).caught_at.day, 25);
    // Records dated after today (clock put back) are dropped first.
    set_game_now(rtc_at(2001, 11, 11, 11));
    fishing_record_store(alice(), 17);
    EXPECT_EQ(rec(1).size, 17);
    EXPECT_EQ(rec(4).size, 0);
}

TEST_F(FishingTest, PastTournamentDays) {
    struct Case {
        RtcDateTime at;
        PackedDate want[5];
    };
    const Case cases[] = {
        // 1 December 2001: all of November first (Sundays 4, 11, 18, 25), then June 24.
        {rtc_at(2001, 12, 1, 10), {{2001, 6, 24}, {2001, 11, 4}, {2001, 11, 11}, {2001, 11, 18}, {2001, 11, 25}}},
        // 18 November before and after 18:00.
        {rtc_at(2001, 11, 18, 17, 59), {{2001, 6, 10}, {2001, 6, 17}, {2001, 6, 24}, {2001, 11, 4}, {2001, 11, 11}}},
        {rtc_at(2001, 11, 18, 18, 0), {{2001, 6, 17}, {2001, 6, 24}, {2001, 11, 4}, {2001, 11, 11}, {2001, 11, 18}}},
        // May 2001: the year before (2000: June 4-25, November 5-26).
        {rtc_at(2001, 5, 1), {{2000, 6, 25}, {2000, 11, 5}, {2000, 11, 12}, {2000, 11, 19}, {2000, 11, 26}}},
        // 3 June 2001 at noon: June 3 not yet over.
        {rtc_at(2001, 6, 3, 12), {{2000, 6, 25}, {2000, 11, 5}, {2000, 11, 12}, {2000, 11, 19}, {2000, 11, 26}}},
    };
    for (const Case& c : cases) {
        PackedDate out[5];
        EXPECT_TRUE(fishing_tournament_dates(&c.at, out));
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(out[i].year, c.want[i].year) << int(c.at.month) << "/" << int(c.at.day) << " " << i;
            EXPECT_EQ(out[i].month, c.want[i].month) << i;
            EXPECT_EQ(out[i].day, c.want[i].day) << int(c.at.month) << "/" << int(c.at.day) << " " << i;
        }
    }
    EXPECT_EQ(nth_sunday(2001, 6, 0), 3);
    EXPECT_EQ(nth_sunday(2001, 6, 4), 0);
    EXPECT_EQ(nth_sunday(2001, 9, 4), 30);
}

TEST_F(FishingTest, DailyUpkeepSendsThePrizeAndClearsTheRecord) {
    set_game_now(rtc_at(2001, 6, 4, 9));
    put(3, alice(), rtc_at(2001, 6, 3, 18), 20); // rivals already fished
    put(1, alice(), rtc_at(2001, 6, 10, 9), 20); // after today: dropped
    open_mailbox(0);
    fishing_records_daily(); // mailbox and post office full: kept
    EXPECT_EQ(rec(0).size, 20);
    EXPECT_EQ(rec(0).caught_at.day, 3);
    EXPECT_EQ(rec(1).size, 0);
    open_mailbox(1);
    fishing_records_daily();
    EXPECT_EQ(rec(0).size, 0);
    const uint8_t* letter = common_data.save.houses[0] + 0x1A30 + 9 * kMailLetterBytes;
    EXPECT_EQ(letter[kMailType], 9);
    EXPECT_EQ(letter[kMailPaper], 15);
    EXPECT_EQ(std::memcmp(letter + kMailAddressee, alice(), 20), 0);
    EXPECT_TRUE(fakes.log.has("text_fill_letter(574)")); // the first Sunday
    // A fifth Sunday's letter uses the first template again; a villager's record of another day goes.
    set_game_now(rtc_at(2001, 9, 30, 20));
    put(0, alice(), rtc_at(2001, 9, 30, 18), 20);
    uint8_t villager[20];
    player_id_clear(villager);
    const uint8_t mark[5] = {0x98, 0xA6, 0x8F, 0xA1, 0x20};
    std::memcpy(villager + 8, mark, 5);
    put(2, villager, rtc_at(2001, 9, 23, 18), 21);
    open_mailbox(1);
    fishing_records_daily();
    EXPECT_EQ(fakes.log.count("text_fill_letter(574)"), 3); // the one kept on the first day was built too
    EXPECT_EQ(rec(0).size, 0);
    EXPECT_EQ(rec(2).size, 0);
}

} // namespace
