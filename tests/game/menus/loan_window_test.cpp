// The loan window: the payment's limits, the pay-out from wallet and bags, OK without payment.
#include "game/m_loan_window.h"
#include "menu_window_fixture.h"

#include <cstring>

#include "game/m_player_lib.h"

namespace orv::game_test {
namespace {

// These tests drive the loan window with dialled input and compare its work record with the
// wallet, the pockets and the loan. Most cases call open() and then send button words one frame at
// a time; the slot order case calls loan_pay_out directly. Pockets have to be filled before
// open(), because the window's totals are checked right after it. The bag codes don't rise with
// their value: 8451 is the 100 bag and 8448 the 1,000 bag.
constexpr uint16_t kBag100 = 8451, kBag1000 = 8448, kBag10000 = 8449, kBag30000 = 8450;

class LoanWindowTest : public MenuWindowTest {
protected:
    // The wallet and loan are in place before the window is constructed, and one frame is enough
    // to end its slide (state 1). A failed ASSERT here returns from this helper only, so the test
    // body would still go on.
    void open(int32_t wallet, int32_t loan) {
        menu_set_wallet(wallet);
        loan_set(player_current(), loan);
        menu.open(kSubmenuLoan);
        loan_window_construct(&menu.manager);
        frame();
        ASSERT_EQ(w()->state, 1);
    }
    loan_record* l() { return submenu_work<loan_record>(&menu.manager, kSubmenuLoan); }
    submenu_window_state* w() { return menu.window(kSubmenuLoan); }
    // The word goes straight into repeat_buttons and is cleared after one frame, so a later plain
    // frame doesn't act on it again.
    void input(int32_t bits) {
        menu.overlay.repeat_buttons = bits;
        frame();
        menu.overlay.repeat_buttons = 0;
    }
    // Dials a payment digit by digit from the hundred-thousands.
    void dial(int32_t amount) {
        // This needs the hundred-thousands selected, as after open(). For 20,000 the second digit
        // gets two Ups and the others none, and the sixth Right leaves OK selected.
        for (int32_t d = 0, step = 100000; d < 6; d++, step /= 10) {
            for (int32_t n = (amount / step) % 10; n > 0; n--) input(kMenuUp);
            input(kMenuRight);
        }
    }
};

TEST_F(LoanWindowTest, CountsTheWalletAndThePlainBagsOnly) {
    // Only the 30,000 and 100 bags add to the wallet's 500, which gives 30,600; 0x2200 is an item
    // without money value.
    fill_pockets({{kBag30000, 0}, {kBag100, 0}, {kBag1000, 1}, {0x2200, 0}});
    open(500, 50'000);
    EXPECT_EQ(l()->total_money, 30'600u); // the bag in condition 1 does not count
    EXPECT_EQ(l()->money_left, 30'600u);
    EXPECT_EQ(l()->loan_left, 50'000u);
    // The money is less than the loan of 50,000 here, so the money sets the limit.
    // TheLoanCapsThePayment covers the opposite case.
    EXPECT_EQ(l()->max_payment, 30'600u);
    EXPECT_EQ(w()->slide_flags, 5);
}

TEST_F(LoanWindowTest, PayingBeyondTheWalletSpendsABagAndKeepsTheChange) {
    fill_pockets({{0x2200, 0}, {kBag30000, 0}});
    open(500, 50'000);
    dial(20'000);
    EXPECT_EQ(l()->payment, 20'000u);
    EXPECT_EQ(l()->money_left, 10'500u);
    EXPECT_EQ(l()->loan_left, 30'000u);
    ASSERT_EQ(l()->selected, kLoanOk);
    input(kMenuA);
    // The 500 in the wallet can't cover 20,000, so the 30,000 bag is opened: 500 + 30,000 - 20,000
    // = 10,500.
    EXPECT_EQ(menu_wallet(), 10'500);
    EXPECT_EQ(menu_pocket(1), 0);
    EXPECT_EQ(menu_pocket(0), 0x2200);
    EXPECT_EQ(loan_of(player_current()), 30'000);
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(sounds(2), 1);
}

// A payment posts the player's command 70 (show the 10,000 bag 8449 with the values 7, 0, 1) in
// the player's command record, which the player turns into its own request when play resumes;
// OK without a payment posts nothing.
TEST_F(LoanWindowTest, APaymentPostsTheBagShowingCommandForThePlayer) {
    struct Case {
        int32_t payment;
        int32_t pending;
    } cases[] = {{3'000, 1}, {0, 0}};
    for (const Case& c : cases) {
        // The record is shared by the whole program, so a command left by the first case would
        // make the second one fail.
        player_deferred_request = {};
        open(9'000, 9'000);
        dial(c.payment);
        ASSERT_EQ(l()->selected, kLoanOk);
        input(kMenuA);
        EXPECT_EQ(player_deferred_request.pending, c.pending) << c.payment;
        if (c.pending == 0) continue;
        EXPECT_EQ(player_deferred_request.action, 70);
        int32_t values[4];
        std::memcpy(values, player_deferred_request.values, sizeof values);
        // The 10,000 bag is shown although 3,000 was paid, and paid from a wallet that held 9,000.
        EXPECT_EQ(values[0], kBag10000);
        EXPECT_EQ(values[1], 7);
        EXPECT_EQ(values[2], 0);
        EXPECT_EQ(values[3], 1);
    }
    player_deferred_request = {};
}

TEST_F(LoanWindowTest, SmallBagsGoFirstInSlotOrder) {
    // The sizes are mixed across the slots, so a pay-out that simply took the first bag it met
    // would spend the 1,000 bag in slot 0.
    fill_pockets({{kBag1000, 0}, {kBag100, 0}, {kBag10000, 0}, {kBag100, 0}, {kBag100, 0}});
    menu_set_wallet(0);
    loan_set(player_current(), 10'000);
    loan_pay_out(player_current(), 250);
    // 100 + 100 + 100 reach 250: the 1,000 and 10,000 bags stay, the change stays in the wallet.
    EXPECT_EQ(menu_pocket(1), 0);
    EXPECT_EQ(menu_pocket(3), 0);
    EXPECT_EQ(menu_pocket(4), 0);
    EXPECT_EQ(menu_pocket(0), kBag1000);
    EXPECT_EQ(menu_pocket(2), kBag10000);
    EXPECT_EQ(menu_wallet(), 50);
    // 150 more: the 1,000 bag before the 10,000 one.
    loan_pay_out(player_current(), 150);
    EXPECT_EQ(menu_pocket(0), 0);
    EXPECT_EQ(menu_pocket(2), kBag10000);
    // The wallet's 50 falls short of 150 and no 100 bag is left, so the 1,000 bag is opened: 50 +
    // 1,000 - 150 = 900.
    EXPECT_EQ(menu_wallet(), 900);
}

TEST_F(LoanWindowTest, DownEmptiesASmallPaymentThenRefuses) {
    open(900, 5'000);
    input(kMenuRight);
    input(kMenuRight);
    input(kMenuRight); // the hundreds
    for (int i = 0; i < 5; i++) input(kMenuUp);
    EXPECT_EQ(l()->payment, 500u);
    input(kMenuLeft); // the thousands
    input(kMenuDown);
    // A step of 1,000 is more than the 500 dialled, so the payment stops at 0 instead of wrapping
    // below it.
    EXPECT_EQ(l()->payment, 0u);
    EXPECT_EQ(l()->money_left, 900u);
    // Five Ups and the Down that still changed the payment make six; the next Down changes nothing
    // and plays 4099 instead.
    EXPECT_EQ(sounds(1062), 6);
    input(kMenuDown);
    EXPECT_EQ(sounds(4099), 1);
}

TEST_F(LoanWindowTest, TheLoanCapsThePayment) {
    open(40'000, 5'000);
    input(kMenuRight); // ten-thousands
    input(kMenuUp);
    // One step of 10,000 would pass the loan, so the payment is cut to the 5,000 owed although the
    // wallet holds 40,000.
    EXPECT_EQ(l()->payment, 5'000u);
    EXPECT_EQ(l()->loan_left, 0u);
    input(kMenuUp);
    EXPECT_EQ(sounds(4099), 1);
    input(kMenuStart); // START pays from any digit
    EXPECT_EQ(loan_of(player_current()), 0);
    EXPECT_EQ(menu_wallet(), 35'000);
}

TEST_F(LoanWindowTest, OkWithoutPaymentChangesNothing) {
    fill_pockets({{kBag1000, 0}});
    open(300, 2'000);
    // Six digits, numbered 0 to 5, come before OK, so six Rights reach it from the
    // hundred-thousands.
    for (int i = 0; i < 6; i++) input(kMenuRight);
    ASSERT_EQ(l()->selected, kLoanOk);
    input(kMenuRight); // nothing past OK
    EXPECT_EQ(l()->selected, kLoanOk);
    input(kMenuUp); // back to the ones
    EXPECT_EQ(l()->selected, 5);
    input(kMenuRight);
    input(kMenuA);
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(menu_wallet(), 300);
    EXPECT_EQ(loan_of(player_current()), 2'000);
    EXPECT_EQ(menu_pocket(0), kBag1000);
}

TEST_F(LoanWindowTest, BLeavesWithoutPaying) {
    open(9'000, 9'000);
    input(kMenuRight);
    input(kMenuRight);
    // This dials 1,000, so the checks below show that B drops a payment already entered.
    input(kMenuUp);
    input(kMenuB);
    EXPECT_EQ(w()->next_state, 4);
    EXPECT_EQ(menu_wallet(), 9'000);
    EXPECT_EQ(loan_of(player_current()), 9'000);
}

TEST_F(LoanWindowTest, DrawsThePaymentDigitByDigit) {
    open(9'000, 9'000);
    input(kMenuRight);
    input(kMenuRight);
    input(kMenuUp);
    drawn();
    EXPECT_EQ(menu.texts_of("Your Loan").size(), 1u);
    ASSERT_EQ(menu.texts_of("1").size(), 1u);
    EXPECT_EQ(menu.texts_of("1")[0].r, 215); // the selected thousands digit
    EXPECT_EQ(menu.texts_of(",").size(), 1u);
    // Both amounts are 9,000 - 1,000, each drawn as one text. Their commas are part of those
    // texts, so the single "," counted above belongs to the payment.
    EXPECT_EQ(menu.texts_of("8,000").size(), 2u); // money and loan left
}

} // namespace
} // namespace orv::game_test
