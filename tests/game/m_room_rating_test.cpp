// Room rating on a synthetic furniture table: base points, colour and theme series bonuses,
// collections, lucky pieces, pieces facing a wall, clutter, the size-3 second floor, the prize
// letters, the hints and the daily step.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/m_room.h"
#include "game/m_house.h"
#include "game/m_room_rating.h"
#include "game/mail_letter.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <string>

#include <cstring>
#include <vector>

namespace {

using namespace orv::game_test;

// Series 0 (colour, matching index 8): indexes 10-19, stored members 0-4 then 7 (renumbered 5-9).
// Series 13 (theme, index 9): indexes 30-33. Series 21 (collection): indexes 60-79.
// Index 50 lucky, 51 must not face a wall, 52 a table things stand on. Category 4 (1000) for
// colour pieces, 12 (300) theme, 8 (3) collection, 0 (51) the rest; everything else series 53.
struct SyntheticTables {
    std::vector<uint8_t> furniture = std::vector<uint8_t>(1266 * 6, 0);
    std::vector<uint8_t> paper = std::vector<uint8_t>(152, 39);
    uint8_t names[60][16];
    SyntheticTables() {
        for (int i = 0; i < 1266; i++) set(i, 53, 0, 0);
        for (int i = 0; i < 10; i++) set(10 + i, 0, i < 5 ? i : 7, 4 << 2);
        for (int i = 0; i < 4; i++) set(30 + i, 13, 0, 12 << 2);
        for (int i = 0; i < 20; i++) set(60 + i, 21, 0, 8 << 2);
        furniture[50 * 6 + 4] |= 2;
        furniture[51 * 6 + 4] |= 1;
        furniture[52 * 6 + 5] = 1;
        for (int s = 0; s < 60; s++) std::memcpy(names[s], "SERIES          ", 16);
        std::memcpy(names[13], "REGAL           ", 16);
        paper[3] = 4;       // wallpaper 3: category 4
        paper[80 + 5] = 12; // carpet 5: category 12
    }
    void set(int i, int series, int member, int flags) {
        furniture[i * 6] = static_cast<uint8_t>(series);
        furniture[i * 6 + 2] = static_cast<uint8_t>(member);
        furniture[i * 6 + 4] = static_cast<uint8_t>(flags);
    }
    RatingTables tables() { return {furniture.data(), paper.data(), names}; }
};

uint16_t item(int index, int direction = 0) { return ftr_index_to_item(index, direction); }

class RatingTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.add_date_names();
        texts.install();
        fresh_town();
        const RatingTables t = synthetic.tables();
        rating_install_tables(&t);
        house()[kHouseSize] = 2;
        house()[kHouseWallpaper1] = house()[kHouseCarpet1] = 70;
        open_mailbox();
        set_game_now(rtc_at(2001, 5, 10, 9));
    }
    uint8_t* house() { return common_data.save.houses[0]; }
    uint16_t* floor(uint32_t offset = kHouseFloor1) { return reinterpret_cast<uint16_t*>(house() + offset); }
    void open_mailbox() {
        for (int i = 0; i < 10; i++) house()[kHouseRatingMailbox + i * kMailLetterBytes + kMailStatus] = 255;
    }
    void colour_set(uint32_t offset = kHouseFloor1) {
        for (int i = 0; i < 10; i++) floor(offset)[(1 + i % 6) + 16 * (1 + i / 6)] = item(10 + i);
    }
    void collection() {
        for (int i = 0; i < 20; i++) floor()[(1 + i % 8) + 16 * (4 + i / 8)] = item(60 + i);
    }
    int32_t score(uint32_t checks = 0xFF, int size = 2) {
        rating_clear_flags();
        uint16_t hint = 0, series_hint = 0;
        uint8_t name[16];
        last_hint = 0;
        const int32_t s = rating_score(floor(), floor(kHouseFloor1Top), size, house()[kHouseWallpaper1],
                                       house()[kHouseCarpet1], &hint, &series_hint, name, checks);
        last_hint = hint;
        last_series_hint = series_hint;
        last_name.assign(reinterpret_cast<char*>(name), 16);
        return s;
    }
    bool flag(int bit) { return (rating_bonus_flags() >> bit) & 1; }
    std::vector<std::string> templates() { return fakes.log.starting("text_fill_letter("); }

    FakeNeighbours fakes;
    ScriptedMessages texts{fakes}; // month and day names from the string archive
    ScriptedRandom random{17};
    SyntheticTables synthetic;
    uint16_t last_hint = 0, last_series_hint = 0;
    std::string last_name;
};

TEST_F(RatingTest, EmptyRoomScoresZeroWithTemplate66) {
    EXPECT_EQ(rating_rate_house(0), 0);
    EXPECT_EQ(templates(), (std::vector<std::string>{"text_fill_letter(66)"}));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(0,         0)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(3,2001)"));
    EXPECT_TRUE(fakes.log.has("text_set_letter_word(4,M5)"));
    const uint8_t* letter = house() + kHouseRatingMailbox;
    EXPECT_EQ(letter[kMailType], 6);
    EXPECT_EQ(letter[kMailPaper], 51);
}

TEST_F(RatingTest, ColourSeriesBonuses) {
    colour_set();
    // 10 x 1000 base, 16,000 for members 0-4 of one series, 48,000 for the complete series.
    EXPECT_EQ(score(), 10000 + 16000 + 48000);
    EXPECT_TRUE(flag(1) && flag(2) && !flag(3) && !flag(0));
    house()[kHouseWallpaper1] = 8;
    EXPECT_EQ(score(), 10000 + 16000 + 52800);
    EXPECT_EQ(last_hint, 0x2600 + 8); // the carpet is missing
    EXPECT_TRUE(flag(3));
    house()[kHouseCarpet1] = 8;
    EXPECT_EQ(score(), 10000 + 16000 + 58000);
    EXPECT_TRUE(flag(4));
    // One short: the missing member (index 17, renumbered 7) is the hint; colour checks off.
    floor()[2 + 16 * 2] = 0;
    EXPECT_EQ(score(), 9000 + 16000);
    EXPECT_TRUE(flag(34));
    EXPECT_EQ(last_hint, item(17));
    EXPECT_EQ(score(0xFF & ~0x06), 9000);
    // Without member 0 no mix at all.
    floor()[1 + 16 * 1] = 0;
    EXPECT_EQ(score(), 8000);
    EXPECT_TRUE(flag(33)); // more than 5 members, not complete
}

TEST_F(RatingTest, ThemeCollectionLuckyWallAndClutter) {
    for (int i = 0; i < 4; i++) floor()[(2 + i) + 16 * 2] = item(30 + i);
    EXPECT_EQ(score(), 1200);
    EXPECT_EQ(last_name.substr(0, 5), "REGAL");
    house()[kHouseCarpet1] = 9;
    EXPECT_EQ(score(), 1200);
    EXPECT_EQ(last_series_hint, 0x2700 + 9); // the wallpaper is missing
    house()[kHouseWallpaper1] = 9;
    // Complete with both: 7,000 x 4 + 15,000; a piece of another series costs 4,000.
    EXPECT_EQ(score(), 1200 + 43000);
    EXPECT_TRUE(flag(6) && !flag(5));
    floor()[7 + 16 * 7] = item(50); // lucky, category 0
    EXPECT_EQ(score(), 1200 + 43000 + 51 + 777 - 4000);
    EXPECT_TRUE(flag(7));
    floor()[2 + 16 * 2] = 0; // one short with both: 10,000 for the matching room, the hint
    floor()[7 + 16 * 7] = 0;
    EXPECT_EQ(score(), 900 + 10000);
    EXPECT_TRUE(flag(5) && flag(35));
    EXPECT_EQ(last_series_hint, item(30));
    // Collections: 3,000 per member of a complete one.
    std::memset(floor(), 0, 512);
    house()[kHouseWallpaper1] = house()[kHouseCarpet1] = 70;
    collection();
    EXPECT_EQ(score(), 60 + 60000);
    EXPECT_TRUE(flag(32));
    // A wall piece facing the room's edge (direction 0 on row 8 of a size-2 room), wallpaper and
    // carpet points, clutter on the floor and on a table.
    std::memset(floor(), 0, 512);
    house()[kHouseWallpaper1] = 3;
    house()[kHouseCarpet1] = 5;
    floor()[3 + 16 * 8] = item(51, 0);
    floor()[4 + 16 * 7] = item(51, 0);
    floor()[5 + 16 * 5] = 0x2100;   // not furniture
    floor()[6 + 16 * 5] = 0xFFFE;   // ignored
    floor()[2 + 16 * 3] = item(52); // a table
    floor(kHouseFloor1Top)[2 + 16 * 3] = 0x2200;
    floor(kHouseFloor1Top)[4 + 16 * 7] = 0x2201; // not on a surface
    floor(kHouseFloor1Top)[2 + 16 * 3 + 1] = 0x2B05;
    EXPECT_EQ(score(), 1000 + 300 + 3 * 51 - 800 - 2);
    EXPECT_TRUE(flag(16) && flag(17));
    // Outside the interior nothing counts.
    std::memset(floor(), 0, 512);
    floor()[0] = item(10);
    floor()[9 + 16 * 1] = item(11);
    EXPECT_EQ(score(0xFF, 2), 1000 + 300 + 0);
    EXPECT_EQ(score(0xFF, 3), 1000 + 300 + 0); // index 9 is past the grid limit 9
}

TEST_F(RatingTest, PrizesComeOneRatingAtATime) {
    colour_set();
    collection();
    house()[kHouseWallpaper1] = house()[kHouseCarpet1] = 8;
    const int32_t total = 10000 + 16000 + 58000 + 60 + 60000;
    EXPECT_EQ(rating_rate_house(0), total);
    EXPECT_EQ(templates().back(), "text_fill_letter(545)");
    EXPECT_EQ(house()[kHouseRatingFlags] & 0x30, 0x10);
    uint16_t present;
    std::memcpy(&present, house() + kHouseRatingMailbox + kMailPresent, 2);
    EXPECT_EQ(present, 0x3024);
    EXPECT_EQ(rating_rate_house(0), total);
    EXPECT_EQ(templates().back(), "text_fill_letter(546)");
    std::memcpy(&present, house() + kHouseRatingMailbox + kMailLetterBytes + kMailPresent, 2);
    EXPECT_EQ(present, 0x3028);
    EXPECT_EQ(house()[kHouseRatingFlags] & 0x30, 0x30);
    // Then a bonus template of a random group: group 0's highest (bit 4, 56), none in group 1
    // (the score's own: 72), group 2's bit 32 (62).
    const std::pair<float, std::string> groups[] = {
        {0.1f, "text_fill_letter(56)"}, {0.5f, "text_fill_letter(72)"}, {0.9f, "text_fill_letter(62)"}};
    for (const auto& [r, want] : groups) {
        random.queue({r});
        rating_rate_house(0);
        EXPECT_EQ(templates().back(), want);
    }
    // A full mailbox sends to the post office (the stand-in refuses): the prize stays due.
    house()[kHouseRatingFlags] = 0;
    for (int i = 0; i < 10; i++) house()[kHouseRatingMailbox + i * kMailLetterBytes + kMailStatus] = 0;
    rating_rate_house(0);
    EXPECT_EQ(house()[kHouseRatingFlags] & 0x30, 0);
}

TEST_F(RatingTest, SecondFloorWithoutColourChecks) {
    house()[kHouseSize] = 3;
    colour_set(kHouseFloor2);
    house()[kHouseWallpaper2] = house()[kHouseCarpet2] = 8;
    random.queue({0.0f});
    EXPECT_EQ(rating_rate_house(0), 10000);
    EXPECT_EQ(templates().back(), "text_fill_letter(544)");
    EXPECT_FALSE(flag(1) || flag(2) || flag(4));
    // The same pieces downstairs get the colour bonuses.
    std::memset(floor(kHouseFloor2), 0, 512);
    colour_set();
    house()[kHouseWallpaper1] = house()[kHouseCarpet1] = 8;
    EXPECT_EQ(rating_rate_house(0), 10000 + 16000 + 58000);
}

TEST_F(RatingTest, DailyStepIntroductionRatingAndHints) {
    rating_daily();
    EXPECT_EQ(templates(), (std::vector<std::string>{"text_fill_letter(495)"}));
    EXPECT_EQ(house()[kHouseRatingFlags], kRatingIntroSent);
    EXPECT_FALSE(rating_needed(0));
    // Each later day: never inside, so a hint with chance 2 in 10 and never twice before all 19.
    std::vector<int> hints;
    for (int day = 11; day < 11 + 300 && hints.size() < 25; day++) {
        set_game_now(rtc_at(2001, 5 + (day - 11) / 28, 1 + (day - 11) % 28, 9));
        open_mailbox();
        fakes.log.clear();
        rating_daily();
        rating_daily(); // a second start the same day
        const auto sent = templates();
        ASSERT_LE(sent.size(), 1u);
        if (sent.empty()) continue;
        hints.push_back(std::stoi(sent[0].substr(17)) - 476);
    }
    ASSERT_GE(hints.size(), 20u);
    std::vector<int> first(hints.begin(), hints.begin() + 19);
    std::sort(first.begin(), first.end());
    for (int k = 0; k < 19; k++) EXPECT_EQ(first[k], k);
    // A visit means a rating the next day.
    common_data.save.header.scene = 8;
    set_game_now(rtc_at(2002, 3, 1, 9));
    open_mailbox();
    fakes.log.clear();
    rating_stamp(0);
    house()[kHouseRatingFlags] |= kRatingVisited;
    set_game_now(rtc_at(2002, 3, 2, 9));
    rating_daily();
    EXPECT_EQ(templates(), (std::vector<std::string>{"text_fill_letter(66)"}));
    EXPECT_EQ(house()[kHouseRatingFlags] & kRatingVisited, 0);
    fakes.event_flag_a_c_d = 1;
    set_game_now(rtc_at(2002, 3, 3, 9));
    EXPECT_FALSE(rating_needed(0));
}

TEST_F(RatingTest, TheDataFileGivesTheRatingAndFurnitureTables) {
    rating_install_tables(nullptr);
    // The synthetic tables written out as the file's values; furniture index 10 of class 4 and
    // index 2 linked by type 1.
    auto values = [](const uint8_t* bytes, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; i++) out += (i % 32 == 0 ? "\n " : " ") + std::to_string(bytes[i]);
        return out;
    };
    const std::string text = "orvelan-game-data 1\n"
                             "table rating_furniture\n" +
                             values(synthetic.furniture.data(), synthetic.furniture.size()) +
                             "\nend\ntable rating_paper_categories\n" +
                             values(synthetic.paper.data(), synthetic.paper.size()) +
                             "\nend\ntable rating_series_names\n" + values(&synthetic.names[0][0], 60 * 16) +
                             "\nend\ntable ftr_classes 10 1\n 4\nend\ntable ftr_links 2 1\n 1\nend\n";
    {
        GameDataFile game_data(text);
        ASSERT_TRUE(game_data.applied());
        colour_set();
        EXPECT_EQ(score(), 10000 + 16000 + 48000);
        EXPECT_EQ(ftr_index_class(10), 4);
        EXPECT_EQ(ftr_linked_index(2, 0), 1055);
    }
    EXPECT_EQ(ftr_index_class(10), 16); // no class table
    EXPECT_EQ(ftr_linked_index(2, 0), -1);
}

} // namespace
