// The game clock: the current date-time of every frame, the seconds of the day, the clock-hand
// angles, the season term and the new-day flags.
#pragma once

#include <cstdint>

#include "game/common_block.h"

struct GameClock {
    int32_t season;
    int32_t term;
    uint16_t field_layer_profile;
    int32_t day_seconds;
    RtcDateTime now;
    uint16_t minute_hand;
    uint16_t hour_hand;
    uint8_t frame_fraction;
    uint8_t debug_line_shown;
    uint8_t stepping;
    int32_t source; // 1: the real-time clock; else the game's own time
    int32_t step;   // sixtieths of a second added to own time per frame
};
static_assert(sizeof(GameClock) <= sizeof(CommonRuntime::game_clock));

// The record in the common block's runtime part.
GameClock& game_clock(void);

struct SeasonTerm {
    uint8_t last_month;
    uint8_t last_day;
    uint8_t season;
    uint16_t field_layer_profile;
};
inline constexpr int kSeasonTerms = 18;
extern const SeasonTerm season_term_table[kSeasonTerms];
inline constexpr int32_t kClockSpeedSteps[4] = {2, 4, 120, 240};

void clock_update(void);
void clock_init(void);
int32_t clock_season_term(void);
void clock_set_term(int32_t index);
void clock_update_term(void);
void clock_check_new_day(void);
// The eight new-day flags, each owned by a module that acts once a new day has begun: 0 the
// weather, 1 the event manager, 2 the house roaches.
int32_t clock_flag_test(int32_t n);
void clock_flag_clear(int32_t n);
void clock_flags_set(void);
void clock_flags_clear(void);
void clock_clamp_rtc_year(void);
// Brings the common block's stored play time up to the game clock.
void play_time_commit(void);
int32_t clock_debug_fast_forward(void);
void clock_debug_draw(void);
// The game's time of day in minutes (hour x 60 + minute of rtc_now) for the interface's theme: -1
// while the clock holds no current time yet or the game runs its own time.
int32_t clock_interface_minutes(void);
// The module state back to its start (tests and boot).
void clock_module_reset(void);
