// The bank window (pocket limit, dialled steps, limits, applying into wallet and bags, cancelling,
// pointer digits) and the birthday window (date rules, cursor, confirming).
#include "support/game/game_harness.h"
#include "support/game/menu_harness.h"
#include "support/game/game_data_file.h"

#include "game/m_bank_window.h"
#include "game/m_birthday_window.h"
#include "game/gfx_list.h"
#include "game/m_font.h"
#include "assets/data_file.h"
#include "game/player_records.h"
#include "game/menu_window_table_designs.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/menus/menu_window_fixture.h"
#include "static/gamemath/gamemath.h"
#include "game/m_submenu.h"
#include "support/game/segment_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

constexpr uint16_t kOtherItem = 0x2200; // any item that is no money bag
// Byte offset of the account balance in the raw player record. The helpers copy four bytes to and
// from it.
constexpr uint32_t kBalance = 0x122C;

// Every pocket starts with an item that is no money bag, so no slot counts as empty and the pocket
// limit stays at 99,999 until a test clears slots or puts bags in. Wallet and balance start at
// zero, so the amounts in a test are the ones it set itself.
class BankWindow : public ::testing::Test {
protected:
    void SetUp() override {
        use_fresh_player(0);
        record = player_current();
        for (int slot = 0; slot < kPockets; slot++) player_pocket_set(record, slot, kOtherItem, 0);
        set_wallet(0);
        set_balance(0);
    }
    // The record is a plain byte pointer, so the value goes through memcpy and not through an
    // int32_t pointer, which could break alignment and aliasing rules.
    void set_wallet(int32_t v) { std::memcpy(record + kPrWallet, &v, 4); }
    void set_balance(int32_t v) { std::memcpy(record + kBalance, &v, 4); }
    int32_t wallet() const {
        int32_t v;
        std::memcpy(&v, record + kPrWallet, 4);
        return v;
    }
    int32_t balance() const {
        int32_t v;
        std::memcpy(&v, record + kBalance, 4);
        return v;
    }
    // Counts over the whole log of the fixture, which the bank tests do not clear. The expected
    // numbers are therefore running totals within one test.
    int sounds(int n) { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(n) + ")"); }
    // The window takes its amounts from the record here, so a test has to set wallet, balance and
    // pockets before it calls this.
    mBK_window open() {
        mBK_window w{};
        mBK_init_record(&w, record);
        return w;
    }
    FakeNeighbours fakes;
    uint8_t* record = nullptr;
};

// The limit is what the wallet holds at most, 99,999, plus 30,000 for each slot that is empty or
// holds a bag in condition 0, because such a slot can end up with the largest bag.
TEST_F(BankWindow, PocketLimitCountsEmptySlotsAndPlainBags) {
    struct Case {
        int empty;
        std::vector<std::pair<uint16_t, int>> bags; // item, condition
        int32_t limit;
    } cases[] = {
        {0, {}, 99'999},
        {5, {}, 99'999 + 5 * 30'000},
        {0, {{0x2103, 0}, {0x2102, 0}}, 99'999 + 2 * 30'000},
        {1, {{0x2100, 0}, {0x2101, 0}}, 99'999 + 3 * 30'000},
        {0, {{0x2103, 1}}, 99'999}, // a bag in another condition is no bag here
        {15, {}, 99'999 + 15 * 30'000},
    };
    for (const auto& c : cases) {
        // The cases share one record, so the slots the previous case emptied or filled with bags
        // are overwritten first.
        for (int slot = 0; slot < kPockets; slot++) player_pocket_set(record, slot, kOtherItem, 0);
        int slot = 0;
        for (; slot < c.empty; slot++) player_pocket_set(record, slot, 0, 0);
        // The bags go in right behind the empty slots, as slot carries on from the loop above.
        // Empty slots and bags of a case together must fit into kPockets.
        for (const auto& [item, cond] : c.bags) player_pocket_set(record, slot++, item, cond);
        EXPECT_EQ(bank_pocket_limit(record), c.limit) << c.empty << " empty, " << c.bags.size() << " bags";
    }
}

// The four bag items are worth 100 (0x2103), 1,000 (0x2100), 10,000 (0x2101) and 30,000 (0x2102),
// so item order is not value order. Here 1,234 in the wallet and 41,100 in bags open the window
// with 42,334.
TEST_F(BankWindow, OpeningCountsWalletAndBags) {
    set_wallet(1'234);
    set_balance(777);
    player_pocket_set(record, 0, 0x2103, 0);
    player_pocket_set(record, 1, 0x2100, 0);
    player_pocket_set(record, 2, 0x2101, 0);
    player_pocket_set(record, 3, 0x2102, 0);
    player_pocket_set(record, 4, 0x2102, 2); // not counted
    const mBK_window w = open();
    EXPECT_EQ(w.opening_money, 1'234 + 100 + 1'000 + 10'000 + 30'000);
    EXPECT_EQ(w.pocket_money, w.opening_money);
    EXPECT_EQ(w.balance, 777);
    EXPECT_EQ(w.cursor, 0);
    EXPECT_EQ(w.shown_amount, 0);
}

TEST_F(BankWindow, EachDigitStepsByItsPowerOfTen) {
    const int32_t steps[6] = {100'000, 10'000, 1'000, 100, 10, 1};
    for (int c = 0; c < 6; c++) {
        // The initializers are, in order, pocket limit, opening money, pocket money, balance,
        // cursor and shown amount. The limit lies below the pocket money here, which does not hold
        // up a deposit.
        mBK_window w{400'000, 500'000, 500'000, 1'000'000, c, 0};
        mBK_main_input(&w, kMenuUp);
        EXPECT_EQ(w.balance, 1'000'000 + steps[c]) << "digit " << c;
        EXPECT_EQ(w.pocket_money, 500'000 - steps[c]);
        EXPECT_EQ(w.shown_amount, steps[c]);
        // A withdrawal is bound by the limit, so it is raised to 900,000. The largest step takes
        // the pockets to 600,000 and is not cut.
        mBK_window d{900'000, 500'000, 500'000, 1'000'000, c, 0};
        mBK_main_input(&d, kMenuDown);
        EXPECT_EQ(d.balance, 1'000'000 - steps[c]) << "digit " << c;
        EXPECT_EQ(d.pocket_money, 500'000 + steps[c]);
    }
    // Six digits, each dialled once up and once down, give twelve step sounds.
    EXPECT_EQ(sounds(1062), 12);
}

// Only 9 fits into the account, 999,999,999 less 999,999,990, so the 100,000 step is cut to 9 and
// the pockets go from 50,000 to 49,991. It still counts as a step and has the step sound.
TEST_F(BankWindow, AccountNeverPassesItsMaximum) {
    mBK_window w{99'999, 50'000, 50'000, 999'999'990, 0, 0};
    mBK_main_input(&w, kMenuUp);
    EXPECT_EQ(w.balance, 999'999'999);
    EXPECT_EQ(w.pocket_money, 49'991);
    EXPECT_EQ(w.shown_amount, 9);
    EXPECT_EQ(sounds(1062), 1);
    // With no room left the step moves nothing, and sound 4099 is played in place of 1062.
    mBK_main_input(&w, kMenuUp);
    EXPECT_EQ(w.balance, 999'999'999);
    EXPECT_EQ(sounds(4099), 1);
}

TEST_F(BankWindow, FullWalletWithoutRoomWithdrawsNothing) {
    set_wallet(99'999);
    set_balance(5'000);
    mBK_window w = open();
    EXPECT_EQ(w.pocket_limit, 99'999);
    // The last digit steps by 1, the smallest amount there is. If even that is refused, the limit
    // itself stops the move and not the size of the step.
    w.cursor = 5;
    mBK_main_input(&w, kMenuDown);
    EXPECT_EQ(w.pocket_money, 99'999);
    EXPECT_EQ(w.balance, 5'000);
    EXPECT_EQ(sounds(4099), 1);
    // Nothing in the pockets: nothing to deposit either.
    mBK_window empty{99'999, 0, 0, 10, 2, 0};
    mBK_main_input(&empty, kMenuUp);
    // One refusal from the full wallet above and one from the empty pockets.
    EXPECT_EQ(sounds(4099), 2);
}

// A step that would cross the opening amount is cut there, so one press never turns a deposit
// straight into a withdrawal or the other way round. The shown amount is the distance from the
// opening money, whichever way the money went.
TEST_F(BankWindow, ReversingStopsAtTheOpeningAmount) {
    // Deposit 10,000, then withdraw with the 100,000 digit: the first step only returns to 50,000.
    mBK_window w{400'000, 50'000, 50'000, 1'000'000, 1, 0};
    mBK_main_input(&w, kMenuUp);
    EXPECT_EQ(w.pocket_money, 40'000);
    mBK_main_input(&w, kMenuLeft);
    EXPECT_EQ(w.cursor, 0);
    // 40,000 plus 100,000 would pass the opening 50,000, so just 10,000 comes back and the balance
    // is 1,000,000 again. The next press starts from the opening amount and takes the full step to
    // 150,000.
    mBK_main_input(&w, kMenuDown);
    EXPECT_EQ(w.pocket_money, 50'000);
    EXPECT_EQ(w.balance, 1'000'000);
    EXPECT_EQ(w.shown_amount, 0);
    mBK_main_input(&w, kMenuDown);
    EXPECT_EQ(w.pocket_money, 150'000);
    EXPECT_EQ(w.shown_amount, 100'000);
    // Withdraw first, then deposit: the deposit stops at the opening amount as well.
    mBK_window d{400'000, 50'000, 50'000, 1'000'000, 2, 0};
    mBK_main_input(&d, kMenuDown);
    // The withdrawal on digit 2 brought the pockets to 51,000. The 100,000 digit would then put
    // far more than that 1,000 back, so the stop is what keeps them at 50,000.
    d.cursor = 0;
    mBK_main_input(&d, kMenuUp);
    EXPECT_EQ(d.pocket_money, 50'000);
    EXPECT_EQ(d.balance, 1'000'000);
}

// The return value tells the caller what to do: 0 goes on, 1 cancels and 2 applies. Start applies
// from a digit too, while A does so on OK alone.
TEST_F(BankWindow, CursorMovesOverDigitsAndOk) {
    mBK_window w{99'999, 0, 0, 0, 0, 0};
    mBK_main_input(&w, kMenuLeft);
    EXPECT_EQ(w.cursor, 0);
    EXPECT_EQ(sounds(1), 0);
    // Five moves reach the last digit and the sixth reaches OK, where the cursor stops without
    // wrapping.
    for (int i = 0; i < 6; i++) mBK_main_input(&w, kMenuRight);
    EXPECT_EQ(w.cursor, kBankCursorOk);
    EXPECT_EQ(mBK_main_input(&w, kMenuRight), 0);
    EXPECT_EQ(w.cursor, kBankCursorOk);
    // Up on OK leads back to the last digit and dials nothing.
    EXPECT_EQ(mBK_main_input(&w, kMenuUp), 0);
    EXPECT_EQ(w.cursor, 5);
    w.cursor = kBankCursorOk;
    EXPECT_EQ(mBK_main_input(&w, kMenuA), 2);
    EXPECT_EQ(mBK_main_input(&w, kMenuB), 1);
    w.cursor = 3;
    EXPECT_EQ(mBK_main_input(&w, kMenuStart), 2);
    EXPECT_EQ(mBK_main_input(&w, kMenuA), 0); // A on a digit does nothing
}

// Five cleared slots raise the limit to 249,999, so the 150,000 dialled below is not cut.
TEST_F(BankWindow, WithdrawingIntoEmptyPocketsMakesBags) {
    for (int slot = 0; slot < 5; slot++) player_pocket_set(record, slot, 0, 0);
    set_balance(200'000);
    mBK_window w = open();
    mBK_main_input(&w, kMenuDown); // 100,000
    w.cursor = 1;
    for (int i = 0; i < 5; i++) mBK_main_input(&w, kMenuDown);
    EXPECT_EQ(w.pocket_money, 150'000);
    // Bags are made until the rest fits into the wallet: 150,000 is above 99,999, one bag leaves
    // 120,000, a second leaves 90,000. Three of the five slots stay empty.
    mBK_apply_record(&w, record);
    EXPECT_EQ(player_pocket_count_cond(record, 0x2102, 0), 2);
    EXPECT_EQ(player_pocket_count(record, 0), 3);
    EXPECT_EQ(wallet(), 90'000);
    EXPECT_EQ(balance(), 50'000);
}

TEST_F(BankWindow, DepositRemovesTheSmallestBagsFirst) {
    // The bags lie from the largest to the smallest, so removal in slot order would take the
    // 30,000 bag first and fail the test.
    player_pocket_set(record, 0, 0x2102, 0);
    player_pocket_set(record, 1, 0x2100, 0);
    player_pocket_set(record, 2, 0x2103, 0);
    set_wallet(0);
    mBK_window w = open();
    EXPECT_EQ(w.pocket_money, 31'100);
    // Digit 2 steps by 1,000, which makes 30,100 the amount to keep. Without the two small bags
    // 30,000 is left in the large one, and the wallet takes the missing 100.
    w.cursor = 2;
    mBK_main_input(&w, kMenuUp);
    mBK_apply_record(&w, record);
    // 31,100 in bags above 30,100: the 100 bag goes, then the 1,000 bag; the wallet keeps 100.
    EXPECT_EQ(player_pocket_item(record, 0), 0x2102);
    EXPECT_EQ(player_pocket_item(record, 1), 0);
    EXPECT_EQ(player_pocket_item(record, 2), 0);
    EXPECT_EQ(wallet(), 100);
    EXPECT_EQ(balance(), 1'000);
}

TEST_F(BankWindow, LargeWithdrawalTurnsSmallBagsIntoBigOnes) {
    player_pocket_set(record, 0, 0x2103, 0);
    player_pocket_set(record, 1, 0x2101, 0);
    set_wallet(99'999);
    set_balance(100'000);
    // The window opens with 99,999 in the wallet and 10,100 in bags, 110,099 together. Both bags
    // are in condition 0, so each of their slots counts 30,000 towards the limit.
    mBK_window w = open();
    EXPECT_EQ(w.pocket_limit, 99'999 + 60'000);
    w.cursor = 1;
    // Four steps of 10,000 reach 150,099. The fifth would reach 160,099 and is cut to 9,900, so
    // 49,900 leaves the account in all and 50,100 stays.
    for (int i = 0; i < 5; i++) mBK_main_input(&w, kMenuDown);
    // The fifth step stops at the pocket limit.
    EXPECT_EQ(w.pocket_money, 159'999);
    EXPECT_EQ(w.balance, 50'100);
    mBK_apply_record(&w, record);
    // Remaining 149,899 above 99,999: the 100 bag becomes a 30,000 bag (119,999), then the 10,000
    // bag (99,999).
    EXPECT_EQ(player_pocket_count_cond(record, 0x2102, 0), 2);
    EXPECT_EQ(player_pocket_count_cond(record, 0x2103, 0), 0);
    EXPECT_EQ(player_pocket_count_cond(record, 0x2101, 0), 0);
    EXPECT_EQ(wallet(), 99'999);
    EXPECT_EQ(balance(), 50'100);
}

// Drives the window through its menu procedures and a fake menu runtime, not by direct calls of
// the input function. SetUp goes on until the window is in state 1, in which it takes input.
class BankWindowRun : public BankWindow {
protected:
    void SetUp() override {
        BankWindow::SetUp();
        // The overlay has to be in place before construction, since the window's data is found
        // through its window_data table.
        menu.manager.overlay = &menu.overlay;
        menu.open(kSubmenuBank);
        mBK_ct(&menu.manager);
        menu.frame(); // the slide ends
        ASSERT_EQ(menu.window(kSubmenuBank)->state, 1);
    }
    // The buttons are held for one frame and then cleared, so a frame run later does not take the
    // same input again.
    void press(uint32_t input) {
        menu.overlay.repeat_buttons = static_cast<int32_t>(input);
        menu.frame();
        menu.overlay.repeat_buttons = 0;
    }
    MenuRuntimeFake menu;
};

TEST_F(BankWindowRun, CancelLeavesEverythingAsItWas) {
    set_wallet(0);
    for (int slot = 0; slot < 2; slot++) player_pocket_set(record, slot, 0, 0);
    set_balance(90'000);
    // SetUp has already constructed the window from the record as it was then. Constructing it
    // again makes it read the balance and pockets set above.
    mBK_ct(&menu.manager);
    menu.frame();
    uint8_t before[kPlayerRecordBytes];
    // The copy is taken after the setup and before the first input. Comparing the whole record
    // shows that dialling works on the window alone and writes no wallet, balance or pocket before
    // the confirmation.
    std::memcpy(before, record, sizeof before);
    press(kMenuDown);
    press(kMenuRight);
    press(kMenuDown);
    press(kMenuB);
    EXPECT_TRUE(menu.log.has("slide_start(22,4)"));
    EXPECT_EQ(std::memcmp(before, record, sizeof before), 0);
    EXPECT_EQ(sounds(2), 1);
}

TEST_F(BankWindowRun, OkAppliesAndTheNextOpeningStartsFresh) {
    set_balance(5'000);
    mBK_ct(&menu.manager);
    menu.frame();
    for (int i = 0; i < 2; i++) press(kMenuRight);
    press(kMenuDown); // 1,000 out
    // From digit 2 four moves lead over the digits 3, 4 and 5 to OK.
    for (int i = 0; i < 4; i++) press(kMenuRight);
    press(kMenuA);
    EXPECT_EQ(wallet(), 1'000);
    EXPECT_EQ(balance(), 4'000);
    EXPECT_TRUE(menu.log.has("slide_start(22,4)"));
    // Destruction clears the window's entry in the overlay. The next construction reads the record
    // again, so the 1,000 just withdrawn becomes the new opening money and the cursor is back at
    // the first digit.
    mBK_dt(&menu.manager);
    EXPECT_EQ(menu.overlay.window_data[kSubmenuBank], nullptr);
    mBK_ct(&menu.manager);
    auto* w = static_cast<mBK_window*>(menu.overlay.window_data[kSubmenuBank]);
    EXPECT_EQ(w->opening_money, 1'000);
    EXPECT_EQ(w->cursor, 0);
}

TEST_F(BankWindowRun, PointerPicksDigitsAndOk) {
    set_balance(500'000);
    mBK_ct(&menu.manager);
    menu.frame();
    auto* w = static_cast<mBK_window*>(menu.overlay.window_data[kSubmenuBank]);
    fakes.pointer.inside = 1;
    fakes.pointer.recent = 1;
    fakes.pointer.mode = 1;
    // "000,000" right-aligned at 211: the last digit spans [211 - w0, 211), the separator lies
    // left of the fourth character from the right.
    const float w0 = static_cast<float>(font_glyph_width('0', 1));
    const float comma = static_cast<float>(font_glyph_width(',', 1));
    // Half a glyph left of the right edge is the middle of the last digit. Working from the font's
    // own widths keeps the test right if the glyphs change.
    fakes.pointer.x = 211.0f - w0 / 2;
    fakes.pointer.y = 130.0f;
    menu.frame();
    EXPECT_EQ(w->cursor, 5);
    // The cursor jumps from digit 0 to 5 with a single move sound, not one for each digit it
    // passes.
    EXPECT_EQ(sounds(1), 1);
    fakes.pointer.x = 211.0f - 3 * w0 - comma / 2; // the separator: nothing
    menu.frame();
    EXPECT_EQ(w->cursor, 5);
    // Three digits and the separator lie to the right of this one, so it is the fourth character
    // from the right in the number, which is cursor position 2.
    fakes.pointer.x = 211.0f - 3 * w0 - comma - w0 / 2; // the thousands digit
    fakes.pointer.pressed = 1;                          // a click dials up
    // The wallet was empty at construction and a deposit needs money in the pockets. Both fields
    // get the same value, so the window counts as unchanged before the click.
    w->pocket_money = w->opening_money = 50'000;
    menu.frame();
    EXPECT_EQ(w->cursor, 2);
    EXPECT_EQ(w->balance, 501'000);
    // A button left down would dial up again in the next frame and hide the effect of the wheel.
    fakes.pointer.pressed = 0;
    fakes.pointer.wheel_steps = 1; // a wheel step the other way dials down
    menu.frame();
    EXPECT_EQ(w->balance, 500'000);
    fakes.pointer.wheel_steps = 0;
    fakes.pointer.x = 207.0f;
    fakes.pointer.y = 145.0f;
    fakes.pointer.pressed = 1;
    // A click on OK both moves the cursor there and confirms within the same frame.
    menu.frame();
    EXPECT_EQ(w->cursor, kBankCursorOk);
    EXPECT_TRUE(menu.log.has("slide_start(22,4)"));
    fakes.pointer.pressed = 4; // secondary click is B
    // The confirmation has started the slide out, so the state is set back by hand to let the
    // window take input once more.
    menu.window(kSubmenuBank)->state = 1;
    // The OK click has already logged the same slide. Without clearing, the check below would pass
    // even if the secondary click did nothing.
    menu.log.clear();
    menu.frame();
    EXPECT_TRUE(menu.log.has("slide_start(22,4)"));
}

// The input function works on a window structure alone, so no player is set up here. The test that
// stores a birthday makes its own.
class BirthdayWindow : public ::testing::Test {
protected:
    int sounds(int n) { return fakes.log.count("Vx_SystemSeStart(" + std::to_string(n) + ")"); }
    FakeNeighbours fakes;
};

TEST_F(BirthdayWindow, DateRulesOfTheTestYear) {
    struct Case {
        uint16_t month, day;
        int32_t cursor;
        uint32_t input;
        uint16_t month_after, day_after;
    } cases[] = {
        {1, 31, 0, kMenuUp, 2, 29}, // the day no longer fits: February's last day of 2000
        {3, 31, 0, kMenuUp, 4, 30},
        {3, 31, 0, kMenuDown, 2, 29},
        {4, 1, 1, kMenuDown, 4, 30}, // day 1 down: the month's last day
        {2, 1, 1, kMenuDown, 2, 29},
        {1, 31, 1, kMenuUp, 1, 1}, // past the month's end up: 1
        {2, 29, 1, kMenuUp, 2, 1},
        {12, 31, 0, kMenuUp, 1, 31}, // months wrap, the day stays
        {1, 31, 0, kMenuDown, 12, 31},
        {6, 14, 1, kMenuUp, 6, 15},
        {6, 14, 0, kMenuUp | kMenuDown, 5, 14}, // down wins
    };
    for (const auto& c : cases) {
        // The initializers are month, day and cursor; cursor 0 changes the month and 1 the day. A
        // month change keeps the day where it fits and otherwise cuts it to the month's last: 3/31
        // going down becomes 2/29.
        mBD_window w{c.month, c.day, c.cursor};
        EXPECT_EQ(mBD_main_input(&w, c.input), 0);
        EXPECT_EQ(w.month, c.month_after) << c.month << "/" << c.day << " cursor " << c.cursor;
        EXPECT_EQ(w.day, c.day_after) << c.month << "/" << c.day << " cursor " << c.cursor;
    }
    // Each case dials exactly once, so there is one sound for each entry of the table.
    EXPECT_EQ(sounds(1), static_cast<int>(std::size(cases)));
}

// Right and A both move on from a field, hence two sounds 13 on the way from month to OK. B on OK
// steps back to the day and does not close the window.
TEST_F(BirthdayWindow, CursorAndConfirming) {
    mBD_window w{};
    mBD_init_record(&w);
    EXPECT_EQ(w.month, 1);
    EXPECT_EQ(w.day, 1);
    mBD_main_input(&w, kMenuLeft); // at 0 nothing
    EXPECT_EQ(sounds(4099), 0);
    mBD_main_input(&w, kMenuRight);
    mBD_main_input(&w, kMenuA);
    EXPECT_EQ(w.cursor, kBirthdayCursorOk);
    EXPECT_EQ(sounds(13), 2);
    EXPECT_EQ(mBD_main_input(&w, kMenuRight), 0); // right on OK: nothing
    EXPECT_EQ(w.cursor, kBirthdayCursorOk);
    EXPECT_EQ(mBD_main_input(&w, kMenuUp), 0); // no field under OK
    EXPECT_EQ(w.month, 1);
    EXPECT_EQ(mBD_main_input(&w, kMenuB), 0);
    EXPECT_EQ(w.cursor, 1);
    EXPECT_EQ(sounds(4099), 1);
    // Here 1 means confirmed, unlike the bank window, where 1 cancels and 2 applies.
    EXPECT_EQ(mBD_main_input(&w, kMenuStart), 1);
    w.cursor = kBirthdayCursorOk;
    EXPECT_EQ(mBD_main_input(&w, kMenuA), 1);
}

TEST_F(BirthdayWindow, ConfirmStoresMonthAndDay) {
    use_fresh_player(1);
    MenuRuntimeFake menu;
    menu.manager.overlay = &menu.overlay;
    menu.open(kSubmenuBirthday);
    mBD_ct(&menu.manager);
    EXPECT_TRUE(menu.log.has("slide_start(9,5)"));
    EXPECT_EQ(sounds(380), 1);
    menu.frame();
    // The buttons are not cleared after the frame, so this suits a row of presses that each
    // overwrite the one before. A frame run in between would repeat the last input.
    auto press = [&](uint32_t input) {
        menu.overlay.repeat_buttons = static_cast<int32_t>(input);
        menu.frame();
    };
    // The window opens on January 1, so one step down wraps the month to 12, and one step down on
    // the day wraps it to 31.
    press(kMenuDown); // December
    press(kMenuRight);
    press(kMenuDown); // the 31st
    press(kMenuRight);
    press(kMenuA);
    EXPECT_EQ(player_current()[kPrBirthMonth], 12);
    EXPECT_EQ(player_current()[kPrBirthDay], 31);
    EXPECT_TRUE(menu.log.has("slide_start(9,4)"));
    EXPECT_EQ(sounds(2), 1);
}

// A kind that this table does not serve comes back with null procedures, as 12 does, so a caller
// can tell it apart by its construct pointer.
TEST(MenuWindowTableDesigns, KindsBuiltHereHaveTheirProcedures) {
    for (int32_t kind : {9, 20, 22, 24, 25}) {
        const submenu_window_entry e = menu_window_procedures_designs(kind);
        EXPECT_NE(e.construct, nullptr) << kind;
        EXPECT_NE(e.destruct, nullptr) << kind;
        EXPECT_NE(e.set, nullptr) << kind;
    }
    EXPECT_EQ(menu_window_procedures_designs(12).construct, nullptr);
    EXPECT_EQ(menu_window_procedures_designs(kSubmenuBank).construct, &mBK_ct);
    EXPECT_EQ(menu_window_procedures_designs(kSubmenuBirthday).set, &mBD_set);
}

// The primitive and environment colours set right before a call of the list.
std::pair<uint32_t, uint32_t> colours_before(const std::vector<GfxCommand>& cmds, const GfxCommand* list) {
    // Starts at 2 because the two commands before the call are read.
    for (size_t i = 2; i < cmds.size(); i++)
        if (cmds[i].w0 == kGfxCallList && cmds[i].ptr == reinterpret_cast<uintptr_t>(list))
            return {cmds[i - 2].w1, cmds[i - 1].w1};
    // No expected pair in these tests is zero, so a list that was never called fails the
    // comparison.
    return {0, 0};
}

TEST(BankWindowDraw, DirectionLabelsDimAgainstTheMove) {
    // Just the addresses of these lists matter. The test looks for calls to them and never reads
    // what they contain.
    static GfxCommand lists[3][1];
    BankWindowGraphics g{lists[0], lists[1], lists[2]};
    mBK_set_graphics(&g);
    struct Case {
        int32_t pocket;
        uint32_t deposit_prim, deposit_env, withdraw_prim, withdraw_env;
    } cases[] = {
        {500, 0xA53232FF, 0xFFFFFFFF, 0x14CD14FF, 0xFFFFFFFF}, // unchanged
        {400, 0xA53232FF, 0xFFFFFFFF, 0x465F46FF, 0x9BA59BFF}, // money went into the account
        {600, 0x645050FF, 0xA59B9BFF, 0x14CD14FF, 0xFFFFFFFF}, // money came out
    };
    for (const auto& c : cases) {
        // The opening money is 500, so 400 in the pockets is a deposit under way and 600 a
        // withdrawal. The label of the opposite direction is the one that gets the dim colours;
        // with 500 neither is dimmed.
        mBK_window w{99'999, 500, c.pocket, 1'000, 0, 0};
        std::vector<GfxCommand> cmds(kBankCommands);
        GfxCommand* cursor = cmds.data();
        mBK_draw_commands(&w, &cursor);
        // Cuts the buffer to the commands really written, so that unused entries are not searched.
        cmds.resize(static_cast<size_t>(cursor - cmds.data()));
        EXPECT_EQ(cmds[0].ptr, reinterpret_cast<uintptr_t>(lists[0]));
        EXPECT_EQ(colours_before(cmds, lists[1]), std::make_pair(c.deposit_prim, c.deposit_env)) << c.pocket;
        EXPECT_EQ(colours_before(cmds, lists[2]), std::make_pair(c.withdraw_prim, c.withdraw_env)) << c.pocket;
    }
    // The graphics are module state that outlasts this test, so they are taken back before the
    // local structure goes out of scope.
    mBK_set_graphics(nullptr);
}

TEST(BirthdayWindowDraw, MonthNameAndFieldColour) {
    static GfxCommand lists[2][1];
    // Each month has an array of its own, so the address alone tells which name was chosen.
    static uint8_t names[12][4];
    BirthdayWindowGraphics g{lists[0], lists[1], {}};
    for (int m = 0; m < 12; m++) g.month_names[m] = names[m];
    mBD_set_graphics(&g);
    for (int32_t cursor : {0, 1}) {
        mBD_window w{3, 14, cursor};
        std::vector<GfxCommand> cmds(kBirthdayCommands);
        GfxCommand* c = cmds.data();
        mBD_draw_commands(&w, &c);
        cmds.resize(static_cast<size_t>(c - cmds.data()));
        ASSERT_EQ(cmds.size(), 4u);
        EXPECT_EQ(cmds[1].w1, cursor == 0 ? 0xC30000FFu : 0x4691E1FFu);
        EXPECT_EQ(cmds[2].w0, kSegmentCommand | 32u);
        // The months count from 1 and the names from 0, so month 3 takes index 2.
        EXPECT_EQ(cmds[2].ptr, reinterpret_cast<uintptr_t>(names[2])); // March
        EXPECT_EQ(cmds[3].ptr, reinterpret_cast<uintptr_t>(lists[1]));
    }
    mBD_set_graphics(nullptr);
}

// The tag a synthetic list of the data files below carries in its first command.
uint32_t list_tag(const GfxCommand& call) {
    // Follows a list call to the first command of the list and returns its second word. Any other
    // command, or a call to a null list, gives 0, so a synthetic list must not use 0 as its tag.
    return call.w0 == kGfxCallList && call.ptr != 0 ? reinterpret_cast<const GfxCommand*>(call.ptr)->w1 : 0;
}

TEST(BankWindowDraw, TheDataFileGivesTheWindowsTheirListsAndTakingItBackDrawsNone) {
    // Three tagged lists, two month-name textures; the bank's three lists and the birthday's frame,
    // month field and names of January and March.
    std::string text = "orvelan-game-data 1\n"
                       "record bank_lists GfxCommand 6\n"
                       "  0xE0000000 0xB001 -  0xDF000000 0 -\n"
                       "  0xE0000000 0xB002 -  0xDF000000 0 -\n"
                       "  0xE0000000 0xB003 -  0xDF000000 0 -\n"
                       "end\n"
                       "record month_names u8 8\n  1 1 1 1 3 3 3 3\nend\n"
                       "table mBK_graphics\n  @bank_lists[0] @bank_lists[2] @bank_lists[4]\nend\n"
                       "table mBD_graphics\n  @bank_lists[4] @bank_lists[2]  @month_names[0] - @month_names[4]";
    // The table text already holds three names, with a dash for February. Nine more dashes fill
    // the twelve entries of month_names.
    for (int m = 3; m < 12; m++) text += " -";
    text += "\nend\n";
    orv::game_test::GameDataFile game_data(text);
    ASSERT_TRUE(game_data.applied());

    mBK_window bank{99'999, 500, 500, 1'000, 0, 0};
    std::vector<GfxCommand> cmds(kBankCommands);
    GfxCommand* cursor = cmds.data();
    mBK_draw_commands(&bank, &cursor);
    std::vector<uint32_t> tags;
    // Colour and other commands have no tag, so what remains is the order of the window's own
    // lists.
    for (GfxCommand* c = cmds.data(); c != cursor; c++)
        if (list_tag(*c) != 0) tags.push_back(list_tag(*c));
    EXPECT_EQ(tags, (std::vector<uint32_t>{0xB001, 0xB002, 0xB003})); // frame, deposit, withdrawal

    mBD_window birthday{3, 14, 0}; // March
    std::vector<GfxCommand> bd(kBirthdayCommands);
    GfxCommand* c = bd.data();
    mBD_draw_commands(&birthday, &c);
    ASSERT_EQ(c - bd.data(), 4);
    EXPECT_EQ(list_tag(bd[0]), 0xB003u);
    EXPECT_EQ(bd[2].w0, kSegmentCommand | 32u);
    // The texture for March starts at byte 4 of month_names, where the bytes with value 3 begin.
    EXPECT_EQ(*reinterpret_cast<const uint8_t*>(bd[2].ptr), 3); // the file's March texture
    EXPECT_EQ(list_tag(bd[3]), 0xB002u);

    // The same buffer is drawn into again from its start. With the file's pointers taken back, no
    // list call may appear among the commands.
    data_file_unload();
    cursor = cmds.data();
    mBK_draw_commands(&bank, &cursor);
    for (GfxCommand* k = cmds.data(); k != cursor; k++) EXPECT_NE(k->w0, kGfxCallList);
}

// The bank and the birthday window as the overlay draws them while they slide in: their lists in
// the windows' list, after a matrix that puts them where the window stands (scale 16, at 16 times
// the window's position), so that they slide with it and their texts, drawn after them in the same
// list, show over them; nothing of theirs on the frame's overlay list, which is drawn after every
// window's text.
TEST_F(SubmenuTest, TheBankAndTheBirthdayWindowDrawAtTheirPlaceInTheWindowsList) {
    static GfxCommand frame[1] = {{kGfxEndList, 0xB001, 0}}, deposit[1] = {{kGfxEndList, 0xB002, 0}};
    static GfxCommand withdraw[1] = {{kGfxEndList, 0xB003, 0}}, month[1] = {{kGfxEndList, 0xB004, 0}};
    static const uint8_t name[8] = {};
    BankWindowGraphics bank{frame, deposit, withdraw};
    BirthdayWindowGraphics birthday{frame, month, {}};
    // The month drawn does not matter here, so all twelve entries share one dummy texture and none
    // is left null.
    for (const void*& n : birthday.month_names) n = name;
    mBK_set_graphics(&bank);
    mBD_set_graphics(&birthday);
    // Copies what the graph list holds so far, from its start up to its current head.
    const auto commands = [&](GraphList which) {
        GraphContext* graph = play()->state.graph;
        return std::vector<GfxCommand>(graph->list_start[which],
                                       reinterpret_cast<GfxCommand*>(graph->lists[which].head));
    };
    for (const int32_t kind : {kSubmenuBank, kSubmenuBirthday}) {
        SCOPED_TRACE(kind);
        submenu_manager_clear(&manager());
        ASSERT_TRUE(rig->open(kind));
        const submenu_window_state* w = rig->window(kind);
        // State 0 means that the window is still sliding, and a position other than 0 makes sure
        // that the translation checks below compare something real.
        ASSERT_EQ(w->state, 0);
        ASSERT_NE(w->position_y, 0.0f);
        const std::vector<GfxCommand> menu = commands(kListFont);
        // The list size stands for not found. The loop condition compares against it, so the
        // search ends at the first call of the frame.
        size_t at = menu.size();
        for (size_t i = 0; i < menu.size() && at == menu.size(); ++i)
            if (menu[i].w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(menu[i].ptr) == frame) at = i;
        ASSERT_LT(at, menu.size()) << "the frame in the windows' list";
        // The command before the call is read next, so the call must not be the first one.
        ASSERT_GT(at, 0u);
        EXPECT_EQ(menu[at - 1].w0, kGfxLoadModelMatrix);
        Matrix4f m{};
        mtx_fixed_to_float(reinterpret_cast<const Q64Mtx*>(menu[at - 1].ptr), &m);
        EXPECT_NEAR(m.m[0][0], 16.0f, 0.01f);
        EXPECT_NEAR(m.m[3][0], 16.0f * w->position_x, 0.1f);
        EXPECT_NEAR(m.m[3][1], 16.0f * w->position_y, 0.1f);
        for (const GfxCommand& c : commands(kListOverlay))
            EXPECT_FALSE(c.w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c.ptr) == frame);
        // The overlay is released and set up again so that the next kind opens from a clean start.
        submenu_release_overlay(&manager());
        submenu_pre_init();
    }
    mBK_set_graphics(nullptr);
    mBD_set_graphics(nullptr);
}

// The cloth behind the bank's and the birthday window's frame moves with the overlay's scroll
// counters: the frame is drawn over the texture offset they give.
TEST_F(SubmenuTest, TheBankAndTheBirthdayClothMovesWithTheOverlay) {
    static GfxCommand frame[1] = {{kGfxEndList, 0xB011, 0}}, part[1] = {{kGfxEndList, 0xB012, 0}};
    static const uint8_t name[8] = {};
    BankWindowGraphics bank{frame, part, part};
    BirthdayWindowGraphics birthday{frame, part, {}};
    for (const void*& n : birthday.month_names) n = name;
    mBK_set_graphics(&bank);
    mBD_set_graphics(&birthday);
    for (const int32_t kind : {kSubmenuBank, kSubmenuBirthday}) {
        SCOPED_TRACE(kind);
        submenu_manager_clear(&manager());
        ASSERT_TRUE(rig->open(kind));
        // Gives the scroll counters time to move away from zero.
        rig->frames(40);
        const float* scroll = manager().overlay->scroll;
        // The first counter goes in from bit 12 upwards and the second below it: 3 and 5 would
        // give 0x3005.
        const uint32_t expected =
            static_cast<uint32_t>(static_cast<int32_t>(scroll[0])) << 12 | static_cast<uint32_t>(scroll[1]);
        ASSERT_NE(expected, 0u);
        GraphContext* graph = play()->state.graph;
        const std::vector<GfxCommand> menu(graph->list_start[kListFont],
                                           reinterpret_cast<GfxCommand*>(graph->lists[kListFont].head));
        // Stands for no offset seen yet. The loop then keeps the latest one, so the comparison
        // uses the offset in force when the frame is called.
        uint32_t offset = 0xFFFFFFFFu;
        bool framed = false;
        for (const GfxCommand& c : menu) {
            if (c.w0 == kGfxTileSize) offset = c.w1;
            if (c.w0 == kGfxCallList && reinterpret_cast<const GfxCommand*>(c.ptr) == frame) {
                framed = true;
                EXPECT_EQ(offset, expected);
            }
        }
        // Without this the test would pass when the frame is never drawn, because the comparison
        // in the loop would not run.
        EXPECT_TRUE(framed);
        submenu_release_overlay(&manager());
        submenu_pre_init();
    }
    mBK_set_graphics(nullptr);
    mBD_set_graphics(nullptr);
}

} // namespace
