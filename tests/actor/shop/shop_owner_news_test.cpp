// What the shop owner tells the player on entering (the loan after an extension, the order at the
// largest size, the greetings), which entrance talk a player gets, and the judgement of a typed
// secret code.
#include "actor/shop/ac_shop_owner.h"
#include "actor/shop/shop_counter.h"
#include "game/common_block.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_password.h"
#include "game/m_shop.h"
#include "game/player_records.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Checks how the shop owner picks an entrance statement from the house record, the loan and the
// kind of day, and how a typed code is judged. OwnerTown sets up a fresh town with player 0, and
// CodeTown adds prices and a gift list to it. The tests write the state first, call the shop
// function, then compare its result and the bytes it left behind. The statement call can change
// the house and the loan, and the kind of day is global, so the tests of the owner's talk build a
// new town for each case or block.
constexpr uint16_t kOwner = 0xD009, kUpperOwner = 0xD00B;

class OwnerTown {
public:
    OwnerTown() {
        fresh_town();
        common_data.rt.player_record = ::player_record(0);
        // The order date check reads this day and month back as 9 and 7.
        set_game_now(rtc_at(2026, 7, 9, 11, 0, 0, 4));
        shop_day_kind = kShopDayOrdinary;
    }
    // The kind of day is a global that outlives the town, so it goes back to ordinary for the next
    // test.
    ~OwnerTown() { shop_day_kind = kShopDayOrdinary; }
    uint8_t* house() { return house_record(house_of_player(0)); }
    // Packs the present size into the low three bits and the ordered size above it: size 3 with 4
    // on order gives 3 | 32 = 35. The top two bits, which hold the extension rank, become zero and
    // the flags byte is replaced whole, so a call also wipes an order placed earlier.
    void house_state(int size, int ordered, uint8_t flags) {
        house()[kHouseSize] = static_cast<uint8_t>(size | ordered << 3);
        house()[kHouseChange] = flags;
    }
    // The loan is a 32-bit value inside a byte record, so it is copied with memcpy; a cast pointer
    // could be misaligned or break the aliasing rules.
    void loan(int32_t v) { std::memcpy(player_current() + kPrCounter, &v, 4); }
    int32_t loan() {
        int32_t v;
        std::memcpy(&v, player_current() + kPrCounter, 4);
        return v;
    }
    FakeNeighbours fakes;
};

TEST(ShopOwnerNews, LoanAfterAFinishedExtension) {
    struct Case {
        int size;
        uint8_t flags;
        int message;
        int32_t loan;
        uint8_t flags_after;
    };
    // Bit 0x1 marks the finished extension and is gone afterwards in all four rows. In the first
    // row the older 0x8 goes with it, 0x9 becoming 0. In the last, bit 0x4 changes the size 2
    // outcome from message 7 and 398,000 to message 204 and 49,800.
    const Case cases[] = {
        {1, 0x1 | 0x8, 3, 148'000, 0x0},
        {2, 0x1, 7, 398'000, 0x0},
        {3, 0x1, 213, 798'000, 0x0},
        // The 49,800-bell order finished instead: it is marked done.
        {2, 0x1 | 0x4, 204, 49'800, 0x8},
    };
    for (const Case& c : cases) {
        OwnerTown town;
        town.house_state(c.size, c.size, c.flags);
        EXPECT_EQ(shop_owner_loan_statement(kOwner), c.message) << c.size << "/" << int(c.flags);
        EXPECT_EQ(town.loan(), c.loan) << c.size;
        EXPECT_EQ(town.house()[kHouseChange], c.flags_after) << c.size;
    }
}

TEST(ShopOwnerNews, OtherNewsAndGreetings) {
    {
        // The order placed at size 3 has reached size 4 on order: its bit is cleared.
        OwnerTown town;
        town.house_state(3, 4, 0x2);
        EXPECT_EQ(shop_owner_loan_statement(kOwner), 9);
        EXPECT_EQ(town.house()[kHouseChange], 0);
    }
    {
        // An open loan: the day greeting, the special day's for each owner.
        OwnerTown town;
        town.house_state(1, 1, 0);
        town.loan(1'000);
        EXPECT_EQ(shop_owner_loan_statement(kOwner), 22);
        shop_day_kind = kShopDayEvent;
        EXPECT_EQ(shop_owner_loan_statement(kOwner), 37);
        // On the same special day the two owners differ, 37 against 16, so the owner's id counts
        // as well as the day.
        EXPECT_EQ(shop_owner_loan_statement(kUpperOwner), 16);
        EXPECT_EQ(town.loan(), 1'000);
    }
    {
        // Size 3 with nothing owed: the order at size 3 is placed with the town's extension rank.
        OwnerTown town;
        town.house_state(3, 3, 0);
        // The rank in the house is the counter's value before it is raised: 2 goes into the top
        // two bits of the size byte, and the town's counter moves on to 3.
        common_data.rt.extension_counter = 2;
        EXPECT_EQ(shop_owner_loan_statement(kOwner), 8);
        EXPECT_EQ(town.house()[kHouseSize] >> 6, 2);
        EXPECT_EQ(town.house()[kHouseChange], 0x2);
        // The day is stored first and the month in the byte after it.
        EXPECT_EQ(town.house()[kHouseOrderDate], 9);
        EXPECT_EQ(town.house()[kHouseOrderDate + 1], 7);
        EXPECT_EQ(common_data.rt.extension_counter, 3);
        // The counter stops at 3.
        town.house_state(3, 3, 0);
        // Writing the house bytes again removed the first order's rank and flag, so the same
        // branch runs a second time. The rank is now 3, the highest value two bits can hold.
        EXPECT_EQ(shop_owner_loan_statement(kOwner), 8);
        EXPECT_EQ(town.house()[kHouseSize] >> 6, 3);
        EXPECT_EQ(common_data.rt.extension_counter, 3);
    }
}

TEST(ShopOwnerNews, EntranceTalkKinds) {
    struct Case {
        const char* name;
        bool visitor, event_flag, special_day, gift_given, full_pockets;
        int size, ordered;
        uint8_t flags;
        int32_t loan;
        int kind;
    };
    // The rows show which condition wins. The event flag beats the gift, and a gift needs a
    // special day, no earlier gift and a free pocket. The offer needs a paid loan, nothing larger
    // on order, a size below 3 and neither flag 0x1 nor 0x4; otherwise the kind is 0.
    const Case cases[] = {
        {"visitor with gift", true, false, true, false, false, 1, 1, 0, 0, 2},
        {"visitor, gift given", true, false, true, true, false, 1, 1, 0, 0, 3},
        {"visitor, ordinary day", true, false, false, false, false, 1, 1, 0, 0, 3},
        {"event flag", false, true, true, false, false, 1, 1, 0, 0, 4},
        {"gift", false, false, true, false, false, 1, 1, 0, 0, 2},
        {"gift, pockets full", false, false, true, false, true, 1, 1, 0, 0, 1},
        {"offer", false, false, false, false, false, 2, 2, 0, 0, 1},
        {"loan open", false, false, false, false, false, 2, 2, 0, 5'000, 0},
        {"on order", false, false, false, false, false, 1, 2, 0, 0, 0},
        {"largest", false, false, false, false, false, 3, 3, 0, 0, 0},
        {"small order placed", false, false, false, false, false, 2, 2, 0x4, 0, 0},
        {"extension done", false, false, false, false, false, 2, 2, 0x1, 0, 0},
    };
    for (const Case& c : cases) {
        OwnerTown town;
        town.house_state(c.size, c.ordered, c.flags);
        town.loan(c.loan);
        common_data.rt.special_flags = c.gift_given ? 8 : 0;
        shop_day_kind = c.special_day ? kShopDayEvent : kShopDayOrdinary;
        if (c.event_flag) town.fakes.event_flag_numbers.insert(0x2000000E);
        if (c.visitor) {
            common_data.rt.player_no = 4;
            common_data.rt.player_record = player_visitor_record();
            // The gift depends on pocket room, so the visitor's pockets are emptied rather than
            // left to whatever the record held.
            std::memset(player_visitor_record() + kPrPockets, 0, kPockets * 2);
        }
        // With no room for the gift the choice falls through to the offer, which a size 1 house
        // without a loan still gets: 1 instead of 2.
        if (c.full_pockets)
            for (int i = 0; i < kPockets; i++) player_pocket_set(player_current(), i, 0x2500, 0);
        EXPECT_EQ(shop_owner_talk_kind(), c.kind) << c.name;
    }
}

// Secret codes typed at the counter.
class CodeTown : public OwnerTown {
public:
    CodeTown() {
        prices[1] = 500;
        // The category is the second hex digit of an item and the low byte is the index, so 0x2801
        // and 0x2501 both cost prices[1] = 500.
        goods_install_category_prices(8, prices, 5);
        goods_install_category_prices(5, prices, 5);
        password_item_data = {kGifts, 1};
    }
    // Runs while the prices member still exists, so no table is left installed once the array is
    // gone.
    ~CodeTown() {
        goods_install_category_prices(8, nullptr, 0);
        goods_install_category_prices(5, nullptr, 0);
        password_item_data = {};
    }
    // A code of a kind for a player of a town.
    static std::array<uint8_t, kPasswordChars> code(int kind, int value, const char* name, uint16_t item,
                                                    const char* town = "ELMWOOD ") {
        std::array<uint8_t, kPasswordChars> text{};
        // Names are passed without a length, which is why the callers pad them with spaces to
        // eight characters.
        password_make(text.data(), kind, value, reinterpret_cast<const uint8_t*>(name),
                      reinterpret_cast<const uint8_t*>(town), item, 0, 0);
        return text;
    }
    uint16_t prices[5] = {100, 500, 100, 100, 100};
    static constexpr uint16_t kGifts[1] = {0x2501};
};

TEST(ShopCodes, ReadingByKind) {
    CodeTown town;
    struct Case {
        const char* name;
        int kind, value;
        const char* player;
        uint16_t item;
        int percentage;
        int result;
    };
    // The percentage is the roll for kind 3 and must be below the chance: at 30 in 100, a roll of
    // 29 wins and 30 loses. The never and always rows use the rolls 0 and 99, the most favourable
    // and the least favourable, to show that the roll has no effect there.
    const Case cases[] = {
        {"gift for me", 0, 0, "ALICE   ", 0x2501, 50, 1},
        {"gift for another", 0, 0, "BOB     ", 0x2501, 50, 8},
        {"gift not on the list", 0, 0, "ALICE   ", 0x2502, 50, 0},
        {"kind 1 without its parameter", 1, 0, "ALICE   ", 0x2501, 50, 0},
        {"kind 2", 2, 0, "BOB     ", 0x2501, 50, 4},
        {"kind 3 at 30 in 100, lucky", 3, 2, "ALICE   ", 0x2501, 29, 3},
        {"kind 3 at 30 in 100, unlucky", 3, 2, "ALICE   ", 0x2501, 30, 7},
        {"kind 3 never", 3, 3, "ALICE   ", 0x2501, 0, 7},
        {"kind 3 always", 3, 4, "ALICE   ", 0x2501, 99, 3},
        {"kind 4 for me", 4, 0, "ALICE   ", 0x2801, 50, 5},
        {"kind 4 for another", 4, 0, "BOB     ", 0x2801, 50, 8},
        {"kind 5", 5, 0, "BOB     ", 0x2501, 50, 6},
    };
    for (const Case& c : cases) {
        const auto text = CodeTown::code(c.kind, c.value, c.player, c.item);
        PasswordFields f{};
        EXPECT_EQ(shop_read_code(text.data(), &f, c.percentage), c.result) << c.name;
    }
    // A code naming furniture is refused when the furniture's group (its class in the furniture
    // class table) is one the item rules keep out: 8-11, 16, 24, 27, 28 and 31.
    {
        // The table starts at entry 2 and has three entries, and four item numbers share one:
        // 0x1008 falls in entry 2 (class 8), 0x100F in entry 3 (class 12) and 0x1010 in entry 4
        // (class 31). Only class 12 is accepted.
        orv::game_test::GameDataFile classes("table ftr_classes 2 3\n 8 12 31\nend\n");
        ASSERT_TRUE(classes.applied());
        const struct {
            uint16_t item;
            int result;
        } furniture[] = {{0x1008, 0}, {0x100F, 4}, {0x1010, 0}};
        for (const auto& c : furniture) {
            const auto text = CodeTown::code(2, 0, "BOB     ", c.item);
            PasswordFields f{};
            EXPECT_EQ(shop_read_code(text.data(), &f, 50), c.result) << std::hex << c.item;
        }
    }
    // A code whose last character is still a space was not finished: no check at all.
    uint8_t blank[kPasswordChars];
    std::memset(blank, 'A', sizeof blank);
    blank[kPasswordChars - 1] = ' ';
    PasswordFields f{};
    EXPECT_EQ(shop_read_code(blank, &f, 0), 9);
}

TEST(ShopCodes, SpecialCodeSlots) {
    CodeTown town;
    uint8_t* record = player_current();
    player_pocket_set(record, 0, 0x2801, 0); // priced fruit: allowed
    player_pocket_set(record, 3, 0x2501, 0); // sub-kind 5: not for this kind
    player_pocket_set(record, 6, 0x2802, 0);
    // Bit n stands for pocket n, so the mask is 1 + 64 = 65. Bit 3 is missing although 0x2501 has
    // a price too, so a price alone is not enough.
    EXPECT_EQ(shop_special_code_slots(record), (1u << 0) | (1u << 6));
}

} // namespace
