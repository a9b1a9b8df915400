// Player houses: the house map, set-up, ordered size changes with synthetic layout templates,
// the furniture rating with a synthetic rating table, and pests.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_house.h"
#include "game/m_room.h"
#include "game/m_tag_stall.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace orv::game_test;

// Every test starts with the synthetic data installed and the clock at 10:00 on 3 March 2001.
// TearDown takes the data out while the fixture still owns it, so no later test runs on these
// templates.
class Houses : public ::testing::Test {
protected:
    void SetUp() override {
        town_with_players(4, false);
        // Templates: size 0 walls on row 0, size 1 on row 1, sizes 2 and 3 on row 2 (one door
        // unit each), the two room layouts marked in their corner.
        for (int t = 0; t < 4; t++)
            for (int x = 0; x < 16; x++) data->templates[t][(t < 3 ? t : 2) * 16 + x] = 0xFFFE;
        data->templates[2][2 * 16 + 5] = 0x4000;
        // The two corner codes differ so that a test can tell which layout went into room 1 and
        // which into room 2.
        data->room_layouts[0][0] = 0xFE1B;
        data->room_layouts[1][0] = 0x4080;
        house_install_data(data.get());
        game_clock().now = rtc_at(2001, 3, 3, 10);
    }
    void TearDown() override { house_install_data(nullptr); }
    // Gives a grid inside the house record itself, indexed z * 16 + x, so what a test writes here
    // is what the house functions read.
    uint16_t* layer(int h, int room, int l) { return house_room_layer(house_record(h), room, l); }
    FakeNeighbours fakes;
    std::unique_ptr<HouseData> data = std::make_unique<HouseData>();
};

TEST_F(Houses, MapAssignmentSwapsAndCopiesTheOwner) {
    EXPECT_EQ(house_owner_player(2), 2);
    EXPECT_EQ(house_find_owner(2), -1);
    // The player comes first, then the house. The map starts with each player at the house of the
    // same number, so giving house 2 to player 0 sends player 2 to house 0 and leaves player 1
    // alone.
    ASSERT_EQ(house_assign(0, 2), 1);
    EXPECT_EQ(house_of_player(0), 2);
    EXPECT_EQ(house_of_player(2), 0);
    EXPECT_EQ(house_of_player(1), 1);
    EXPECT_EQ(house_find_owner(2), 0);
    EXPECT_EQ(house_owner_player(0), 2);
    // An owned house, or numbers above 3, are refused.
    EXPECT_EQ(house_assign(1, 2), 0);
    EXPECT_EQ(house_assign(4, 3), 0);
    EXPECT_EQ(house_assign(1, 4), 0);
    house_select_current();
    EXPECT_EQ(common_data.rt.house_record, house_record(2));
    // Player 4 has no house, so the selection has to clear the pointer that the call before left
    // on house 2.
    common_data.rt.player_no = 4;
    house_select_current();
    EXPECT_EQ(common_data.rt.house_record, nullptr);
}

TEST_F(Houses, InitLaysOutTheRoomsAndTexts) {
    // String 1900 is left unset, so the third line is empty and two separators stand together in
    // the text checked below.
    fakes.strings[1898] = "Welcome home";
    fakes.strings[1899] = "Line two";
    fakes.strings[1901] = std::string(128, 'x');
    // 5 modulo 4 is 1, which is why the checks read house 1.
    house_init(5); // taken modulo 4
    uint8_t* h = house_record(1);
    EXPECT_TRUE(player_id_is_empty(h));
    EXPECT_EQ(layer(1, 0, 0)[0], 0xFFFE);
    EXPECT_EQ(layer(1, 0, 0)[1 * 16 + 4], 0x1E58);
    EXPECT_EQ(layer(1, 0, 0)[1 * 16 + 1], 0x30F8);
    EXPECT_EQ(layer(1, 0, 1)[1 * 16 + 1], 0x2B00);
    EXPECT_EQ(layer(1, 1, 0)[0], 0xFE1B);
    EXPECT_EQ(layer(1, 2, 0)[0], 0x4080);
    EXPECT_EQ(h[kHouseLookCurrent], 1);
    EXPECT_EQ(h[kHouseLookKept], 1);
    EXPECT_EQ(h[kHouseFigure], 255);
    EXPECT_TRUE(fakes.log.has("mail_clear_all(10)"));
    for (int room = 0; room < 3; room++) {
        // The four layers take 4 * 552 = 2208 of a room's 2216 bytes; the two bytes checked come
        // right after them.
        const uint8_t* tail = h + kHouseRooms + room * 2216 + 4 * 552;
        EXPECT_EQ(tail[0], 42);
        EXPECT_EQ(tail[1], 41);
    }
    const uint8_t* text = h + kHouseTextLines;
    // 12 + 1 + 8 + 1 + 0 + 1 = 23 bytes precede the fourth line, so the 24th is its first x and
    // only 105 of its 128 characters fit. A hex escape swallows any hex digits after it, so a line
    // starting with a digit or a to f would need the literal split.
    EXPECT_EQ(std::memcmp(text, "Welcome home\xCDLine two\xCD\xCDx", 24), 0);
    // The over-long fourth line is cut at the end of the field of four lines of 32 characters,
    // before the word of the figure's takings, which stays empty.
    EXPECT_EQ(text[127], 'x');
    EXPECT_EQ(tag_stall_takings(1), 0);
}

TEST_F(Houses, OrderedSizeAppliesOnALaterDay) {
    // The owner is needed first, because the daily update passes over houses without one.
    ASSERT_EQ(house_assign(0, 0), 1);
    uint8_t* h = house_record(0);
    house_template_put(layer(0, 0, 0), 1);
    // The low three bits hold the present size, 1, and the next two the ordered size, 2. The order
    // date below equals the fixture's date, so the first update must change nothing.
    h[kHouseSize] = 1 | (2 << 3);
    h[kHouseOrderDate] = 3;
    h[kHouseOrderDate + 1] = 3;
    const uint16_t year = 2001;
    std::memcpy(h + kHouseOrderDate + 2, &year, 2);
    h[kHouseLookOrdered] = 7;
    houses_daily_update();
    EXPECT_EQ(h[kHouseSize] & 7, 1);
    EXPECT_EQ(h[kHouseChange] & 1, 0);
    // One calendar day after the order is enough, even though fewer than 24 hours have passed.
    game_clock().now = rtc_at(2001, 3, 4, 6);
    houses_daily_update();
    EXPECT_EQ(h[kHouseSize] & 7, 2);
    EXPECT_EQ(h[kHouseChange] & 1, 1);
    EXPECT_EQ(h[kHouseLookCurrent], 7);
    EXPECT_EQ(h[kHouseLookKept], 7);
    EXPECT_EQ(layer(0, 0, 0)[1 * 16 + 3], 0);      // size-1 walls removed
    EXPECT_EQ(layer(0, 0, 0)[2 * 16 + 3], 0xFFFE); // size-2 walls
    EXPECT_EQ(layer(0, 0, 0)[2 * 16 + 5], 0x4000);
    // A third room order, then the finished mark, each on a day after its order date.
    h[kHouseChange] = 4;
    houses_daily_update();
    EXPECT_EQ(h[kHouseRoomFlags] & 8, 8);
    EXPECT_EQ(house_add_third_room(0), 0);
    h[kHouseChange] = 2;
    houses_daily_update();
    // The ordered size, 2 << 3 = 0x10, is masked out by 0xE7, so the byte ends as 0x22: the
    // finished mark and size 2.
    EXPECT_EQ(h[kHouseSize], 0x20 | 2 | ((2 << 3) & 0xE7));
    // An unowned house is left alone.
    house_record(1)[kHouseSize] = 2 << 3;
    houses_daily_update();
    EXPECT_EQ(house_record(1)[kHouseSize] & 7, 0);
}

TEST_F(Houses, SizeSnapshotTracksTheSizeAndChangeBits) {
    house_record(0)[kHouseSize] = 1 | (2 << 3);
    EXPECT_EQ(house_snapshot_size(0), 1);
    EXPECT_EQ(house_size_unchanged(0), 1);
    // Setting the change bit is enough to report a change, although the size still equals the
    // snapshot.
    house_record(0)[kHouseChange] = 1;
    EXPECT_EQ(house_size_unchanged(0), 0);
    EXPECT_EQ(house_snapshot_size(4), 0);
    EXPECT_EQ(house_size_unchanged(4), 0);
}

TEST_F(Houses, RatingByZoneWallAndKind) {
    constexpr int kSouthPiece = 10, kPlain = 11, kLucky = 12;
    // Column 0 of the rating table is the kind and column 1 the wall flag.
    data->rating[kSouthPiece][0] = 4;
    data->rating[kPlain][0] = 4;
    data->rating[kSouthPiece][1] = 1;
    data->rating[kLucky][0] = 5;
    // The item code differs with the direction, so each piece needs a size entry for all four.
    for (int d = 0; d < 4; d++)
        for (int i : {kSouthPiece, kPlain, kLucky}) fakes.furniture_sizes[ftr_index_to_item(i, d)] = 0;
    struct Row {
        const char* what;
        int index, direction, x, z, score, luck;
    } rows[] = {
        {"kind 4 in the south zone, no wall flag", kPlain, 0, 2, 4, 2, 2},
        {"kind 4 in the middle", kPlain, 0, 2, 2, 0, 0},
        {"kind 4 facing south against the south wall with the flag", kSouthPiece, 0, 2, 4, -8, 0},
        {"kind 4 facing north against the south wall with the flag", kSouthPiece, 2, 2, 4, 2, 2},
        {"kind 5 anywhere", kLucky, 0, 2, 2, 4, 4},
    };
    for (const Row& row : rows) {
        // 512 bytes are the 256 units of one grid; without this the piece of the row before would
        // be rated too.
        std::memset(layer(0, 0, 0), 0, 512);
        layer(0, 0, 0)[row.z * 16 + row.x] = ftr_index_to_item(row.index, row.direction);
        house_luck_update(0);
        EXPECT_EQ(house_score(), row.score) << row.what;
        EXPECT_EQ(house_luck(), row.luck) << row.what;
        EXPECT_EQ(player_bonus_b(), row.score) << row.what;
    }
    // Luck points are capped at 40: six kind-5 pieces give 20.
    std::memset(layer(0, 0, 0), 0, 512);
    // These pieces lie on layer 1, which counts as well. The score keeps the full 6 * 4 = 24 while
    // the luck stops at 20.
    for (int x = 0; x < 6; x++) layer(0, 0, 1)[x] = ftr_index_to_item(kLucky, 0);
    house_rate(0);
    EXPECT_EQ(house_luck(), 20);
    EXPECT_EQ(house_score(), 24);
    // Group-0 event flag, or the visitor: nothing.
    fakes.event_flag_a = 1;
    // The six pieces are still in the room, so the zero comes from the flag alone.
    house_luck_update(0);
    EXPECT_EQ(house_luck(), 0);
    fakes.event_flag_a = 0;
    house_luck_update(4);
    EXPECT_EQ(house_score(), 0);
}

TEST_F(Houses, PestsRiseAfterSixDaysAway) {
    struct Row {
        int days, level, expected;
    } rows[] = {{9, 0, 3}, {9, 2, 10}, {6, 0, 0}, {7, 0, 1}, {3, 4, 4}, {30, 0, 10}};
    for (const Row& row : rows) {
        // The clock goes back before the resets so that each row counts its days from 1 March.
        game_clock().now = rtc_at(2001, 3, 1, 10);
        house_pest_reset(0);
        cottage_pest_reset();
        house_record(0)[kHousePestLevel] = static_cast<uint8_t>(row.level);
        // The hour is earlier than at the reset, so 7 days are really 6 days and 22 hours; the
        // expected level 1 shows that dates are counted, not full days.
        game_clock().now = rtc_at(2001, 3, 1 + row.days, 8);
        pests_catch_up(0);
        EXPECT_EQ(house_record(0)[kHousePestLevel], row.expected) << row.days << " " << row.level;
        // The cottage started clean.
        EXPECT_EQ(common_data.save.island[0x23210 - 0x22540], row.days > 6 ? std::min(10, row.days - 6) : 0);
    }
}

TEST_F(Houses, PestLevelChangesOnlyInTheOwnHouseOrTheCottage) {
    // The scene passed in picks the cottage here, while pest_level_get goes by the scene in the
    // save header, which is therefore set before reading. The 0 returned does not mean that
    // nothing was raised.
    EXPECT_EQ(pest_level_raise(3, 47), 0);
    common_data.save.header.scene = 47;
    EXPECT_EQ(pest_level_get(), 3);
    // Taking 5 from 3 stops at 0.
    EXPECT_EQ(pest_level_reduce(5, 47), 0);
    EXPECT_EQ(pest_level_get(), 0);
    common_data.save.header.scene = 7;
    EXPECT_EQ(pest_level_raise(2, 7), 0); // no house room built
    EXPECT_EQ(pest_counter_add(2), 1);
    // 2 + 2 is held at 3, and further down 3 - 5 is held at 0; both calls return 0.
    EXPECT_EQ(pest_counter_add(2), 0);
    EXPECT_EQ(pest_counter_get(), 3);
    EXPECT_EQ(pest_counter_add(-5), 0);
    EXPECT_EQ(pest_counter_get(), 0);
}

} // namespace

namespace {

TEST_F(Houses, CottageAndUnownedPestResets) {
    // The 0xEE filling makes any checked byte that the set-up leaves untouched show up.
    std::vector<uint8_t> cottage(2248, 0xEE);
    game_clock().now = rtc_at(2001, 3, 20, 10);
    common_data.save.island[0x23210 - 0x22540] = 7;
    cottage_room_init(cottage.data());
    // The first grid starts 8 bytes into the room. This local pointer hides the fixture's layer
    // function.
    const uint16_t* layer = reinterpret_cast<const uint16_t*>(cottage.data() + 8);
    EXPECT_EQ(layer[2 * 16 + 0], 0xFFFE); // template 3 (its walls on row 2 here)
    EXPECT_EQ(layer[3 * 16 + 3], 0x1814);
    EXPECT_EQ(layer[6 * 16 + 3], 0x1814);
    EXPECT_EQ(layer[3 * 16 + 6], 0x1818);
    EXPECT_EQ(layer[6 * 16 + 6], 0x1818);
    EXPECT_EQ(cottage[8 + 4 * 552], 13);
    EXPECT_EQ(cottage[8 + 4 * 552 + 1], 13);
    EXPECT_EQ(cottage[2247], 0);
    EXPECT_EQ(common_data.save.island[0x23210 - 0x22540], 0);
    // This byte takes the day of the month from the clock, 20 March.
    EXPECT_EQ(common_data.save.island[0x2320B - 0x22540], 20);
    // Unowned houses reset; owned ones keep their level.
    ASSERT_EQ(house_assign(1, 1), 1);
    for (int h = 0; h < 4; h++) house_record(h)[kHousePestLevel] = 5;
    houses_pest_reset_unowned();
    EXPECT_EQ(house_record(1)[kHousePestLevel], 5);
    EXPECT_EQ(house_record(0)[kHousePestLevel], 0);
    EXPECT_EQ(house_record(3)[kHousePestLevel], 0);
}

TEST_F(Houses, TheDataFileGivesTheTemplatesAndRoomLayouts) {
    // The fixture's own templates are removed first, so the values read below can only come from
    // the file.
    house_install_data(nullptr);
    // Template 0 starts with 0xABCD, the two room layouts with 0x1234 and 0x5678; the rest is 0.
    auto grids = [](int n, const char* first) {
        std::string hex = std::string("x") + first;
        hex.append(static_cast<size_t>(4 * 256 * n - 4), '0');
        return hex;
    };
    // Both room layouts form a single value, so substr(1) drops the second x prefix.
    const std::string text = "orvelan-game-data 1\ntable house_data\n" + grids(4, "ABCD") + " " + grids(1, "1234") +
                             grids(1, "5678").substr(1) + " x" + std::string(4 * 1266, '0') + "\nend\n";
    {
        // The inner scope ends the file's life before the last house_init, which must then run
        // without data.
        GameDataFile game_data(text);
        ASSERT_TRUE(game_data.applied());
        house_init(1);
        EXPECT_EQ(layer(1, 0, 0)[0], 0xABCD);
        EXPECT_EQ(layer(1, 1, 0)[0], 0x1234);
        EXPECT_EQ(layer(1, 2, 0)[0], 0x5678);
    }
    // House 1 still holds the file's codes at this point, so the zeros show that house_init clears
    // the rooms even with nothing to copy in.
    house_init(1); // no data: the rooms stay empty
    EXPECT_EQ(layer(1, 0, 0)[0], 0);
    EXPECT_EQ(layer(1, 1, 0)[0], 0);
}

} // namespace
