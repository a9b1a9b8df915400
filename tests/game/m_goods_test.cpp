// Goods lists, prices and the wallet over synthetic goods and price tables made here.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/m_clock.h"
#include "game/m_goods.h"
#include "game/m_room.h"
#include "game/m_shop.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

using namespace orv::game_test;

// Checks how goods are picked, priced, paid for and loaded, with lists and price tables that each
// test sets up for itself. SetUp puts the shared game state at one known start, and a test then
// adds lists through the fixture, draws through pick and compares item codes. The shop record, the
// clock, the town's luck and the player's catalogue are shared state that steers the draws, so a
// test changes them before it picks. Price and furniture tables are installed apart from that
// state, and the tests that install them take them out again.
class Goods : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        make_town_player(0, "Maren", 0xF001, true);
        town_luck_a = 0;
        // Each byte holds two bits per list, list 0 lowest: 36 = 0 + 1 * 4 + 2 * 16, so lists 0, 1
        // and 2 serve rarities 0, 1 and 2. The five bytes are for kinds 0 to 4.
        std::memset(shop_record()->rarity_map, 36, 5); // list k serves rarity k
        game_clock().now = rtc_at(2001, 7, 10, 12);
    }
    std::vector<uint16_t> pick(int count, int kind, int type, const std::vector<uint16_t>& exclude = {},
                               int prefer = 0) {
        // The filler 0xAAAA is no code that a test expects, so a slot the picker leaves unwritten
        // fails the comparison instead of passing as 0, which is a valid empty result.
        std::vector<uint16_t> out(count, 0xAAAA);
        shop_pick_items(out.data(), count, exclude.empty() ? nullptr : exclude.data(), static_cast<int>(exclude.size()),
                        kind, type, prefer);
        return out;
    }
    FakeNeighbours fakes;
    ScriptedRandom random{7};
    GoodsFixture goods;
};

TEST_F(Goods, ShortListsRepeatAndAllRejectedDrawsEnd) {
    goods.list(0, 0, {0x1100, 0x1104});
    // Three draws from two candidates: both must appear before one may repeat.
    const auto three = pick(3, 0, 0);
    EXPECT_TRUE(std::count(three.begin(), three.end(), 0x1100) >= 1);
    EXPECT_TRUE(std::count(three.begin(), three.end(), 0x1104) >= 1);
    EXPECT_TRUE(std::all_of(three.begin(), three.end(), [](uint16_t c) { return c == 0x1100 || c == 0x1104; }));
    // Two candidates, one excluded and the other the special item: every candidate is rejected,
    // the draw still ends with one of them.
    shop_record()->special_item = 0x1104;
    const auto one = pick(1, 0, 0, {0x1100});
    EXPECT_TRUE(one[0] == 0x1100 || one[0] == 0x1104);
}

TEST_F(Goods, SpecialItemAndExclusionsAvoidedWhileCandidatesSuffice) {
    // Six codes in steps of 4, 0x1100 to 0x1114. Without the special item and the excluded one
    // four remain, enough for three distinct draws, so no rejected code is ever needed.
    goods.list(0, 0, GoodsFixture::run(0x1100, 6, 4));
    shop_record()->special_item = 0x1108;
    for (int round = 0; round < 200; round++) {
        const auto got = pick(3, 0, 0, {0x1100});
        const std::set<uint16_t> distinct(got.begin(), got.end());
        EXPECT_EQ(distinct.size(), 3u);
        EXPECT_FALSE(distinct.count(0x1108));
        EXPECT_FALSE(distinct.count(0x1100));
    }
}

TEST_F(Goods, MissingListsEmptyListsAndPreferMissing) {
    // No list at all: the kind's default item; a missing special list falls back to list 0.
    EXPECT_EQ(pick(2, 3, 0), (std::vector<uint16_t>{0x2600, 0x2600}));
    goods.list(3, 0, {0x2600, 0x2601, 0x2602});
    // Type 15 has no list here, so the draw must come from list 0 of kind 3.
    EXPECT_TRUE(shop_sells_item(pick(1, 3, 15)[0], 3, 0));
    // A list that is present but empty differs from a missing one: it yields 0 and falls back
    // neither to the default item nor to list 0.
    goods.list(3, 1, {});
    EXPECT_EQ(pick(2, 3, 1), (std::vector<uint16_t>{0, 0}));
    // Carpets the player has are passed over; with all of them the result is empty.
    player_catalog_mark(0x2600);
    player_catalog_mark(0x2602);
    for (int round = 0; round < 20; round++) EXPECT_EQ(pick(1, 3, 0, {}, 1)[0], 0x2601);
    player_catalog_mark(0x2601);
    EXPECT_EQ(pick(2, 3, 0, {}, 1), (std::vector<uint16_t>{0, 0}));
}

TEST_F(Goods, RarityMapChoosesTheList) {
    goods.list(4, 0, {0x2700});
    goods.list(4, 1, {0x2701});
    goods.list(4, 2, {0x2702});
    shop_record()->rarity_map[4] = 6; // lists 0, 1, 2 serve rarities 2, 1, 0
    // Type 0 asks for rarity 0, which list 2 now serves; type 2 asks for rarity 2, which list 0
    // serves.
    EXPECT_EQ(pick(1, 4, 0)[0], 0x2702);
    EXPECT_EQ(pick(1, 4, 2)[0], 0x2700);
    // Kind 5 follows kind 0's byte.
    goods.list(5, 0, {0x2B00});
    goods.list(5, 2, {0x2B02});
    shop_record()->rarity_map[0] = 6;
    EXPECT_EQ(pick(1, 5, 0)[0], 0x2B02);
}

TEST_F(Goods, RandomRarityFollowsLuck) {
    struct Row {
        int luck, d, rarity;
    } rows[] = {
        {0, 4, 2},    {0, 5, 1},   {0, 39, 1},  {0, 40, 0},   {0, 99, 0},  {50, 54, 2},
        {50, 55, 1},  {50, 89, 1}, {50, 90, 0}, {-10, 4, 2},  {-10, 5, 1}, {-10, 29, 1},
        {-10, 30, 0}, {-30, 4, 2}, {-30, 9, 1}, {-30, 10, 0}, {80, 54, 2}, {80, 90, 0},
    };
    // The rows sit on both sides of each limit. At luck 0, draws below 5 give rarity 2 and those
    // below 40 give 1; luck 50 moves the limits to 55 and 90. Bad luck lowers only the second, to
    // 30 at -10. Good luck stops helping at some point: at luck 80 a draw of 90 still gives 0,
    // though 40 + 80 would lie above it.
    for (const Row& row : rows) {
        town_luck_a = static_cast<int16_t>(row.luck);
        // The half puts the value in the middle of its hundredth, so float rounding cannot tip a
        // draw over a limit.
        random.queue({(row.d + 0.5f) / 100.0f});
        EXPECT_EQ(goods_random_rarity(), row.rarity) << row.luck << " " << row.d;
    }
}

TEST_F(Goods, SeasonalClothingDrawsYearRoundAndTheSeasonsBlock) {
    goods.list(2, 0, GoodsFixture::run(0x2400, 71));
    // Summer: 32 year-round entries and the 11 of summer, which follow spring's 10.
    random.queue({32.5f / 43.0f, 31.5f / 43.0f, 42.5f / 43.0f});
    // The draw runs over 32 + 11 = 43 slots. Slot 32 is the first of summer's and skips spring's
    // 10 entries, giving index 42; slot 31 is the last year-round entry, and slot 42 ends summer
    // at index 52.
    EXPECT_EQ(pick(1, 2, 0)[0], 0x2400 + 42);
    EXPECT_EQ(pick(1, 2, 0)[0], 0x2400 + 31);
    EXPECT_EQ(pick(1, 2, 0)[0], 0x2400 + 52);
    struct Row {
        int month, day, season;
    } seasons[] = {{2, 24, 3}, {2, 25, 0}, {5, 26, 0}, {5, 27, 1}, {8, 26, 1}, {8, 27, 2}, {11, 26, 2}, {11, 27, 3}};
    // The pairs are the last day of one season and the first of the next; 0 is the season from 25
    // February, 3 the one from 27 November, which runs across the new year.
    for (const Row& row : seasons) EXPECT_EQ(goods_clothing_season(row.month, row.day), row.season);
    // Winter never yields a summer code.
    game_clock().now = rtc_at(2001, 1, 10, 12);
    for (int round = 0; round < 100; round++) {
        const int index = pick(1, 2, 0)[0] - 0x2400;
        // Winter's block starts at 62, after 32 year-round entries and those of the other three
        // seasons.
        EXPECT_TRUE(index < 32 || index >= 62) << index;
    }
}

TEST_F(Goods, ListLoaderReadsBigEndianRecordsAndRefusesBrokenOnes) {
    // A record is a kind byte, a list type byte, a 16-bit count and that many 16-bit codes: kind
    // 0, type 5, two codes, then kind 3, type 9, one code.
    const std::vector<uint8_t> table = {0, 5, 0, 2, 0x11, 0xFC, 0x12, 0x00, 3, 9, 0, 1, 0x26, 0x2F};
    ASSERT_TRUE(goods_load_lists(table.data(), table.size()));
    EXPECT_TRUE(shop_sells_item(0x11FC, 0, 5));
    EXPECT_TRUE(shop_sells_item(0x1200, 0, 5));
    EXPECT_TRUE(shop_sells_item(0x262F, 3, 9));
    const std::vector<std::vector<uint8_t>> broken = {
        {0, 5, 0, 3, 0x11, 0xFC}, // shorter than its count
        {6, 0, 0, 0},             // no such kind
        {0, 24, 0, 0},            // no such list type
        {0, 5, 0, 2, 0, 0, 1, 2}, // a 0 inside the list
        {0, 5},                   // cut record head
    };
    for (const auto& bytes : broken) {
        EXPECT_FALSE(goods_load_lists(bytes.data(), bytes.size()));
        // The good table above had filled this list, so a refused table must also leave nothing of
        // the earlier one behind.
        EXPECT_EQ(goods_list(0, 5), nullptr);
    }
}

TEST_F(Goods, PricesByClassCategoryAndFixedRules) {
    std::vector<uint16_t> paper(64, 40);
    for (int i : {22, 25, 51, 62}) paper[i] = 0;
    const std::vector<uint16_t> food = {400, 400, 400, 400, 400, 20000, 100, 600};
    const std::vector<uint16_t> furniture = {41240, 2560, 0, 0, 48960};
    goods_install_category_prices(0, paper.data(), 64);
    goods_install_category_prices(8, food.data(), 8);
    goods_install_prices(furniture.data(), 5);
    common_data.save.native_fruit = 0x2800;
    struct Row {
        uint16_t item;
        int price;
    } rows[] = {
        {0x2000, 40},   {0x2080, 120},   {0x20C0, 160},  {0x20D6, 0}, {0x2801, 2000},  {0x2800, 400}, {0x2805, 20000},
        {0x2808, 0},    {0x1000, 41240}, {0x1004, 2560}, {0x3010, 0}, {0x1010, 48960}, {0x1014, 0},   {0x2514, 160},
        {0x251B, 1000}, {0x251E, 500},   {0x2E00, 2001}, {0x2300, 0}, {0x4000, 0},     {0x0008, 0},
    };
    // Paper codes carry the design in the low six bits and the stack size above them: 0x2080 is
    // design 0 in a stack of three, 3 * 40 = 120, and 0x20D6 is design 22, priced 0. Fruit that is
    // not native costs five times its entry, 5 * 400 = 2000. Furniture takes four codes per entry,
    // so 0x1010 is entry 4 and 0x1014 lies past the table and costs 0.
    for (const Row& row : rows) EXPECT_EQ(shop_item_price(row.item), row.price) << std::hex << row.item;
    common_data.save.native_fruit = 0x2801;
    EXPECT_EQ(shop_item_price(0x2801), 400);
    EXPECT_EQ(shop_item_price(0x2800), 2000);
    goods_install_prices(nullptr, 0);
    for (int c = 0; c < kPriceCategories; c++) goods_install_category_prices(c, nullptr, 0);
}

TEST_F(Goods, PayingOpensBagsSmallestFirst) {
    uint8_t* me = player_current();
    // The player record is addressed as raw bytes, so the wallet is copied in rather than written
    // through a cast pointer.
    auto wallet = [&](int32_t v) { std::memcpy(me + kPrWallet, &v, 4); };
    auto bags = [&] {
        int n = 0;
        for (uint16_t bag : {0x2100, 0x2101, 0x2102, 0x2103}) n += player_pocket_count(me, bag);
        return n;
    };
    wallet(50);
    for (uint16_t bag : {0x2103, 0x2100, 0x2103, 0x2103}) player_pocket_add(me, bag, 0);
    EXPECT_TRUE(player_can_afford(1350));
    EXPECT_FALSE(player_can_afford(1351));
    // The wallet's 50 and the four bags make 1350. All four have to be opened for this price, and
    // the change, 1350 - 500 = 850, stays in the wallet.
    EXPECT_EQ(player_pay(500), 850);
    EXPECT_EQ(bags(), 0);
    // Enough in the wallet: bags stay.
    player_pocket_add(me, 0x2101, 0);
    EXPECT_EQ(player_pay(800), 50);
    EXPECT_EQ(bags(), 1);
    // More than everything: all bags go and the wallet is 0.
    EXPECT_EQ(player_pay(20000), 0);
    EXPECT_EQ(bags(), 0);
}

TEST_F(Goods, RandomCodesAreDistinctWithinTheirRange) {
    uint16_t codes[127];
    // The range has exactly 127 codes, four apart, so a full request must use each once, and the
    // smallest and largest results pin both ends.
    random_furniture_codes(codes, 127);
    const std::set<uint16_t> all(codes, codes + 127);
    EXPECT_EQ(all.size(), 127u);
    EXPECT_EQ(*all.begin(), 0x15B0);
    EXPECT_EQ(*all.rbegin(), 0x15B0 + 4 * 126);
    uint16_t tools[40];
    random_tool_codes(tools, 40); // more than the 32 codes: repeats allowed, all in range
    EXPECT_EQ(std::set<uint16_t>(tools, tools + 32).size(), 32u);
    for (uint16_t t : tools) EXPECT_TRUE(t >= 0x2204 && t <= 0x2223);
    uint16_t music[3];
    random_music_codes(music, 3);
    for (uint16_t m : music) EXPECT_TRUE(m >= 0x2A00 && m <= 0x2A33);
}

TEST_F(Goods, MissingFurniturePrefersWhatTheCatalogueLacks) {
    goods.list(0, 5, {0x1100, 0x1104});
    goods.list(0, 3, {0x1108});
    player_catalog_mark(0x1100);
    player_catalog_mark(0x1108);
    for (int round = 0; round < 20; round++) EXPECT_EQ(pick_missing_furniture(0), 0x1104);
    player_catalog_mark(0x1104);
    // With nothing missing from the catalogue the pick still returns an item from the lists, not
    // 0.
    const uint16_t any = pick_missing_furniture(0);
    EXPECT_TRUE(any == 0x1100 || any == 0x1104 || any == 0x1108);
}

} // namespace

namespace {

TEST_F(Goods, DebugItemToolStepsAndGives) {
    StateShell shell;
    GameState* state = shell.state();
    // One call is one update with a fresh press: new buttons go in both fields, while held ones
    // appear only in the current state and change the size of the step.
    auto press = [&](uint16_t buttons, uint16_t held = 0) {
        state->pads[2].on.buttons = buttons;
        state->pads[2].now.buttons = static_cast<uint16_t>(buttons | held);
        item_debug_tool_update(state);
    };
    press(0x0800); // off: nothing
    EXPECT_EQ(item_debug_tool().category, 0);
    press(0x1000);
    EXPECT_EQ(item_debug_tool().on, 1);
    press(0x0800);
    press(0x0800);
    press(0x0800); // "MNY", 4 codes
    EXPECT_EQ(item_debug_tool().category, 3);
    press(0x0100);
    press(0x0100);
    press(0x0100);
    EXPECT_EQ(item_debug_tool().value, 3);
    press(0x0100); // past the last code: back to 0
    EXPECT_EQ(item_debug_tool().value, 0);
    // A larger step past the last code also lands on 0, not on the remainder.
    press(0x0100, 0x4000);
    EXPECT_EQ(item_debug_tool().value, 0);
    press(0x0100);
    press(0x0100);
    press(0x0200, 0x8000); // lowering stops at 0
    EXPECT_EQ(item_debug_tool().value, 0);
    press(0x0100);
    press(0x0400);
    EXPECT_EQ(player_pocket_item(player_current(), 0), 0x2101);
    RecordingPrinter printer;
    item_debug_tool_draw(printer.get());
    ASSERT_EQ(printer.lines.size(), 1u);
    EXPECT_EQ(printer.lines[0], "3,20,e1e1ffff:MNY:1");
    // Furniture by index: refused for categories 16 and 27 (and past index 1265).
    std::vector<uint8_t> classes(1266, 0), links(1266, 0);
    classes[2] = 27;
    ftr_install_tables(classes.data(), links.data());
    // From category 3, fifteen steps pass 17 and arrive at 0, where giving an item does nothing.
    for (int i = 0; i < 15; i++) press(0x0800); // wraps after 17 to the empty category, then FTR
    EXPECT_EQ(item_debug_tool().category, 0);
    press(0x0400);
    EXPECT_EQ(player_pocket_item(player_current(), 1), 0);
    press(0x0800);
    // Holding 0x8000 steps by 100 and 0x4000 by 10: 12 * 100 + 6 * 10 + 5 = 1265, the last index.
    // The sum only fits if the value starts at 0 here, not at the 1 left from MNY.
    for (int i = 0; i < 12; i++) press(0x0100, 0x8000);
    for (int i = 0; i < 6; i++) press(0x0100, 0x4000);
    for (int i = 0; i < 5; i++) press(0x0100);
    EXPECT_EQ(item_debug_tool().value, 1265);
    press(0x0400);
    EXPECT_EQ(player_pocket_item(player_current(), 1), ftr_index_to_item(1265, 0));
    press(0x0100);
    EXPECT_EQ(item_debug_tool().value, 0);
    press(0x0100);
    press(0x0100);
    // Index 2 was given class 27 above, so the pocket stays empty and the printed line shows
    // dashes with the index.
    press(0x0400);
    EXPECT_EQ(player_pocket_item(player_current(), 2), 0);
    RecordingPrinter refused;
    item_debug_tool_draw(refused.get());
    EXPECT_EQ(refused.lines[0], "3,20,e1e1ffff:FTR:---(2)");
    ftr_install_tables(nullptr, nullptr);
    press(0x1000);
    EXPECT_EQ(item_debug_tool().on, 0);
}

TEST_F(Goods, TheDataFileGivesTheListsAndPrices) {
    // Kind 0's list type 5, the first furniture prices and category 0's 64 paper prices (40 each).
    std::string text = "orvelan-game-data 1\n"
                       "record kind0_special u16 3\n  0x11FC 0x1200 0\nend\n"
                       "table goods_lists 0 1\n  - - - - - @kind0_special";
    // The five dashes before the record stand for types 0 to 4; the row needs an entry for each
    // remaining type as well.
    for (int t = 6; t < kGoodsListTypes; t++) text += " -";
    text += "\nend\ntable goods_furniture_prices 0 5\n  41240 2560 0 0 48960\nend\n"
            "table goods_category_prices 0 64\n";
    for (int i = 0; i < 64; i++) text += " 40";
    text += "\nend\ntable goods_category_price_counts 0 1\n  64\nend\n";
    {
        // The inner block bounds the life of the loaded data: once game_data is destroyed, the
        // list must be gone and the prices back to 0, as the checks after the block show.
        GameDataFile game_data(text);
        ASSERT_TRUE(game_data.applied());
        EXPECT_TRUE(shop_sells_item(0x11FC, 0, 5));
        EXPECT_TRUE(shop_sells_item(0x1200, 0, 5));
        EXPECT_FALSE(shop_sells_item(0x1204, 0, 5));
        const struct {
            uint16_t item;
            int price;
        } rows[] = {{0x1000, 41240}, {0x1004, 2560}, {0x1010, 48960}, {0x2000, 40}, {0x2080, 120}, {0x2040, 80}};
        for (const auto& row : rows) EXPECT_EQ(shop_item_price(row.item), row.price) << std::hex << row.item;
    }
    EXPECT_EQ(goods_list(0, 5), nullptr);
    EXPECT_EQ(shop_item_price(0x1000), 0);
    EXPECT_EQ(shop_item_price(0x2000), 0);
}

} // namespace
