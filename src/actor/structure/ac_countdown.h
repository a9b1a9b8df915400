// The year's-end count-down: the digit board (profile 154, item 0x5833) shows the minutes and
// seconds left until midnight of 31 December on flipping plates, and signals the celebration
// board (profile 148, item 0x5832) in the last seconds; the celebration board then plays its
// opening and cycles its coloured lights.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kCountdownDigitProfile = 154;
inline constexpr uint16_t kCountdownDigitItem = 0x5833;
inline constexpr uint16_t kCountdownDigitMarker = 0xF10F;
inline constexpr int16_t kCountdownDigitPalette = 75;
inline constexpr int16_t kCelebrationProfile = 148;
inline constexpr uint16_t kCelebrationItem = 0x5832;
inline constexpr uint16_t kCelebrationMarker = 0xF10E;
inline constexpr int16_t kCelebrationPalette = 74;
inline constexpr int32_t kCelebrationWaiting = 0, kCelebrationOpening = 1, kCelebrationOpen = 2;
// The largest count the plates show (59:59) and the time a plate takes to flip.
inline constexpr int32_t kCountdownMaxSeconds = 3599;
inline constexpr float kCountdownFlipTime = 8.0f;

// What the celebration board publishes: the signal and whether it has been given.
struct countdown_signal_record {
    void (*signal)(void);
    int32_t signalled;
};
void countdown_signal(void);

struct CountdownDigitActor {
    StructureActor structure;
    int64_t shown;
    int32_t current; // seconds left
    // Plates flipping to the new count: 8 minutes tens, 4 minutes ones, 2 seconds tens, 1 seconds ones.
    uint32_t flip_mask;
    float flip_flag;  // of the plate being drawn
    float flip_timer; // 0 to 8
};
static_assert(sizeof(CountdownDigitActor) <= kBuildingInstanceBytes);

struct CelebrationActor {
    StructureActor structure;
    int32_t light_counter; // 0-59
    float light_fraction;
    uint16_t scroll;
    float scroll_fraction;
};
static_assert(sizeof(CelebrationActor) <= kBuildingInstanceBytes);

// The digit textures 0-9 (game data; null until the asset set fills them).
extern const void* countdown_digit_textures[10];
// Declares the digit textures as game data.
void countdown_data_tables(void);

extern const ActorProfile countdown_digit_profile;
extern const ActorProfile celebration_profile;

// Seconds left until midnight as the plates show them: 0 outside December, 3599 up to 23:00:00.
int32_t countdown_seconds_left(void);
// Digit n of a count: 0 seconds ones, 1 seconds tens, 2 minutes ones, 3 minutes tens; else 0.
int32_t countdown_digit(int64_t seconds, int32_t n);
// The plates that flip from one count to another: 15 shifted right by the leading equal digits.
uint32_t countdown_flip_mask(int64_t shown, int64_t current);

void countdown_digit_ct(Actor* actor, PlayState* play);
void countdown_digit_dt(Actor* actor, PlayState* play);
void countdown_digit_first_move(Actor* actor, PlayState* play);
void countdown_digit_move(Actor* actor, PlayState* play);
void countdown_digit_draw(Actor* actor, PlayState* play);
void celebration_ct(Actor* actor, PlayState* play);
void celebration_dt(Actor* actor, PlayState* play);
void celebration_first_move(Actor* actor, PlayState* play);
void celebration_move(Actor* actor, PlayState* play);
void celebration_draw(Actor* actor, PlayState* play);
