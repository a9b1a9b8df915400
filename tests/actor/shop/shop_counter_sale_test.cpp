// The shop counter buying from the player: judging the selection, the amount offered, the counter
// words and the sale with its money bags.
#include "actor/shop/shop_counter.h"
#include "game/m_goods.h"
#include "game/m_shop.h"
#include "game/m_turnip.h"
#include "game/player_records.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using namespace orv::game_test;

constexpr uint16_t kBag = 8450;
constexpr uint16_t kPlain = 0x2500;     // class 2, sub-kind 5, price 4,000 (1,000 at the counter)
constexpr uint16_t kCheap = 0x2501;     // price 3: worthless
constexpr uint16_t kDear = 0x2502;      // price 64,000 (16,000 at the counter)
constexpr uint16_t kPaper = 0x2005;     // stationery place 5, single unit (price per unit 65,532)
constexpr uint16_t kPaperPair = 0x2045; // the same place as a stack of two
constexpr uint16_t kPaperTrio = 0x2085;
constexpr uint16_t kPaperFour = 0x20C5;

// A fresh town with player 0 current, an empty wallet and the prices above installed.
class ShopTown {
public:
    ShopTown() {
        fresh_town();
        common_data.rt.player_record = ::player_record(0);
        shop_record()->shop_flags = 3; // the largest shop: its sales total is not capped
        set_game_now(rtc_at(2026, 5, 12, 10, 0, 0, 2));
        paper_prices.fill(0);
        paper_prices[5] = 65'532;
        goods_install_category_prices(0, paper_prices.data(), static_cast<int32_t>(paper_prices.size()));
        goods_install_category_prices(5, kSubFive, 3);
    }
    ~ShopTown() {
        goods_install_category_prices(0, nullptr, 0);
        goods_install_category_prices(5, nullptr, 0);
    }
    uint8_t* record() { return player_current(); }
    void wallet(int32_t v) { std::memcpy(record() + kPrWallet, &v, 4); }
    int32_t wallet() {
        int32_t v;
        std::memcpy(&v, record() + kPrWallet, 4);
        return v;
    }
    void pocket(int slot, uint16_t item, int condition = 0) { player_pocket_set(record(), slot, item, condition); }
    uint16_t item(int slot) { return player_pocket_item(record(), slot); }
    // Every slot taken by a filler item, so that only the slots a test empties are free.
    void fill_pockets() {
        for (int i = 0; i < kPockets; i++) pocket(i, 0x2503);
    }

    FakeNeighbours fakes;
    std::array<uint16_t, 64> paper_prices{};
    static constexpr uint16_t kSubFive[3] = {4'000, 3, 64'000};
};

TEST(ShopSale, JudgementOfTheSelection) {
    ShopTown town;
    town.pocket(0, kPlain);
    town.pocket(1, 0x2F00);
    town.pocket(2, kPlain, 2);
    town.pocket(3, kCheap);
    town.pocket(4, 0x2F03);
    town.pocket(5, kPaperTrio);
    town.pocket(6, kPaper, 1); // a wrapped unit of the same place does not count
    struct Case {
        std::vector<ShopSelection> selection;
        int weekday;
        int result, quantity;
    };
    const Case cases[] = {
        {{}, 2, 1, 0},
        {{{kPlain, 0}}, 2, 0, 1},
        {{{0x2F00, 1}}, 0, 2, 0},
        {{{0x2F00, 1}}, 3, 0, 1},
        {{{kPlain, 2}}, 2, 3, 1},
        {{{kCheap, 3}}, 2, 4, 1},
        {{{0x2F03, 4}}, 0, 4, 1},
        {{{kPaperTrio, 5}}, 2, 5, 3},
        {{{kPlain, 0}, {0x2F00, 1}}, 2, 6, 2},
        {{{kCheap, 3}, {kPlain, 0}}, 2, 6, 2},
        {{{kCheap, 3}, {0x2F03, 4}}, 2, 7, 2},
    };
    for (const Case& c : cases) {
        const ShopSaleJudgement j =
            shop_judge_sale(town.record(), c.selection.data(), static_cast<int32_t>(c.selection.size()), c.weekday);
        EXPECT_EQ(j.result, c.result) << c.selection.size() << " first "
                                      << (c.selection.empty() ? 0 : c.selection[0].item);
        EXPECT_EQ(j.quantity, c.quantity) << c.result;
    }
}

TEST(ShopSale, AmountOffered) {
    ShopTown town;
    turnip_record().price[2] = 100;
    const ShopSelection plain[] = {{kPlain, 0}};
    EXPECT_EQ(shop_sale_total(plain, 1, 3), 3'000);
    // Several items count one unit each; a turnip bag counts today's price times its turnips.
    const ShopSelection mixed[] = {{kPlain, 0}, {0x2F01, 1}, {0x2F02, 2}};
    EXPECT_EQ(shop_sale_total(mixed, 3, 99), 1'000 + 100 * 50 + 100 * 100);
    // Stationery units are paid at the single-unit price, whatever stack was chosen.
    const ShopSelection stack[] = {{kPaperFour, 0}};
    EXPECT_EQ(shop_sale_total(stack, 1, 4), 4 * (65'532 / 4));
    // With other items a stack counts once, for all its sheets: a quarter of 4 x 65,532.
    const ShopSelection stack_and_plain[] = {{kPaperFour, 0}, {kPlain, 1}};
    EXPECT_EQ(shop_sale_total(stack_and_plain, 2, 2), 65'532 + 1'000);
}

TEST(ShopSale, ReachingTheWalletLimitMakesOneBag) {
    ShopTown town;
    town.pocket(0, kPlain);
    town.wallet(98'999);
    const uint32_t sales = shop_sales();
    const ShopSelection sel[] = {{kPlain, 0}};
    EXPECT_EQ(shop_sell(town.record(), sel, 1, 1, 1'000), 0);
    EXPECT_EQ(town.item(0), kBag);
    EXPECT_EQ(town.wallet(), 69'999);
    EXPECT_EQ(shop_sales(), sales + 500);
}

TEST(ShopSale, PlainSaleEmptiesTheSlot) {
    ShopTown town;
    town.pocket(3, kPlain);
    town.wallet(100);
    const ShopSelection sel[] = {{kPlain, 3}};
    EXPECT_EQ(shop_sell(town.record(), sel, 1, 1, 1'000), 1);
    EXPECT_EQ(town.item(3), 0);
    EXPECT_EQ(town.wallet(), 1'100);
}

TEST(ShopSale, ThreeBagsFitOnlyWithRoomForThem) {
    // A stack of four units is one slot: with two free slots the three bags fit, with one they
    // do not and nothing changes.
    for (int free : {2, 1}) {
        ShopTown town;
        town.fill_pockets();
        town.pocket(0, kPaperFour);
        for (int i = 0; i < free; i++) town.pocket(14 - i, 0);
        town.wallet(99'999);
        const uint32_t sales = shop_sales();
        const ShopSelection sel[] = {{kPaperFour, 0}};
        const int32_t total = shop_sale_total(sel, 1, 4);
        ASSERT_EQ(total, 65'532);
        std::array<uint8_t, kPrWallet + 4 - kPrPockets> before;
        std::memcpy(before.data(), town.record() + kPrPockets, before.size());
        const int32_t row = shop_sell(town.record(), sel, 1, 4, total);
        if (free == 2) {
            EXPECT_EQ(row, 0);
            EXPECT_EQ(town.item(0), kBag);
            EXPECT_EQ(town.item(13), kBag);
            EXPECT_EQ(town.item(14), kBag);
            EXPECT_EQ(town.wallet(), 99'999 + 65'532 - 90'000);
            EXPECT_EQ(shop_sales(), sales + 65'532 / 2);
        } else {
            EXPECT_EQ(row, 3);
            EXPECT_EQ(std::memcmp(before.data(), town.record() + kPrPockets, before.size()), 0);
            EXPECT_EQ(shop_sales(), sales);
        }
    }
}

TEST(ShopSale, OneUnitOfStationery) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, uint16_t, int>> pockets; // slot, item, condition
        std::vector<std::pair<int, uint16_t>> after;
    };
    const Case cases[] = {
        // No single unit elsewhere: the stack of three becomes a stack of two.
        {"stack shrinks", {{4, kPaperTrio, 0}}, {{4, kPaperPair}}},
        // A single unit in another slot is sold instead.
        {"single first", {{4, kPaperTrio, 0}, {9, kPaper, 0}}, {{4, kPaperTrio}, {9, 0}}},
        // A wrapped single unit is not the player's to sell here: the stack gives the unit.
        {"wrapped kept", {{1, kPaper, 1}, {4, kPaperTrio, 0}}, {{1, kPaper}, {4, kPaperPair}}},
    };
    for (const Case& c : cases) {
        ShopTown town;
        for (const auto& [slot, item, condition] : c.pockets) town.pocket(slot, item, condition);
        const ShopSelection sel[] = {{kPaper, 4}};
        EXPECT_EQ(shop_sell(town.record(), sel, 1, 1, 16'383), 1) << c.name;
        for (const auto& [slot, item] : c.after) EXPECT_EQ(town.item(slot), item) << c.name << " slot " << slot;
        EXPECT_EQ(town.wallet(), 16'383) << c.name;
    }
}

TEST(ShopSale, LikeUnitsOfAnOrdinaryItemLeaveTogether) {
    ShopTown town;
    town.pocket(2, kDear);
    town.pocket(5, kDear);
    town.pocket(7, kDear, 1); // wrapped: not part of the sale
    town.wallet(90'000);
    const ShopSelection sel[] = {{kDear, 2}};
    ASSERT_EQ(shop_like_units(town.record(), kDear), 2);
    // 90,000 + 32,000: one bag in the first sold slot, 92,000 left in the wallet.
    EXPECT_EQ(shop_sell(town.record(), sel, 1, 2, 32'000), 0);
    EXPECT_EQ(town.item(2), kBag);
    EXPECT_EQ(town.item(5), 0);
    EXPECT_EQ(town.item(7), kDear);
    EXPECT_EQ(town.wallet(), 92'000);
}

TEST(ShopSale, CounterWords) {
    struct Case {
        uint16_t item;
        int n;
        int string;
    };
    const Case cases[] = {
        {0x1234, 3, 1384},            // not class 2: 1381 + n
        {0x2032, 2, 1382 + 15 + 1},   // sub-kind 0: kind 1
        {0x2232, 2, 1383},            // sub-kind 2, low byte 50: kind 0
        {0x2900, 2, 1382 + 105 + 1},  // sub-kind 9, low byte 0: kind 7
        {0x2B05, 4, 1382 + 135 + 3},  // sub-kind 11: kind 9
        {0x2032, 20, 1382 + 15 + 14}, // past 15 units: the count-15 word
        {0x210A, 2, 1383},            // sub-kind 1 past its row (0-3): kind 0
        {0x2F09, 2, 1383},            // sub-kind 15 past its row: kind 0
    };
    for (const Case& c : cases) EXPECT_EQ(shop_counter_word(c.item, c.n), c.string) << std::hex << c.item;
}

} // namespace
