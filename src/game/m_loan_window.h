// The loan window (window kind 7, "Your Loan"): the player dials a six-digit payment, at most the
// smaller of the loan and the money carried (wallet and money bags); OK pays it from the wallet
// first, then from the bags, smallest first.
#pragma once

#include <cstdint>

struct submenu_manager;
struct PlayState;

inline constexpr int32_t kLoanOk = 6;

struct loan_record {
    uint32_t money_left;
    uint32_t loan_left;
    uint32_t payment;
    uint32_t total_money;
    uint32_t max_payment;
    int32_t selected; // 0-5 the digits from the hundred-thousands, 6 OK
};
static_assert(sizeof(loan_record) == 24);

// The player's loan (the word after the wallet).
int32_t loan_of(const uint8_t* record);
void loan_set(uint8_t* record, int32_t loan);
// Pays the amount: the wallet when it holds enough, else money bags (100s first, then 1,000s,
// 10,000s and 30,000s, each in slot order) go into the wallet until it does; the change stays.
void loan_pay_out(uint8_t* record, int32_t payment);

void loan_window_construct(submenu_manager* manager);
void loan_window_destruct(submenu_manager* manager);
void loan_window_set(submenu_manager* manager);
void loan_window_move(submenu_manager* manager);
void loan_window_draw(submenu_manager* manager, PlayState* play);
