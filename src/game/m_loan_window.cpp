/*
 * Lets the player dial a payment digit by digit and settles it against the player record. One
 * static loan_record is shared: construct fills it, input edits the payment, and drawing reads it
 * back. The window state picks what a move does: slide, take input, or pass on to the shared open
 * routine. Loan, wallet and bags stay untouched until OK or Start confirms, so leaving with B
 * changes nothing. Hit test and drawing use the same coordinates and glyph widths and must be
 * altered together.
 */
#include "game/m_loan_window.h"

#include "game/m_bank_window.h"
#include "game/m_font.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_sound.h"
#include "game/menu_draw.h"
#include "game/menu_player.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "port/input/game_pointer.h"

#include <algorithm>
#include <cstring>

namespace {

loan_record g_loan;

// Indexed by loan_record::selected, 0 to 5; OK (6) has no step, so selected must be checked
// against kLoanOk first.
constexpr uint32_t kDigitSteps[6] = {100000, 10000, 1000, 100, 10, 1};
constexpr uint16_t kShownBag = 0x2101;
const uint8_t kOk[2] = {'O', 'K'};

int32_t word_at(const uint8_t* record, uint32_t offset) {
    int32_t v;
    std::memcpy(&v, record + offset, 4);
    return v;
}

// Takes a snapshot of the money for this opening; without a current player every amount is 0 and
// nothing can be dialled. With 3,000 in the wallet, 10,000 in bags and a loan of 50,000,
// max_payment is 13,000.
void initialise(loan_record* l) {
    const uint8_t* record = player_current();
    const int32_t wallet = record != nullptr ? menu_wallet() : 0;
    const int32_t loan = record != nullptr ? loan_of(record) : 0;
    const int32_t bags = record != nullptr ? bank_bags_value(record) : 0;
    l->total_money = static_cast<uint32_t>(std::max(0, wallet + bags));
    l->money_left = l->total_money;
    l->loan_left = static_cast<uint32_t>(std::max(0, loan));
    l->payment = 0;
    l->max_payment = std::min(l->loan_left, l->total_money);
    l->selected = 0;
}

// The loan is read again from the record because loan_left already has the earlier payment taken
// off. Both subtractions are unsigned and rely on payment staying within max_payment.
void update_remainders(loan_record* l) {
    const uint8_t* record = player_current();
    const auto loan = static_cast<uint32_t>(record != nullptr ? std::max(0, loan_of(record)) : 0);
    l->money_left = l->total_money - l->payment;
    l->loan_left = loan - l->payment;
}

void slide_out(submenu_window_state* w) {
    submenu_ovl_slide_start(w, kSlideAlongY);
    sound_system_se_start(2);
}

// The seven characters of the payment: six digits with a separator after the third.
void payment_text(uint32_t payment, uint8_t out[7]) {
    font_number_to_text(out, 7, static_cast<int32_t>(payment), 6, 0, 1, 1);
}

// Turns the pointer into the same button bits the pad gives, so input_step handles both alike. It
// yields nothing unless this window is the current one.
uint32_t pointer_input(submenu_manager* m, submenu_window_state* w, loan_record* l) {
    const hmts::GamePointerState* p = m->current_kind == kSubmenuLoan ? submenu_pointer() : nullptr;
    if (p == nullptr) return 0;
    uint32_t input = (p->pressed & kPointerSecondary) ? kMenuB : 0;
    // The window's vertical position counts the opposite way to the pointer's y, hence the plus
    // sign; loan_window_draw subtracts it for the same reason.
    const float x = p->x - w->position_x, y = p->y + w->position_y;
    int32_t hit = -1;
    if (y >= 112.0f && y < 128.0f) {
        uint8_t text[7];
        payment_text(l->payment, text);
        // Walks the glyphs from the right edge, since their widths can differ. Index 3 is the
        // separator and can't be hit; past it the digit is one less than the index, so index 4 is
        // digit 3, the hundreds.
        float right = 206.0f;
        for (int32_t i = 6; i >= 0; i--) {
            const auto width = static_cast<float>(font_glyph_width(text[i], 1));
            if (i != 3 && x >= right - width && x < right) hit = i < 3 ? i : i - 1;
            right -= width;
        }
    } else if (y >= 128.0f && y < 144.0f && x >= 205.0f &&
               x < 209.0f + 0.875f * static_cast<float>(font_text_width(kOk, 2, 1))) {
        hit = kLoanOk;
    }
    if (hit < 0) return input;
    if (hit != l->selected) {
        l->selected = hit;
        sound_system_se_start(1);
    }
    if (hit == kLoanOk) {
        if (p->pressed & kPointerPrimary) input |= kMenuA;
    } else if ((p->pressed & kPointerPrimary) || p->wheel_steps < 0) {
        input |= kMenuUp;
    } else if (p->wheel_steps > 0) {
        input |= kMenuDown;
    }
    return input;
}

// loan_left already holds the remainder after this payment, so it is stored as it stands. A
// payment of 0 changes nothing, though the window still closes.
void pay(loan_record* l) {
    uint8_t* record = player_current();
    if (record == nullptr || l->payment == 0) return;
    // The player shows a bag of 10,000 (command 70, taken when play resumes).
    player_lib_defer_give(kShownBag, 7, 0, 1);
    loan_set(record, static_cast<int32_t>(l->loan_left));
    loan_pay_out(record, static_cast<int32_t>(l->payment));
}

void input_step(submenu_manager* m, submenu_window_state* w, loan_record* l) {
    const uint32_t in = static_cast<uint32_t>(m->overlay->repeat_buttons) | pointer_input(m, w, l);
    if (in & kMenuB) {
        slide_out(w);
        return;
    }
    // Start skips the digit handling and confirms from any position, while A works only on OK.
    // Right from the last digit moves selected from 5 to 6, which is OK.
    if (l->selected < kLoanOk && !(in & kMenuStart)) {
        const uint32_t step = kDigitSteps[l->selected];
        if ((in & kMenuLeft) && l->selected > 0) {
            l->selected--;
            sound_system_se_start(1);
        } else if (in & kMenuRight) {
            l->selected++;
            sound_system_se_start(1);
        } else if (in & kMenuUp) {
            if (l->payment < l->max_payment) {
                // The last step is cut to the limit: with max_payment 12,345 and 10,000 dialled,
                // another ten thousand gives 12,345, not 20,000.
                l->payment = std::min(l->max_payment, l->payment + step);
                update_remainders(l);
                sound_system_se_start(1062);
            } else {
                sound_system_se_start(4099);
            }
        } else if (in & kMenuDown) {
            if (l->payment != 0) {
                // payment is unsigned, so a step larger than the amount goes to 0 instead of
                // wrapping: 500 less 1,000 gives 0.
                l->payment = l->payment >= step ? l->payment - step : 0;
                update_remainders(l);
                sound_system_se_start(1062);
            } else {
                sound_system_se_start(4099);
            }
        }
        return;
    }
    if (in & (kMenuA | kMenuStart)) {
        pay(l);
        slide_out(w);
    } else if (l->selected == kLoanOk && (in & (kMenuLeft | kMenuUp))) {
        l->selected = 5;
        sound_system_se_start(1);
    }
}

} // namespace

int32_t loan_of(const uint8_t* record) { return word_at(record, kPrLoan); }

void loan_set(uint8_t* record, int32_t loan) { std::memcpy(record + kPrLoan, &loan, 4); }

// With 500 in the wallet and bags of 100 and 1,000, a payment of 1,200 empties both, bringing the
// wallet to 1,600 and leaving 400. Only the current player's record is accepted, because the menu
// calls take no record.
void loan_pay_out(uint8_t* record, int32_t payment) {
    if (record != player_current()) return;
    int32_t wallet = menu_wallet();
    if (wallet < payment) {
        for (int32_t b = 0; b < 4 && wallet < payment; b++) {
            for (int32_t slot = 0; slot < kPockets && wallet < payment; slot++) {
                if (menu_pocket(slot) != kMoneyBags[b] || menu_pocket_condition(slot) != 0) continue;
                menu_pocket_write(slot, 0, 0);
                wallet += kMoneyBagValues[b];
            }
        }
    }
    menu_set_wallet(wallet >= payment ? wallet - payment : wallet);
}

// The record is attached and cleared once, but the amounts are taken anew on every construct.
// State 0 slides the window in, and next_state 1 is the input step.
void loan_window_construct(submenu_manager* m) {
    if (m == nullptr || m->overlay == nullptr) return;
    if (m->overlay->window_data[kSubmenuLoan] == nullptr) {
        std::memset(&g_loan, 0, sizeof g_loan);
        m->overlay->window_data[kSubmenuLoan] = &g_loan;
    }
    initialise(&g_loan);
    submenu_window_state* w = submenu_window(m, kSubmenuLoan);
    w->state = 0;
    w->next_state = 1;
    w->slide_flags = kSlideIn | kSlideAlongY;
    loan_window_set(m);
}

void loan_window_destruct(submenu_manager* m) {
    if (m != nullptr && m->overlay != nullptr) m->overlay->window_data[kSubmenuLoan] = nullptr;
}

void loan_window_set(submenu_manager* m) {
    m->overlay->move_proc = loan_window_move;
    m->overlay->draw_proc = loan_window_draw;
}

void loan_window_move(submenu_manager* m) {
    submenu_window_state* w = submenu_window(m, kSubmenuLoan);
    if (w->parent_move != nullptr) w->parent_move(m);
    loan_record* l = submenu_work<loan_record>(m, kSubmenuLoan);
    if (l == nullptr) return;
    switch (w->state) {
    case 0: submenu_ovl_slide_step(m, w); break;
    case 1: input_step(m, w, l); break;
    case 4: submenu_ovl_open_window(m, w); break;
    default: break;
    }
}

void loan_window_draw(submenu_manager* m, PlayState* play) {
    submenu_window_state* w = submenu_window(m, kSubmenuLoan);
    if (w->parent_draw != nullptr) w->parent_draw(m, play);
    const loan_record* l = submenu_work<loan_record>(m, kSubmenuLoan);
    if (l == nullptr || play == nullptr) return;
    const float x = w->position_x, y = w->position_y;
    TwoEndArena* list = menu_list(play);
    menu_piece(play, list, x, y);
    menu_prim(list, 255, 255, 255);
    menu_call_asset(list, "assets/fkm_win_v.bin");
    menu_call_asset(list, "assets/fkm_win_house_tex.bin");
    menu_call_asset(list, "assets/fri_win_payment_tex.bin");
    menu_call_asset(list, "assets/fri_win_owe_tex.bin");
    menu_call_asset(list, "assets/fkm_win_sen_tex.bin");
    submenu_ovl_font_setup(m, play);
    static const uint8_t kTitle[] = "Your Loan";
    menu_text(play, kTitle, 9, x + 153.0f, 64.0f - y, 255, 255, 255, 0.875f);
    const auto right_aligned = [&](uint32_t value, float right, float top, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t text[8];
        const int32_t n = font_number_to_text(text, 7, static_cast<int32_t>(value), 6, 1, 0, 1);
        // Leading spaces are dropped and the width is scaled by the same 0.875 as the text, so the
        // last digit stays at the right edge.
        int32_t first = 0;
        while (first < n && text[first] == ' ') first++;
        const float width = 0.875f * static_cast<float>(font_text_width(text + first, n - first, 1));
        menu_text(play, text + first, n - first, x + right - width, top - y, r, g, b, 0.875f);
    };
    right_aligned(l->money_left, 206.0f, 91.0f, 100, 40, 255);
    uint8_t amount[7];
    payment_text(l->payment, amount);
    // Drawn at scale 1.0, so the unscaled widths match the hit test in pointer_input.
    float left = x + 206.0f - static_cast<float>(font_text_width(amount, 7, 1));
    for (int32_t i = 0; i < 7; i++) {
        const bool on = i != 3 && (i < 3 ? i : i - 1) == l->selected;
        menu_text(play, amount + i, 1, left, 112.0f - y, on ? 215 : 70, on ? 0 : 120, on ? 0 : 245, 1.0f);
        left += static_cast<float>(font_glyph_width(amount[i], 1));
    }
    const bool ok = l->selected == kLoanOk;
    menu_text(play, kOk, 2, x + 207.0f, 128.0f - y, ok ? 215 : 255, ok ? 0 : 255, ok ? 0 : 255, 0.875f);
    right_aligned(l->loan_left, 209.0f, 155.0f, 40, 185, 110);
}
