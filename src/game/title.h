// The small game states: initial (waits for the sound start-up), the title with the maker's
// logo, the pre-reset picture, the title demo played inside the play state, and the memory-pak
// routines that always report an empty pak.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "game/view.h"

struct PlayState;

struct InitialState {
    GameState state;
};

struct TitleState {
    GameState state;
    View view;
    float overlay_level; // 0 to 65,280, drawn as level / 256
    float hold_timer;
    float logo_level;
    float start_wait;
    uint16_t word_13d0;
    uint16_t spare_a, spare_b;
    uint8_t step;
    uint8_t skip;
    uint8_t fading_out;
};

struct PreResetState {
    GameState state;
    float countdown;
};

enum TitleStep : uint8_t {
    kTitleStart = 0,
    kTitleWaiting = 1,
    kTitleLogoRising = 2,
    kTitleFadingOut = 3,
    kTitleLogoHeld = 4,
    kTitleDone = 5,
};

// Initial state globals: sound stage (0, 1 stopping, 2 ready), pad-seen flag, frame count.
extern uint8_t initial_sound_stage, initial_pad_seen, initial_frame_count;
// Set at load: the first title visit goes straight to the first demo.
extern uint8_t title_first_visit;

// One recorded title demo (game data): a header of eight words (word 3 the player's start
// facing, word 4 its demo value), the pad words at 30 a second, the 20-byte town record and the
// villager list.
// One villager of a demo's town as the villager list gives it: its id, a spare word, then its home
// column, row, unit column and unit row.
struct TitleDemoVillager {
    uint16_t id;
    uint16_t spare;
    int32_t home[4];
};
static_assert(sizeof(TitleDemoVillager) == 20);

struct TitleDemoData {
    const uint16_t* header;
    const uint16_t* pads;
    int32_t pad_count;
    const uint8_t* town;
    const uint8_t* villagers; // the town's 15 villagers (TitleDemoVillager)
};
inline constexpr int kTitleDemoCount = 5;
inline constexpr int32_t kTitleDemoFrames = 1800;
extern const TitleDemoData* title_demo_data[kTitleDemoCount];
// Declares the recorded demos as game data.
void title_demo_data_tables(void);

struct TitleDemoTime {
    uint8_t month, day, hour, spare;
    uint16_t weather;
};
extern const TitleDemoTime title_demo_times[kTitleDemoCount];
extern const uint8_t title_demo_music[kTitleDemoCount];

// Playback state.
extern int32_t title_demo_counter; // -1 at load
extern int32_t title_demo_frame;
extern float title_demo_seconds;
extern float title_demo_carry;
extern uint8_t title_demo_restore_pending;

void initial_state_main(GameState* state);
void trademark_main(GameState* state);
void trademark_goto_play(TitleState* title);
void pre_reset_main(GameState* state);

int32_t title_demo_next(void);
int32_t title_demo_index(void);
void title_demo_set_clock(int32_t demo);
void title_demo_setup(PlayState* play);
void title_demo_pad_playback(float seconds);
void title_demo_step(PlayState* play);
void title_demo_end(PlayState* play);
int32_t title_demo_running(void);
void title_demo_clock_restore_mark(void);
void title_demo_clock_restore(void);

int32_t pak_reset(int32_t argument);
void* pak_check(void* record);
int32_t pak_status(void);
const void* pak_record(void);
