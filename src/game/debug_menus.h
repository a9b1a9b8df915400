// The two debug menu states that stay in the state table although no state leads to them: the
// player select (start an existing or a new player, then map select) and a two-option menu.
// Their texts are game data in the game's own character code.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "game/view.h"

inline constexpr int kPlayerSelectRows = 5;
inline constexpr int kPlayerSelectColumns = 18;

struct PlayerSelectState;
using PlayerSelectRowProc = int32_t (*)(PlayerSelectState* select, int32_t row);

struct PlayerSelectState {
    GameState state;
    View view;
    uint8_t rows[kPlayerSelectRows][kPlayerSelectColumns];
    int32_t status[4]; // 1 absent, 2 or 3 by the player's text
    PlayerSelectRowProc procs[kPlayerSelectRows];
    int32_t cursor;
    int32_t answer; // -1 while none is pending
};

// The row template (18 characters), the two status texts (9 and 10) and the fifth row (10).
struct PlayerSelectTexts {
    const uint8_t* row_template;
    const uint8_t* status_a;
    const uint8_t* status_b;
    const uint8_t* fifth_row;
};
extern PlayerSelectTexts player_select_texts;

struct TwoOptionColour {
    uint8_t r, g, b;
};

struct TwoOptionText {
    const char* text;
    int16_t column, row;
    TwoOptionColour colour;
};

struct TwoOptionMenuState {
    GameState state;
    View view;
    int32_t cursor;
    int32_t step; // 0 choosing, 1 and 2 waiting, 3 leaving
    TwoOptionColour colours[2];
    int32_t frame_count; // 0..39
};

// The five texts and the ten colours the cursor row cycles through (game data).
extern const TwoOptionText* two_option_texts;
extern const TwoOptionColour* two_option_cycle;
// Declares the menus' texts and colours as game data (the two-option menu's five texts and ten
// colours given in place).
void debug_menus_data_tables(void);

void player_select_main(GameState* state);
void two_option_menu_main(GameState* state);
int32_t player_select_start_existing(PlayerSelectState* select, int32_t row);
int32_t player_select_start_new(PlayerSelectState* select, int32_t row);
int32_t player_select_continue(PlayerSelectState* select, int32_t row);
int32_t player_select_resume(PlayerSelectState* select, int32_t row);
