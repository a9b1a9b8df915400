// The shop: sales and levels, opening states, day kinds and restocking over synthetic goods lists.
#include "support/game/game_harness.h"

#include "actor/shop/shop_renovation.h"
#include "game/m_field_info.h"
#include "game/m_police.h"

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_room.h"
#include "game/m_shop.h"
#include "game/m_time.h"
#include "game/mail_letter.h"
#include "game/player_records.h"
#include "port/config/observers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

// The fixture sets up a town with one player, known goods lists and an identity rarity map, so a
// test can tell from an item code which list it was drawn from. Tests move the clock with at(),
// change the shop record directly and then call the shop functions.
class Shop : public ::testing::Test {
protected:
    void SetUp() override {
        town_with_players(1, false);
        // A map byte holds three 2-bit fields. 36 is binary 10 01 00, which pairs lists 0, 1 and 2
        // with rarities 0, 1 and 2, so the list numbers below can be read as rarities.
        std::memset(shop_record()->rarity_map, 36, 5);
        pc_settings.disable_shop_visitor_req = 0;
        goods.list(0, 0, GoodsFixture::run(0x1100, 8, 4));
        goods.list(0, 1, GoodsFixture::run(0x1200, 8, 4));
        goods.list(0, 2, GoodsFixture::run(0x1300, 8, 4));
        // List 5 supplies the monthly featured items, which the tests recognise by their 0x14 high
        // byte.
        goods.list(0, 5, GoodsFixture::run(0x1400, 8, 4));
        // The starting codes are spaced by the length of a run, so the three lists of a kind do
        // not overlap.
        for (int r = 0; r < 3; r++) {
            goods.list(1, r, GoodsFixture::run(static_cast<uint16_t>(0x20C0 + 4 * r), 4));
            goods.list(2, r, GoodsFixture::run(static_cast<uint16_t>(0x2400 + 8 * r), 8));
            goods.list(3, r, GoodsFixture::run(static_cast<uint16_t>(0x2600 + 4 * r), 4));
            goods.list(4, r, GoodsFixture::run(static_cast<uint16_t>(0x2700 + 4 * r), 4));
            goods.list(5, r, GoodsFixture::run(static_cast<uint16_t>(0x2B00 + 4 * r), 4));
        }
    }
    // The setting is global and would carry over into later tests.
    void TearDown() override { pc_settings.disable_shop_visitor_req = 0; }
    void at(int year, int month, int day, int hour) { game_clock().now = rtc_at(year, month, day, hour); }
    // The level is held in the low two bits of shop_flags and the other bits are kept. The
    // argument is not masked, so it must be 0 to 3.
    void level(int l) { shop_record()->shop_flags = static_cast<uint16_t>((shop_record()->shop_flags & ~3) | l); }
    // Empty slots are skipped, so an index into the result equals the slot number only while no
    // earlier slot is empty.
    std::vector<uint16_t> stock() {
        std::vector<uint16_t> s;
        for (uint16_t c : shop_record()->stock)
            if (c != 0) s.push_back(c);
        return s;
    }
    // The map unit holding the shop building. It is a reference, so a test can place the building
    // and later read what the renovation made of it.
    static uint16_t& unit_building() { return common_data.save.town_items[7][100]; }
    // Both bounds are inclusive.
    static int count_in(const std::vector<uint16_t>& s, uint16_t lo, uint16_t hi) {
        return static_cast<int>(std::count_if(s.begin(), s.end(), [&](uint16_t c) { return c >= lo && c <= hi; }));
    }
    FakeNeighbours fakes;
    ScriptedRandom random{3};
    GoodsFixture goods;
};

// At level 0 the sum of 30,000 is held at 25,000, and at level 1 the sum of 125,000 is held at
// 90,000. At level 3 no threshold is left, so the last million is added in full. The second
// shop_apply_level() returns false because the level already matches the sales.
TEST_F(Shop, SalesStopAtTheNextThresholdUntilEnlarged) {
    shop_add_sales(30'000);
    EXPECT_EQ(shop_sales(), 25'000u);
    EXPECT_EQ(shop_level_from_sales(), 1);
    EXPECT_TRUE(shop_apply_level());
    EXPECT_FALSE(shop_apply_level());
    shop_add_sales(100'000);
    EXPECT_EQ(shop_sales(), 90'000u);
    level(3);
    shop_add_sales(1'000'000);
    EXPECT_EQ(shop_sales(), 1'090'000u);
}

// Sales of 240,000 alone give level 2; either the setting or a recorded visitor lifts that to 3.
// Each is tried with the other off.
TEST_F(Shop, TopLevelNeedsAVisitorOrTheSetting) {
    shop_record()->sales = 240'000;
    EXPECT_EQ(shop_level_from_sales(), 2);
    pc_settings.disable_shop_visitor_req = 1;
    EXPECT_EQ(shop_level_from_sales(), 3);
    pc_settings.disable_shop_visitor_req = 0;
    shop_record()->visitor_came = 1;
    EXPECT_EQ(shop_level_from_sales(), 3);
    // One below the 90,000 threshold. The visitor flag is still set but cannot make up for missing
    // sales.
    shop_record()->sales = 89'999;
    EXPECT_EQ(shop_level_from_sales(), 1);
}

TEST_F(Shop, OpeningStatesByHourEventAndRenovation) {
    // Level 0 is open from 9:00 until 22:00, while level 1 opens by 7:00 and is still open at
    // 22:00. At 3:00 the shop still counts as closed for the night, not as about to open. On the
    // 31st, opening moves to 10:00.
    struct Row {
        int level, day, hour;
        const char* name;
    } rows[] = {
        {0, 10, 8, "Pre"}, {0, 10, 9, "Opn"},  {0, 10, 21, "Opn"}, {0, 10, 22, "End"}, {0, 10, 3, "End"},
        {1, 10, 7, "Opn"}, {1, 10, 22, "Opn"}, {0, 31, 9, "Pre"},  {0, 31, 10, "Opn"},
    };
    for (const Row& row : rows) {
        level(row.level);
        at(2001, 7, row.day, row.hour);
        EXPECT_STREQ(shop_state_name(shop_open_state()), row.name) << row.level << " " << row.day << " " << row.hour;
    }
    // A shop event today from 14:00 to 16:00.
    level(0);
    fakes.event_flag_numbers.insert(0);
    const RtcDateTime start = rtc_at(2001, 7, 10, 14), end = rtc_at(2001, 7, 10, 16);
    // The event's start and end are two adjacent 8-byte dates inside a raw byte area, so they are
    // copied in rather than assigned.
    std::memcpy(common_data.save.control_events + 0x0C, &start, 8);
    std::memcpy(common_data.save.control_events + 0x14, &end, 8);
    // The event state begins an hour before the start, at 13:00, and its closing state has given
    // way to ordinary opening by 17:00. Outside that span the usual hours apply, including the
    // close at 22:00.
    struct Event {
        int hour, minute;
        const char* name;
    } events[] = {{5, 0, "End"},    {8, 0, "Pre"},    {12, 59, "Opn"}, {13, 0, "PreEv"},
                  {14, 0, "OpnEv"}, {16, 0, "EndEv"}, {17, 0, "Opn"},  {22, 0, "End"}};
    for (const Event& e : events) {
        game_clock().now = rtc_at(2001, 7, 10, e.hour, e.minute);
        EXPECT_STREQ(shop_state_name(shop_open_state()), e.name) << e.hour;
    }
    game_clock().now = rtc_at(2001, 7, 10, 14, 30);
    // shop_day_kind is a stored value; the tests call this after moving the clock and before
    // reading it.
    shop_update_state();
    EXPECT_EQ(shop_day_kind, kShopDayEvent);
    fakes.event_flag_numbers.clear();
    // A planned renovation shows from the day before its date.
    fakes.event_flag_numbers.insert(0x20000000);
    // The plan needs both the event flag and this date. With the 12th as the date, noon on the
    // 10th is still ordinary and midnight at the start of the 11th already counts as renovating.
    shop_record()->renovation_date = rtc_at(2001, 7, 12, 9);
    at(2001, 7, 10, 12);
    EXPECT_FALSE(shop_is_renovating());
    at(2001, 7, 11, 0);
    EXPECT_STREQ(shop_state_name(shop_open_state()), "Rnw");
    // A number without a state of its own gets this fallback text.
    EXPECT_STREQ(shop_state_name(9), "hahaha");
}

TEST_F(Shop, OrdinaryRestockFillsTheSlotsInOrder) {
    at(2001, 7, 10, 12);
    shop_restock();
    const auto s = stock();
    // With exactly ten items and no gaps, the indexes below are also the slot numbers.
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(shop_goods_kind(s[0]), 0);
    EXPECT_EQ(shop_goods_kind(s[1]), 1);
    EXPECT_EQ(shop_goods_kind(s[2]), 2);
    EXPECT_EQ(shop_goods_kind(s[3]), 3);
    EXPECT_EQ(shop_goods_kind(s[4]), 4);
    EXPECT_EQ(s[5], 0x2202); // sales below 3,000: the first basic tool only
    EXPECT_EQ(count_in({s[6]}, 0x2204, 0x2223), 1);
    EXPECT_EQ(s[7], 0x2900);
    EXPECT_EQ(count_in({s[8], s[9]}, 0x2902, 0x290A), 2);
    // Both come from the same small range, so the draw must avoid a duplicate.
    EXPECT_NE(s[8], s[9]);
    // Level 0 has no special item.
    EXPECT_EQ(shop_record()->special_item, 0);
    EXPECT_EQ(shop_stock_count(), 10);
    // Level 2: the special item, a kind-5 item, the rotating item and 0x251E.
    level(2);
    // Bits 5 to 8 hold the position of the rotating item. 11 is the last position: the restock
    // puts out 0x222D + 11 = 0x2238 and returns the position to 0.
    shop_record()->shop_flags |= 11 << 5;
    shop_restock();
    const auto big = stock();
    // Rarity 2 is served by the list starting at 0x1300 under the fixture's map.
    EXPECT_GE(shop_record()->special_item, 0x1300);
    EXPECT_EQ(count_in(big, 0x2B00, 0x2B0F), 1);
    EXPECT_EQ(count_in(big, 0x2238, 0x2238), 1); // 0x222D + 11
    EXPECT_EQ((shop_record()->shop_flags >> 5) & 0xF, 0);
    EXPECT_EQ(count_in(big, 0x251E, 0x251E), 1);
    EXPECT_EQ(count_in(big, 0x2901, 0x2901), 1);
    EXPECT_EQ(count_in(big, 0x2900, 0x2900), 1);
}

TEST_F(Shop, MonthEndSaleDayAndOctober) {
    at(2001, 7, 31, 12);
    EXPECT_EQ(shop_opening_hour(), 10);
    shop_restock();
    // On the last day of the month the restock leaves the ordinary slots empty.
    EXPECT_EQ(shop_stock_count(), 0);
    shop_update_state();
    EXPECT_EQ(shop_day_kind, kShopDayMonthEnd);
    // 2001's fourth Thursday of November is the 22nd: the 23rd is the sale day.
    at(2001, 11, 23, 12);
    EXPECT_TRUE(is_november_sale_day());
    level(2);
    shop_restock();
    const auto s = stock();
    // Five groups of goods that a normal level 2 day would include must all be absent, so their
    // counts are summed and compared with 0 once.
    EXPECT_EQ(count_in(s, 0x2000, 0x20FF) + count_in(s, 0x2B00, 0x2B0F) + count_in(s, 0x2200, 0x22FF) +
                  count_in(s, 0x2900, 0x29FF) + count_in(s, 0x251E, 0x251E),
              0);
    EXPECT_EQ(shop_record()->counted_stock, 2 + 1 + 2 + 2 + 4 + 2);
    shop_update_state();
    EXPECT_EQ(shop_day_kind, kShopDaySale);
    at(2001, 10, 20, 12);
    level(0);
    shop_restock();
    // In October the level 0 shop has two counted items, and of the 0x29 codes just one from
    // 0x2902 to 0x290A. The 0x2900 of an ordinary day is missing.
    EXPECT_EQ(shop_record()->counted_stock, 2);
    EXPECT_EQ(count_in(stock(), 0x2900, 0x2901), 0);
    EXPECT_EQ(count_in(stock(), 0x2902, 0x290A), 1);
    shop_update_state();
    EXPECT_EQ(shop_day_kind, kShopDayOctober);
}

// From level 1 up both items of a pair take slots 0 and 1; after the 25th a different pair is
// used.
TEST_F(Shop, DecemberPairsReplaceTheFirstFurniture) {
    struct Row {
        int level, day;
        std::vector<uint16_t> first;
    } rows[] = {
        {1, 10, {0x1EBC, 0x1E88}},
        {3, 24, {0x1EBC, 0x1E88}},
        {1, 26, {0x3298, 0x327C}},
    };
    for (const Row& row : rows) {
        level(row.level);
        at(2001, 12, row.day, 12);
        shop_restock();
        EXPECT_EQ(shop_record()->stock[0], row.first[0]) << row.day;
        EXPECT_EQ(shop_record()->stock[1], row.first[1]) << row.day;
    }
    level(0);
    // At level 0 one item of the pair is drawn at random, so several rounds are run. Slot 1 must
    // stay a kind-1 item, which shows that the second half of the pair was not placed.
    for (int round = 0; round < 10; round++) {
        at(2001, 12, 12, 12);
        shop_restock();
        const uint16_t one = shop_record()->stock[0];
        EXPECT_TRUE(one == 0x1EBC || one == 0x1E88);
        EXPECT_EQ(shop_goods_kind(shop_record()->stock[1]), 1);
    }
    at(2001, 12, 25, 12);
    shop_restock();
    // On the 25th there is no pair: the first slot holds furniture from the ordinary lists, whose
    // codes here lie below 0x1400.
    EXPECT_LT(shop_record()->stock[0], 0x1400);
}

TEST_F(Shop, DailyUpdateOncePerDayWithFeaturedItemsEachMonth) {
    at(2001, 7, 10, 12);
    shop_reset();
    // The reset dates the stock in the month before the clock's, so the next daily update sees a
    // new day and a new month, and both restocks and draws featured items.
    EXPECT_EQ(shop_record()->stock_date.month, 6);
    shop_daily_update();
    EXPECT_EQ(shop_stock_count(), 10);
    EXPECT_TRUE(shop_record()->shop_flags & 0x10);
    for (uint16_t f : shop_record()->featured) EXPECT_EQ(f & 0xFF00, 0x1400);
    const uint16_t featured = shop_record()->featured[0];
    // The stock is emptied by hand so that a second restock on the same day would show.
    std::memset(shop_record()->stock, 0, sizeof shop_record()->stock);
    shop_daily_update();
    EXPECT_EQ(shop_stock_count(), 0);
    at(2001, 7, 11, 12);
    // Cleared as a marker: a new draw would overwrite it, while the restock of the 11th must leave
    // it at 0.
    shop_record()->featured[0] = 0;
    shop_daily_update();
    EXPECT_EQ(shop_stock_count(), 10);
    EXPECT_EQ(shop_record()->featured[0], 0); // same month: no new featured items
    (void)featured;
}

TEST_F(Shop, SalesRecordAndGoodsKinds) {
    uint16_t s[3] = {0x1100, 0x2400, 0x1100};
    shop_record()->special_item = 0x1300;
    shop_record()->counted_stock = 2;
    // Only the first matching slot is emptied; the second 0x1100 remains for sale.
    shop_record_sale(0x1100, s, 3, 0);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[2], 0x1100);
    // The special item is kept in its own field and not in the array, so its sale must be
    // recognised there.
    shop_record_sale(0x1300, s, 3, 0);
    EXPECT_EQ(shop_record()->special_item, 0);
    shop_record_sale(0x2E00, s, 3, 0);
    // After all three sales the counter has dropped by just one, from 2.
    EXPECT_EQ(shop_record()->counted_stock, 1);
    // Most rows sit at the edge of a range: 0x24FE is still kind 2 and 0x24FF is none. Two
    // separate ranges, with codes starting 0x10 and 0x30, both give kind 0.
    struct Row {
        uint16_t item;
        int kind;
    } rows[] = {{0x1004, 0}, {0x3000, 0},  {0x20FF, 1}, {0x24FE, 2}, {0x24FF, -1},
                {0x2646, 3}, {0x2747, -1}, {0x2B0F, 5}, {0x2E00, -1}};
    for (const Row& row : rows) EXPECT_EQ(shop_goods_kind(row.item), row.kind) << std::hex << row.item;
}

TEST_F(Shop, AdvertLetterOncePerDayToTheOwner) {
    ASSERT_EQ(house_assign(0, 0), 1);
    fakes.item_names[0x1300] = "Lamp";
    at(2001, 7, 10, 12);
    // The level is raised before the restock because a level 0 restock leaves no special item to
    // advertise.
    level(2);
    shop_restock();
    shop_advert_letter(0);
    const uint8_t* box = house_mailbox(0);
    ASSERT_EQ(box[kMailStatus], 0);
    EXPECT_TRUE(fakes.log.has("text_fill_letter(20)"));
    EXPECT_EQ(box[kMailPaper], 55);
    EXPECT_EQ(box[kMailType], 2);
    EXPECT_EQ(std::memcmp(box + kMailAddressee, ::player_record(0), 20), 0);
    shop_advert_letter(0);
    // The second letter slot is still empty: the first call moved the house's date to now, which
    // stops another letter on the same day.
    EXPECT_EQ(box[kMailLetterBytes + kMailStatus], 255);
}

// The advertising check of the shop's day keeps the house's date of the last reckoning, the date
// that saving the town moves too: a house saved this morning, or yesterday before 6:00, gets no
// letter and keeps its date; otherwise the letter comes and the date becomes now.
TEST_F(Shop, TheAdvertKeepsTheHousesReckoningDate) {
    ASSERT_EQ(house_assign(0, 0), 1);
    level(2);
    struct Row {
        const char* what;
        RtcDateTime house_date;
        bool letter;
    } rows[] = {
        {"saved this morning", rtc_at(2001, 7, 10, 8), false},
        {"saved yesterday before six", rtc_at(2001, 7, 9, 5), false},
        {"saved yesterday at six", rtc_at(2001, 7, 9, 6), true},
        {"saved ten days ago", rtc_at(2001, 6, 30, 12), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        uint8_t* box = house_mailbox(0);
        // Letters from an earlier row would otherwise be mistaken for this row's result.
        for (int slot = 0; slot < 10; slot++) box[slot * kMailLetterBytes + kMailStatus] = kMailStatusEmpty;
        // Put back to the day before in every row, because the daily update moves it and would
        // then do nothing on a repeated day.
        shop_record()->stock_date = rtc_at(2001, 7, 9, 12);
        std::memcpy(house_record(0) + kHousePestDate, &row.house_date, sizeof row.house_date);
        at(2001, 7, 10, 12);
        shop_daily_update();
        EXPECT_EQ(box[kMailStatus], row.letter ? kMailStatusDelivered : kMailStatusEmpty);
        RtcDateTime after{};
        std::memcpy(&after, house_record(0) + kHousePestDate, sizeof after);
        // Without a letter the date must be exactly the one stored before, with its hour; with a
        // letter it must equal the clock.
        const RtcDateTime want = row.letter ? rtc_at(2001, 7, 10, 12) : row.house_date;
        EXPECT_EQ(std::memcmp(&after, &want, sizeof want), 0)
            << after.year << "-" << int(after.month) << "-" << int(after.day) << " " << int(after.hour);
    }
}

// The day's advertising letter names the furniture of the rarest list, whichever of the three
// lists the shop's rarity map gives that rarity: with the map byte 24 list 1 serves rarity 2 (the
// special item's list) and list 2 rarity 1.
TEST_F(Shop, TheAdvertNamesTheRarestFurnitureWhicheverListServesIt) {
    ASSERT_EQ(house_assign(0, 0), 1);
    // 24 is binary 01 10 00: the fields for lists 1 and 2 are swapped compared with 36. Only the
    // furniture kind is changed.
    shop_record()->rarity_map[0] = 24;
    // Every code of both lists gets a name, since the draw may pick any of them.
    for (uint16_t code : GoodsFixture::run(0x1200, 8, 4)) fakes.item_names[code] = "Rare";
    for (uint16_t code : GoodsFixture::run(0x1300, 8, 4)) fakes.item_names[code] = "Common";
    at(2001, 7, 10, 12);
    level(2);
    shop_daily_update();
    const uint16_t special = shop_record()->special_item;
    EXPECT_EQ(special & 0xFF00, 0x1200);
    ASSERT_EQ(house_mailbox(0)[kMailStatus], 0);
    const std::vector<std::string> words = fakes.log.starting("text_set_letter_word(7,");
    // Exactly one name may be set, so a second one, whether rare or common, fails here.
    ASSERT_EQ(words.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(words[0].rfind("text_set_letter_word(7,Rare", 0), 0u) << words[0];
}

} // namespace

namespace {

TEST_F(Shop, IslandPlaceholdersBecomeGoods) {
    // The island's items are read as consecutive blocks of 16 x 16 codes, so 256 + row * 16 +
    // column addresses the second block.
    uint16_t* island = reinterpret_cast<uint16_t*>(common_data.save.island + 0x14);
    // Three lists of a single item each, so the placeholders that draw from them have one possible
    // result.
    goods.list(0, 3, {0x1500});
    goods.list(0, 20, {0x1504});
    goods.list(0, 16, {0x1508});
    std::vector<uint8_t> classes(1266, 0), links(1266, 0);
    // Furniture codes step by 4 from 0x1000, so entry 40 is 0x10A0 and entry 41 is 0x10A4, the two
    // ends of the range expected for 0xFEA6.
    classes[40] = 12;
    classes[41] = 13;
    ftr_install_tables(classes.data(), links.data());
    // A placeholder may turn into any code from lo to hi. The last row is an ordinary item and
    // must come through unchanged.
    struct Row {
        uint16_t placeholder;
        uint16_t lo, hi;
    } rows[] = {
        {0x2F01, 0x2F03, 0x2F03}, {0xFEA1, 0x1100, 0x111C}, {0xFEA2, 0x1300, 0x131C},
        {0xFEA4, 0x1504, 0x1504}, {0xFEA5, 0x1508, 0x1508}, {0xFEA6, 0x10A0, 0x10A4},
        {0xFEA7, 0x2A00, 0x2A33}, {0xFEA9, 0x2204, 0x2223}, {0xFEAA, 0x2600, 0x2603},
        {0xFEAD, 0x2708, 0x270B}, {0xFEAF, 0x2410, 0x2417}, {0xFEB0, 17, 17}, // no field: flat shape 0
        {0xFEB1, 0x2902, 0x290A}, {0xFEB2, 0x250E, 0x2510}, {0x2200, 0x2200, 0x2200},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) island[i] = rows[i].placeholder;
    // 0xA012 belongs one row down and one column to the left of 0x5851: row 5, column 3 leads to
    // row 6, column 2.
    island[256 + 5 * 16 + 3] = 0x5851;  // second block: puts 0xA012 at row 6, column 2
    island[256 + 9 * 16 + 9] = 0xA012;  // without 0x5851 up and right: cleared
    island[256 + 15 * 16 + 0] = 0x5851; // wraps to row 0, column 15
    island_realize_items();
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++)
        EXPECT_TRUE(island[i] >= rows[i].lo && island[i] <= rows[i].hi)
            << std::hex << rows[i].placeholder << " " << island[i];
    EXPECT_EQ(island[256 + 6 * 16 + 2], 0xA012);
    EXPECT_EQ(island[256 + 9 * 16 + 9], 0);
    // Row 15, column 0 wraps in both directions and stays inside the second block.
    EXPECT_EQ(island[256 + 0 * 16 + 15], 0xA012);
    // The tables are taken out while the local vectors still exist. With none installed, a draw by
    // category falls back to one fixed item.
    ftr_install_tables(nullptr, nullptr);
    EXPECT_EQ(random_furniture_of_category(12), 0x1EF8);
}

} // namespace

namespace {

// Three owners cover the three outcomes: house 0 can receive the letter, house 1 has a full
// mailbox and the owner of house 2 is flagged.
TEST_F(Shop, RenovationLettersGoToOwnersOnce) {
    make_town_player(1, "Ilka", 0xF002);
    make_town_player(2, "Cy", 0xF003);
    ASSERT_EQ(house_assign(0, 0), 1);
    ASSERT_EQ(house_assign(1, 1), 1);
    ASSERT_EQ(house_assign(2, 2), 1);
    fakes.players_flag_a_or_c.insert(2);
    for (int i = 0; i < 10; i++) house_mailbox(1)[i * kMailLetterBytes + kMailStatus] = 0; // full
    shop_record()->sales = 95'000;
    // Bit 4 marks letters still to be sent. The call made while the renovation flag is up must
    // leave it set, or the later call would send nothing.
    shop_record()->shop_flags = 4;
    fakes.event_flag_numbers.insert(0x20000000);
    shop_send_renovation_letters(); // still planned: nothing
    EXPECT_EQ(house_mailbox(0)[kMailStatus], 255);
    fakes.event_flag_numbers.clear();
    shop_send_renovation_letters();
    EXPECT_EQ(house_mailbox(0)[kMailStatus], 0);
    // Sales of 95,000 select template 28, although the level bits are still 0.
    EXPECT_TRUE(fakes.log.has("text_fill_letter(28)"));
    EXPECT_EQ(fakes.log.count("text_fill_letter(28)"), 1); // full mailbox and flagged owner skipped
    EXPECT_EQ(house_mailbox(2)[kMailStatus], 255);
    // The bit is cleared even though one mailbox was full, so that owner is not tried again later.
    EXPECT_EQ(shop_record()->shop_flags & 4, 0);
    shop_send_renovation_letters();
    EXPECT_EQ(house_mailbox(0)[kMailLetterBytes + kMailStatus], 255);
}

TEST_F(Shop, StartOverDrawsPermutationsAndRestocks) {
    at(2001, 7, 10, 12);
    shop_record()->sales = 50'000;
    level(1);
    shop_start_over();
    for (int k = 0; k < 5; k++) {
        const uint8_t m = shop_record()->rarity_map[k];
        // The six permutations of 0, 1 and 2 packed as 2-bit fields: 33, for example, is 10 00 01.
        // Any other byte would give one list twice and leave another out.
        EXPECT_TRUE(m == 36 || m == 24 || m == 33 || m == 18 || m == 6 || m == 9) << int(m);
    }
    EXPECT_EQ(shop_level(), 0);
    EXPECT_EQ(shop_sales(), 0u);
    // The clock's own month, not the month before as after shop_reset(): the day's restock has
    // already taken place.
    EXPECT_EQ(shop_record()->stock_date.month, 7);
    EXPECT_EQ(shop_stock_count(), 10);
    EXPECT_NE(shop_record()->featured[0], 0);
}

} // namespace

namespace {

TEST_F(Shop, RenovationPlannedThenOpenedTwoDaysLater) {
    ASSERT_EQ(house_assign(0, 0), 1);
    // The level 0 building. Finishing the renovation must advance this code by one as well as the
    // level bits.
    unit_building() = 0x5804;
    at(2001, 7, 10, 12);
    EXPECT_FALSE(shop_renovation_plan()); // sales do not reach the next level
    shop_record()->sales = 25'000;
    at(2001, 7, 29, 12); // the 31st is within three days
    EXPECT_FALSE(shop_renovation_plan());
    at(2001, 7, 10, 12);
    ASSERT_TRUE(shop_renovation_plan());
    // A renovation that is already planned is not planned again.
    EXPECT_FALSE(shop_renovation_plan());
    // Bits 4 and 8 are set together: 4 stands for the letters after the renovation, 8 for those
    // announcing it.
    EXPECT_EQ(shop_record()->shop_flags & 0x0C, 0x0C);
    EXPECT_EQ(shop_record()->renovation_date.day, 12);
    EXPECT_EQ(shop_record()->renovation_date.hour, 9);
    EXPECT_STREQ(shop_state_name(shop_open_state()), "Opn");
    at(2001, 7, 11, 8);
    EXPECT_STREQ(shop_state_name(shop_open_state()), "Rnw");
    // The clock has moved forward since the planning, so the plan is kept, and it is not yet due
    // either.
    EXPECT_FALSE(shop_renovation_drop_if_put_back());
    EXPECT_FALSE(shop_renovation_finish());
    at(2001, 7, 12, 9);
    ASSERT_TRUE(shop_renovation_finish());
    EXPECT_EQ(shop_level(), 1);
    EXPECT_EQ(unit_building(), 0x5805);
    EXPECT_EQ(fakes.event_flag_numbers.count(0x20000000), 0u);
    EXPECT_GT(shop_stock_count(), 0);
    EXPECT_TRUE(fakes.log.has("text_fill_letter(27)"));
    // A plan whose clock is put back before its planning day is dropped.
    shop_record()->sales = 90'000;
    ASSERT_TRUE(shop_renovation_plan());
    // The plan was made on the 12th, so the 11th lies before it. Dropping it clears the event flag
    // and both letter bits.
    at(2001, 7, 11, 9);
    EXPECT_TRUE(shop_renovation_drop_if_put_back());
    EXPECT_EQ(shop_record()->shop_flags & 0x0C, 0);
    EXPECT_EQ(fakes.event_flag_numbers.count(0x20000000), 0u);
}

} // namespace

// ---- The renovation control in the town ------------------------------------------------------

namespace {

// Runs the renovation control frame by frame in the town scene. The shell and the control are
// members, so they already exist when SetUp runs.
class ShopRenovation : public Shop {
protected:
    void SetUp() override {
        Shop::SetUp();
        common_data.save.header.scene = 7;
        // Coming from the town itself. A renovation does not run when the previous scene was the
        // shop.
        common_data.rt.previous_scene = 7;
        // The flags are a global table that the base fixture does not restore, so the old value is
        // kept for TearDown.
        saved_flags_ = field_town_kind_flags[0];
        field_town_kind_flags[0] |= 2; // the shop's landmark in block (0, 0)
        // The police count in the footprint test has to start from 0.
        std::memset(common_data.save.lost_and_found, 0, sizeof common_data.save.lost_and_found);
    }
    void TearDown() override {
        field_town_kind_flags[0] = saved_flags_;
        Shop::TearDown();
    }
    // One step of the control; planning, cancelling, letters and restocking are all reached
    // through it.
    void frame() { shop_renovation_move(&control.actor, shell.play()); }
    bool pending() { return fakes.event_flag_numbers.count(0x20000000) != 0; }
    int letters(int template_no) { return fakes.log.count("text_fill_letter(" + std::to_string(template_no) + ")"); }
    PlayShell shell;
    ShopRenovationControl control{};
    uint32_t saved_flags_ = 0;
};

// A plan made today falls two days later: from July 28 it lands on the 30th and is allowed, from
// the 29th on the 31st and is refused. From the 30th it would land on August 1, but the 31st lies
// in between. November 21 would land on the sale day itself.
TEST_F(ShopRenovation, NeverScheduledNearALotteryDayTheSaleDayOrTheSpecialDay) {
    shop_record()->sales = 25'000;
    struct Case {
        int month, day;
        bool scheduled;
    };
    // July 31 is a lottery day; November 23, 2001 the day after the fourth Thursday.
    for (const Case c : {Case{7, 29, false}, Case{7, 30, false}, Case{7, 31, false}, Case{7, 28, true},
                         Case{11, 21, false}, Case{11, 23, false}, Case{11, 24, true}}) {
        // Flag and letter bits are both cleared, so that every case starts without a plan.
        fakes.event_flag_numbers.erase(0x20000000);
        shop_record()->shop_flags = 0;
        at(2001, c.month, c.day, 12);
        frame();
        EXPECT_EQ(pending(), c.scheduled) << c.month << "/" << c.day;
        if (c.scheduled) EXPECT_EQ(shop_record()->shop_flags & 0x0C, 0x0C);
    }
}

TEST_F(ShopRenovation, ASchedulingBeforeTheOpeningHourOrAClockSetBackCancelsIt) {
    shop_record()->sales = 25'000;
    at(2001, 7, 10, 8); // before the opening at 9: scheduled for the 12th at 9, then dropped at once
    frame();
    EXPECT_FALSE(pending());
    EXPECT_EQ(shop_record()->shop_flags & 0x0C, 0);
    at(2001, 7, 10, 10);
    frame();
    ASSERT_TRUE(pending());
    at(2001, 7, 11, 8);
    frame();
    EXPECT_TRUE(pending());
    // The scheduling moment is two days before the renovation date, here the 10th at 9:00. Being
    // exactly on it already cancels the plan, not just being earlier.
    at(2001, 7, 10, 9); // set back to the scheduling moment
    frame();
    EXPECT_FALSE(pending());
}

TEST_F(ShopRenovation, TheDueLettersGoOutFromTheDayBeforeByLevel) {
    ASSERT_EQ(house_assign(0, 0), 1);
    shop_record()->sales = 90'000; // qualified for 2 from level 0
    at(2001, 7, 10, 10);
    frame();
    ASSERT_TRUE(pending());
    EXPECT_EQ(letters(24), 0); // not yet: from the day before the date
    at(2001, 7, 11, 0);
    frame();
    EXPECT_EQ(letters(24), 1);
    // Clearing bit 8 keeps later frames from sending the announcement again.
    EXPECT_EQ(shop_record()->shop_flags & 8, 0);
    // Already raised: the previous level's letter at once.
    fakes.log.clear();
    level(2);
    // The bit was cleared above and must be set again for a letter to go out.
    shop_record()->shop_flags |= 8;
    shop_send_due_renovation_letters();
    EXPECT_EQ(letters(25), 1);
}

TEST_F(ShopRenovation, TheRenovationRaisesTheBuildingAndClearsItsFootprintIntoTheLostAndFound) {
    CollisionField field(1, 1, 0);
    field.item(1, 0, 0x5804);  // the level-0 shop at unit (1, 0)
    field.item(0, 15, 0x2001); // (-1, -1) wraps to (0, 15)
    field.item(15, 0, 0x1100); // (-2, 0) wraps to (15, 0)
    field.item(3, 3, 0x2002);  // outside the footprint
    shop_record()->sales = 25'000;
    // The plan is made by hand from the flag and the date, skipping the planning step and its
    // restrictions.
    fakes.event_flag_numbers.insert(0x20000000);
    shop_record()->renovation_date = rtc_at(2001, 7, 12, 9);
    at(2001, 7, 12, 7); // the renovation day, before its hour
    shop_renovation_ct(&control.actor, shell.play());
    uint16_t code = 0;
    field_item_at(&code, 0, 0, 1, 0);
    EXPECT_EQ(code, 0x5805);
    EXPECT_EQ(shop_level(), 1);
    EXPECT_FALSE(pending());
    // The two items in the footprint were handed in, not destroyed. The one at (3, 3) stayed where
    // it was.
    EXPECT_EQ(police_count(), 2);
    field_item_at(&code, 0, 0, 0, 15);
    EXPECT_EQ(code, 0xFFFF);
    field_item_at(&code, 0, 0, 15, 0);
    EXPECT_EQ(code, 0xFFFF);
    field_item_at(&code, 0, 0, 3, 3);
    EXPECT_EQ(code, 0x2002);
    EXPECT_GT(shop_stock_count(), 0);
    // Coming out of the shop the renovation does not run.
    fakes.event_flag_numbers.insert(0x20000000);
    common_data.rt.previous_scene = 9;
    EXPECT_FALSE(shop_renovation_run(&control));
}

// The stock is dated the day before. At 5:00 nothing happens yet; at 9:00 the shop is restocked,
// dated and flagged open.
TEST_F(ShopRenovation, TheRestockRunsOnceADayFromSixAndTheOpenFlagFollowsTheShop) {
    shop_record()->stock_date = rtc_at(2001, 7, 9, 12);
    std::memset(shop_record()->stock, 0, sizeof shop_record()->stock);
    at(2001, 7, 10, 5);
    frame();
    EXPECT_EQ(shop_stock_count(), 0);
    EXPECT_EQ(fakes.event_flag_numbers.count(0xA0000003), 0u);
    at(2001, 7, 10, 9);
    frame();
    EXPECT_GT(shop_stock_count(), 0);
    EXPECT_EQ(shop_record()->stock_date.day, 10);
    EXPECT_EQ(fakes.event_flag_numbers.count(0xA0000003), 1u);
    // Emptied again to show that the frame at 23:00 does not restock a second time on the 10th.
    // That hour is after closing, so the open flag must also be gone.
    std::memset(shop_record()->stock, 0, sizeof shop_record()->stock);
    at(2001, 7, 10, 23);
    frame();
    EXPECT_EQ(shop_stock_count(), 0);
    EXPECT_EQ(fakes.event_flag_numbers.count(0xA0000003), 0u);
}

} // namespace
