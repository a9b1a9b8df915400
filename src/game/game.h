// The head with which every game state begins, its support routines, and the table of states.
#pragma once

#include <cstdint>

#include "game/game_alloc.h"
#include "game/two_end_arena.h"

struct GameState;
struct GraphContext;

using GameStateProc = void (*)(GameState* state);

// One sample of a pad: buttons, stick, error byte.
struct PadSample {
    uint16_t buttons;
    int8_t stick_x;
    int8_t stick_y;
    uint8_t error;
    uint8_t spare;
};
static_assert(sizeof(PadSample) == 6);

// Current, previous, pressed and released samples of one controller port.
struct GamePad {
    PadSample now;
    PadSample last;
    PadSample on;
    PadSample off;
};
static_assert(sizeof(GamePad) == 24);

struct GameState {
    GraphContext* graph;
    GameStateProc main;
    GameStateProc cleanup;
    GameStateProc next_init;
    uint64_t next_size;
    GamePad pads[4];
    int32_t pad_read_mode; // 1: the pad manager reads the pads every frame
    TwoEndArena heap;
    GameAllocList alloc;
    uint16_t debug_progress;
    uint8_t skip_draw;
    uint8_t running;
    uint32_t frame_counter;
    int32_t own_reset;
    uint8_t reserved[76]; // the head is 288 bytes
};
static_assert(sizeof(GameState) == 288);

struct GameStateEntry {
    uint64_t unused_a[5];
    GameStateProc init;
    GameStateProc cleanup;
    uint64_t unused_b[3];
    uint64_t instance_size;
};
static_assert(sizeof(GameStateEntry) == 88);

inline constexpr int kGameStateRows = 10;
extern const GameStateEntry game_state_table[kGameStateRows];

// The state being run (null between states).
extern GameState* game_current_state;
// The debug-text printer's default flags, a game-wide display byte the printer's set-up reads:
// every game state's start sets the double-size bit.
inline constexpr uint8_t kGamePrinterDoubleSize = 0x40;
extern uint8_t game_printer_default_flags;
// The state table row of the state being run (-1 between states).
extern int32_t game_current_row;

void game_ct(GameState* state, GameStateProc init, GraphContext* graph);
void game_dt(GameState* state);
void game_main(GameState* state);
void game_read_pads(GameState* state);
void game_set_frame_divisor(uint8_t n);
uint8_t game_frame_divisor(void);
// Back to the value before any state started (tests).
void game_frame_divisor_reset(void);
void game_frame_open(GraphContext* graph);
void game_frame_close(GraphContext* graph);
void game_frame_close_debug(GameState* state, GraphContext* graph);
void game_debug_pass(GameState* state);
void game_heap_init(GameState* state, uint32_t n);
void game_heap_resize(GameState* state, int32_t size);
int32_t game_heap_free_bytes(GameState* state);
int32_t game_is_running(GameState* state);
GameStateProc game_next_state(GameState* state);
uint64_t game_next_state_size(GameState* state);
// Ends the state: clears the running flag and stores the successor.
void game_end_state(GameState* state, GameStateProc init, uint64_t size);
void game_goto_play(GameState* state);
void game_goto_8bit(GameState* state);

// Boot state (row 0): runs no frame.
void boot_state_init(GameState* state);
void boot_state_cleanup(GameState* state);
void boot_state_next(GameState* state);

// The rows of the other game states: map select, play, the initial state and the trademark.
void map_select_init(GameState* state);
void map_select_cleanup(GameState* state);
void play_init(GameState* state);
void play_cleanup(GameState* state);
void initial_state_init(GameState* state);
void initial_state_cleanup(GameState* state);
void trademark_init(GameState* state);
void trademark_cleanup(GameState* state);
void player_select_init(GameState* state);
void player_select_cleanup(GameState* state);
void two_option_menu_init(GameState* state);
void two_option_menu_cleanup(GameState* state);
void pre_reset_init(GameState* state);
void pre_reset_cleanup(GameState* state);

inline constexpr uint64_t kBootStateSize = 288;
inline constexpr uint64_t kMapSelectSize = 656;
inline constexpr uint64_t kPlayStateSize = 14528;
inline constexpr uint64_t kInitialStateSize = 288;
inline constexpr uint64_t kTitleStateSize = 154312;
inline constexpr uint64_t kPlayerSelectSize = 752;
inline constexpr uint64_t kTwoOptionMenuSize = 632;
inline constexpr uint64_t kTovarinStateSize = 288;
inline constexpr uint64_t kPreResetSize = 296;
