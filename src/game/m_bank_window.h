// The bank window: the player dials a six-digit amount to move money between the pockets (wallet
// and money bags) and the account; nothing is written until the player confirms.
#pragma once

#include <cstdint>

#include "game/menu_runtime.h"

struct mBK_window {
    int32_t pocket_limit;
    int32_t opening_money; // pocket money at opening
    int32_t pocket_money;  // pocket money now
    int32_t balance;
    int32_t cursor; // 0-5 the digit columns from the hundred-thousands, 6 the OK button
    int32_t shown_amount;
};

inline constexpr int32_t kBalanceMax = 999'999'999;
inline constexpr int32_t kBankCursorOk = 6;

// Bag item codes in value order and their values.
inline constexpr uint16_t kMoneyBags[4] = {0x2103, 0x2100, 0x2101, 0x2102};
inline constexpr int32_t kMoneyBagValues[4] = {100, 1'000, 10'000, 30'000};

// Value of the bags carried (condition 0) and the pocket limit of a player record.
int32_t bank_bags_value(const uint8_t* record);
int32_t bank_pocket_limit(const uint8_t* record);

// Start values from a player record.
void mBK_init_record(mBK_window* window, const uint8_t* record);
// One frame of the main procedure on a menu input word. Returns 0 to stay, 1 to leave without
// writing (B), 2 to apply.
int32_t mBK_main_input(mBK_window* window, uint32_t input);
// Writes balance, bags and wallet into the player record.
void mBK_apply_record(const mBK_window* window, uint8_t* record);

struct submenu_manager;
struct PlayState;

// Window-table procedures (kind 22).
void mBK_ct(submenu_manager* manager);
void mBK_dt(submenu_manager* manager);
void mBK_set(submenu_manager* manager);
void mBK_init(submenu_manager* manager);
void mBK_move(submenu_manager* manager);
void mBK_draw(submenu_manager* manager, PlayState* play);
// Pointer input as menu input bits for this frame.
uint32_t mBK_pointer(submenu_manager* manager);
void mBK_apply(submenu_manager* manager);
// The seven characters of the amount field (six digits, a separator after the third).
void mBK_amount_text(int32_t amount, uint8_t text[7]);

// The window's display lists (window data; none by default): the frame, then the deposit and
// withdrawal labels, each drawn with the primitive and environment colours set before it.
struct GfxCommand;
struct BankWindowGraphics {
    const GfxCommand* frame;
    const GfxCommand* deposit_label;
    const GfxCommand* withdraw_label;
};
void mBK_set_graphics(const BankWindowGraphics* graphics);
// Declares the window's display lists as game data (installed when the data file gives them).
void bank_window_data_tables(void);
inline constexpr int32_t kBankCommands = 8;
// Writes the frame and the two direction labels at the cursor.
void mBK_draw_commands(const mBK_window* window, GfxCommand** cursor);
