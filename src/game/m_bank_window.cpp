/*
 * Lets the player shift money between pocket and bank balance one decimal digit at a time, and
 * draws the window for it. mBK_ct attaches a static window record, which mBK_init fills from the
 * current player; without that record mBK_move and mBK_draw return early. While the window is
 * open, mBK_move merges buttons and pointer into one input word, and mBK_main_input changes the
 * window record alone. The player's record is written when the player confirms, through mBK_apply,
 * so cancelling needs no undo.
 */
#include "game/m_bank_window.h"

#include <algorithm>
#include <cstring>

#include "assets/data_tables.h"
#include "game/game_data_tables.h"
#include "game/gfx_list.h"
#include "game/m_font.h"
#include "game/m_sound.h"
#include "game/menu_commands.h"
#include "game/menu_draw.h"
#include "game/menu_runtime.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/player_records.h"
#include "port/input/game_pointer.h"

namespace {

int32_t bag_kind(uint16_t item) {
    for (int32_t k = 0; k < 4; k++)
        if (kMoneyBags[k] == item) return k;
    return -1;
}

// The record is a plain byte buffer, so memcpy is used to read the integer whatever the alignment
// of the offset.
int32_t read_s32(const uint8_t* record, uint32_t offset) {
    int32_t v;
    std::memcpy(&v, record + offset, 4);
    return v;
}

void write_s32(uint8_t* record, uint32_t offset, int32_t v) { std::memcpy(record + offset, &v, 4); }

constexpr uint32_t kBalanceOffset = 0x122C;

int32_t power_of_ten(int32_t n) {
    int32_t v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

} // namespace

// Bags whose pocket condition is not 0 are left out here, in the limit and in the write-back, so
// the three must agree on that rule.
int32_t bank_bags_value(const uint8_t* record) {
    int32_t total = 0;
    for (int32_t k = 0; k < 4; k++) total += player_pocket_count_cond(record, kMoneyBags[k], 0) * kMoneyBagValues[k];
    return total;
}

// The most the pocket side may hold: a base of 99,999 plus 30,000 for each pocket that is empty or
// already holds a condition-0 money bag. Three empty pockets and one such bag give 99,999 + 4 x
// 30,000 = 219,999.
int32_t bank_pocket_limit(const uint8_t* record) {
    int32_t limit = 99'999;
    for (int32_t slot = 0; slot < kPockets; slot++) {
        const uint16_t item = player_pocket_item(record, slot);
        if (item == 0 || (bag_kind(item) >= 0 && player_pocket_condition(record, slot) == 0)) limit += 30'000;
    }
    return limit;
}

// opening_money stays fixed as the reference: pocket_money below it means a deposit so far, above
// it a withdrawal.
void mBK_init_record(mBK_window* window, const uint8_t* record) {
    window->opening_money = read_s32(record, kPrWallet) + bank_bags_value(record);
    window->pocket_money = window->opening_money;
    window->shown_amount = 0;
    window->pocket_limit = bank_pocket_limit(record);
    window->balance = read_s32(record, kBalanceOffset);
    window->cursor = 0;
}

// Returns 0 to stay open, 1 to cancel and 2 to confirm. B is tested first, so it wins over Start
// in the same input.
int32_t mBK_main_input(mBK_window* window, uint32_t input) {
    if (input & kMenuB) return 1;
    if (input & kMenuStart) return 2;
    if (window->cursor == kBankCursorOk) {
        if (input & kMenuA) return 2;
        if (input & (kMenuLeft | kMenuUp)) {
            // Back to the ones digit. The return below keeps an Up press used for this move from
            // also changing the amount.
            window->cursor = 5;
            sound_system_se_start(1);
        }
        return 0;
    }
    if ((input & kMenuLeft) && window->cursor > 0) {
        window->cursor--;
        sound_system_se_start(1);
    } else if (input & kMenuRight) {
        window->cursor++;
        sound_system_se_start(1);
    }
    // Also stops a Right press that has just reached OK, where there is no digit to take a step
    // from.
    if (window->cursor == kBankCursorOk || !(input & (kMenuUp | kMenuDown))) return 0;
    // Cursor 0 is the 100,000 digit and cursor 5 the ones digit.
    const int32_t step = power_of_ten(5 - window->cursor);
    int32_t amount;
    if (input & kMenuUp) {
        // Up deposits. A step larger than the pocket money moves what is there: 300 in the pocket
        // with a step of 1,000 moves 300.
        amount = std::min(step, window->pocket_money);
        if (window->balance + amount > kBalanceMax) amount = kBalanceMax - window->balance;
        // A step that would turn a withdrawal into a deposit stops at the opening amount. With
        // 5,000 at opening and 5,300 now, a step of 1,000 moves 300 and shows 0; the next press
        // starts a deposit.
        if (window->pocket_money > window->opening_money && window->pocket_money - amount < window->opening_money)
            amount = window->pocket_money - window->opening_money;
        // Zero or less means that a limit is already reached; nothing is changed.
        if (amount <= 0) {
            sound_system_se_start(4099);
            return 0;
        }
        window->pocket_money -= amount;
        window->balance += amount;
    } else {
        // Down withdraws, with the same stop at the opening amount from the other side. What
        // leaves one side enters the other, so pocket plus balance stays constant.
        amount = std::min(step, window->balance);
        if (window->pocket_money + amount > window->pocket_limit) amount = window->pocket_limit - window->pocket_money;
        if (window->pocket_money < window->opening_money && window->pocket_money + amount > window->opening_money)
            amount = window->opening_money - window->pocket_money;
        if (amount <= 0) {
            sound_system_se_start(4099);
            return 0;
        }
        window->pocket_money += amount;
        window->balance -= amount;
    }
    window->shown_amount = std::abs(window->pocket_money - window->opening_money);
    sound_system_se_start(1062);
    return 0;
}

// Splits pocket_money into bags and wallet in three passes: drop bags worth more than the total,
// exchange bags for kind 3, then put new kind 3 bags into empty pockets. The wallet takes the
// rest.
void mBK_apply_record(const mBK_window* window, uint8_t* record) {
    write_s32(record, kBalanceOffset, std::clamp(window->balance, 0, kBalanceMax));
    const int32_t money = window->pocket_money;
    int32_t bags = bank_bags_value(record);
    // The same kind is tried until none is left, then the next. Stopping once bags is no larger
    // than money keeps the remainder from going negative.
    for (int32_t k = 0; k < 4 && bags > money;) {
        const int32_t slot = player_pocket_find_cond(record, kMoneyBags[k], 0);
        if (slot < 0) {
            k++;
            continue;
        }
        player_pocket_set(record, slot, 0, 0);
        bags -= kMoneyBagValues[k];
    }
    int32_t remaining = money - bags;
    for (int32_t k = 0; k < 3 && remaining > kWalletMax;) {
        const int32_t slot = player_pocket_find_cond(record, kMoneyBags[k], 0);
        if (slot < 0) {
            k++;
            continue;
        }
        player_pocket_set(record, slot, kMoneyBags[3], 0);
        // Both sums move by the same difference in opposite directions, so bags plus remaining
        // still equals money. Replacing a bag worth 1,000 by one worth 30,000 would lower
        // remaining by 29,000.
        remaining += kMoneyBagValues[k] - kMoneyBagValues[3];
        bags += kMoneyBagValues[3] - kMoneyBagValues[k];
    }
    while (remaining > kWalletMax) {
        const int32_t slot = player_pocket_find(record, 0);
        // Without an empty pocket no more bags fit, and the clamp below caps the wallet.
        if (slot < 0) break;
        player_pocket_set(record, slot, kMoneyBags[3], 0);
        remaining -= kMoneyBagValues[3];
        bags += kMoneyBagValues[3];
    }
    write_s32(record, kPrWallet, std::clamp(money - bags, 0, kWalletMax));
}

// Window glue.

namespace {

mBK_window g_bank;

submenu_window_state* bank_window(submenu_manager* manager) { return submenu_window(manager, kSubmenuBank); }
mBK_window* bank_record(submenu_manager* manager) {
    return static_cast<mBK_window*>(submenu_window_data(manager, kSubmenuBank));
}

constexpr uint8_t kOkText[2] = {'O', 'K'};

} // namespace

// Writes six digits with leading zeros around a comma, from the right and without a terminator:
// 12,345 becomes 012,345. Digits above the sixth are dropped.
void mBK_amount_text(int32_t amount, uint8_t text[7]) {
    int32_t v = amount;
    for (int32_t i = 6; i >= 0; i--) {
        if (i == 3) {
            text[i] = ',';
            continue;
        }
        text[i] = static_cast<uint8_t>('0' + v % 10);
        v /= 10;
    }
}

void mBK_ct(submenu_manager* manager) {
    if (manager == nullptr || manager->overlay == nullptr) return;
    if (bank_record(manager) == nullptr) {
        std::memset(&g_bank, 0, sizeof g_bank);
        manager->overlay->window_data[kSubmenuBank] = &g_bank;
    }
    mBK_init(manager);
    mBK_set(manager);
}

void mBK_dt(submenu_manager* manager) {
    // The record is static storage, so it is detached and not freed; the next mBK_ct clears and
    // attaches it again.
    if (manager != nullptr && manager->overlay != nullptr) manager->overlay->window_data[kSubmenuBank] = nullptr;
}

void mBK_set(submenu_manager* manager) {
    manager->overlay->move_proc = mBK_move;
    manager->overlay->draw_proc = mBK_draw;
}

void mBK_init(submenu_manager* manager) {
    submenu_window_state* window = bank_window(manager);
    // mBK_move runs the slide in state 0 and takes input in state 1.
    window->state = 0;
    window->next_state = 1;
    window->slide_flags = kSlideIn | kSlideAlongY;
    const uint8_t* record = player_current();
    if (record != nullptr) mBK_init_record(bank_record(manager), record);
}

// Translates the pointer into the menu's button bits, so mBK_main_input applies the same limits to
// mouse and buttons.
uint32_t mBK_pointer(submenu_manager* manager) {
    const hmts::GamePointerState* p = pad_pointer_source != nullptr ? pad_pointer_source() : nullptr;
    if (p == nullptr || manager->current_kind != kSubmenuBank || !p->recent || !p->inside) return 0;
    submenu_window_state* window = bank_window(manager);
    mBK_window* bank = bank_record(manager);
    // Reverses the drawing offsets, which add position_x but subtract position_y.
    const float x = p->x - window->position_x, y = p->y + window->position_y;
    uint32_t input = (p->pressed & 4) ? kMenuB : 0;
    int32_t hit = -1;
    if (y >= 124.0f && y < 140.0f) {
        uint8_t text[7];
        mBK_amount_text(bank->shown_amount, text);
        float right = 211.0f;
        for (int32_t i = 6; i >= 0; i--) {
            const auto width = static_cast<float>(font_glyph_width(text[i], 1));
            // Walks the glyphs leftwards from the right edge 211, as mBK_draw lays them out. The
            // comma takes up width but cannot be hit, and digits after it count one lower: text
            // index 4 is cursor 3.
            if (i != 3 && x >= right - width && x < right) hit = i < 3 ? i : i - 1;
            right -= width;
        }
    } else if (y >= 140.0f && y < 156.0f && x >= 206.0f &&
               x < 210.0f + 0.875f * static_cast<float>(font_text_width(kOkText, 2, 1))) {
        hit = kBankCursorOk;
    }
    if (hit < 0) return input;
    // Sounds on a change only, so a resting pointer stays quiet.
    if (hit != bank->cursor) {
        bank->cursor = hit;
        sound_system_se_start(1);
    }
    if (hit == kBankCursorOk) {
        if (p->pressed & 1) input |= kMenuA;
    } else {
        // The cursor is already on the pointed digit, so the step applies to it in the same call.
        if ((p->pressed & 1) || p->wheel_steps < 0)
            input |= kMenuUp;
        else if (p->wheel_steps > 0)
            input |= kMenuDown;
    }
    return input;
}

void mBK_apply(submenu_manager* manager) {
    uint8_t* record = player_current();
    // Must run while the window record is still attached, before the window slides out.
    if (record != nullptr) mBK_apply_record(bank_record(manager), record);
    submenu_ovl_slide_start(bank_window(manager), 4);
    sound_system_se_start(2);
}

void mBK_move(submenu_manager* manager) {
    submenu_window_state* window = bank_window(manager);
    mBK_window* bank = bank_record(manager);
    if (window == nullptr || bank == nullptr) return;
    if (window->parent_move != nullptr) window->parent_move(manager);
    switch (window->state) {
    case 0: submenu_ovl_slide_step(manager, window); break;
    case 1: {
        // Read in state 1 only, so presses during a slide do nothing.
        const uint32_t input = static_cast<uint32_t>(manager->overlay->repeat_buttons) | mBK_pointer(manager);
        const int32_t result = mBK_main_input(bank, input);
        if (result == 1) {
            submenu_ovl_slide_start(window, 4);
            sound_system_se_start(2);
        } else if (result == 2) {
            mBK_apply(manager);
        }
        break;
    }
    case 4: submenu_ovl_open_window(manager, window); break;
    default: break;
    }
}

namespace {

const BankWindowGraphics* g_bank_graphics = nullptr;
BankWindowGraphics g_bank_file_graphics{};

void bank_file_graphics_loaded() {
    game_data_loaded(g_bank_file_graphics, g_bank_graphics == &g_bank_file_graphics, mBK_set_graphics);
}

} // namespace

void mBK_set_graphics(const BankWindowGraphics* graphics) { g_bank_graphics = graphics; }

void bank_window_data_tables(void) {
    data_type<BankWindowGraphics>("BankWindowGraphics", "ref:GfxCommand ref:GfxCommand ref:GfxCommand");
    data_table("mBK_graphics", "BankWindowGraphics", g_bank_file_graphics, bank_file_graphics_loaded);
}

void mBK_draw_commands(const mBK_window* bank, GfxCommand** c) {
    static const BankWindowGraphics kNone{};
    // With no graphics set, an empty set stands in, so g is always a valid reference.
    const BankWindowGraphics& g = g_bank_graphics != nullptr ? *g_bank_graphics : kNone;
    menu_call(c, g.frame);
    // True when the pocket holds more than at opening, that is, when money has come out of the
    // balance. The deposit label then gets the duller colours and the withdraw label keeps its
    // bright ones; at equal amounts both are bright.
    const bool deposited = bank->pocket_money > bank->opening_money;
    menu_prim(c, deposited ? menu_rgba(100, 80, 80) : menu_rgba(165, 50, 50));
    menu_env(c, deposited ? menu_rgba(165, 155, 155) : menu_rgba(255, 255, 255));
    menu_call(c, g.deposit_label);
    const bool withdrawn = bank->pocket_money < bank->opening_money;
    menu_prim(c, withdrawn ? menu_rgba(70, 95, 70) : menu_rgba(20, 205, 20));
    menu_env(c, withdrawn ? menu_rgba(155, 165, 155) : menu_rgba(255, 255, 255));
    menu_call(c, g.withdraw_label);
}

void mBK_draw(submenu_manager* manager, PlayState* play) {
    submenu_window_state* window = bank_window(manager);
    mBK_window* bank = bank_record(manager);
    if (window == nullptr || bank == nullptr) return;
    if (window->parent_draw != nullptr) window->parent_draw(manager, play);
    if (play == nullptr || play->state.graph == nullptr) return;
    // Must have room for the three list calls and four colour settings of mBK_draw_commands.
    GfxCommand commands[kBankCommands];
    GfxCommand* c = commands;
    mBK_draw_commands(bank, &c);
    const float x = window->position_x, y = window->position_y;
    // The cloth behind the frame moves with the overlay's scroll counters.
    menu_scroll_texture(menu_list(play), manager->overlay->scroll[0], manager->overlay->scroll[1]);
    menu_append_commands(play, x, y, commands, c);
    submenu_ovl_font_setup(manager, play);
    static const uint8_t kTitle[12] = {'Y', 'o', 'u', 'r', ' ', 'A', 'c', 'c', 'o', 'u', 'n', 't'};
    font_draw_text(play, kTitle, 12, x + 145.0f, 65.0f - y, 255, 255, 255, 255, 0, 1, 0.875f, 0.875f, 1);
    // Measures the text at the drawing scale first, so numbers of differing width all end at 211.
    auto right_aligned = [&](int32_t value, int32_t digits, int32_t n, float top, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t text[16];
        font_number_to_text(text, n, value, digits, 0, 0, 1);
        const float width = 0.875f * static_cast<float>(font_text_width(text, n, 1));
        font_draw_text(play, text, n, x + 211.0f - width, top - y, r, g, b, 255, 0, 1, 0.875f, 0.875f, 1);
    };
    right_aligned(bank->balance, 9, 11, 157.0f, 170, 60, 145);
    right_aligned(bank->pocket_money, 6, 7, 98.0f, 115, 50, 215);
    uint8_t amount[7];
    mBK_amount_text(bank->shown_amount, amount);
    // Drawn glyph by glyph so that one digit can be highlighted. The right edge, row and scale
    // must match the hit test in mBK_pointer.
    float left = x + 211.0f - static_cast<float>(font_text_width(amount, 7, 1));
    for (int32_t i = 0; i < 7; i++) {
        const int32_t digit = i < 3 ? i : i - 1;
        // The comma would compute as digit 2, so it is excluded explicitly.
        const bool on = i != 3 && digit == bank->cursor;
        left += font_draw_text(play, amount + i, 1, left, 124.0f - y, on ? 195 : 0, on ? 20 : 50, on ? 20 : 255, 255, 0,
                               1, 1.0f, 1.0f, 1);
    }
    const bool ok = bank->cursor == kBankCursorOk;
    font_draw_text(play, kOkText, 2, x + 208.0f, 140.0f - y, ok ? 255 : 0, 0, ok ? 0 : 255, 255, 0, 1, 0.875f, 0.875f,
                   1);
}
