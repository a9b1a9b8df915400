// The spawn sets that the set-overlay control runs for the block the player has entered: the
// insect set (which insects, where and how many) and the fish set (whether a fish appears, which
// and where). Both draw from weighted tables chosen by the calendar and the clock.
#pragma once

#include <cstdint>

struct PlayState;

struct FishCandidate {
    int16_t kind;
    uint8_t place;
    float weight;
};

struct InsectCandidate {
    int32_t kind;
    uint8_t place;
    float weight;
};

inline constexpr int kFishCandidates = 40;
inline constexpr int kInsectCandidates = 43;

// What the set-overlay control keeps for the spawn sets: its current block, the fish set's work
// area and the insect set's list with the month, hour class and mode of its last build.
struct SpawnSetControl {
    int32_t block_x, block_z;
    FishCandidate fish[kFishCandidates];
    int32_t fish_count;
    InsectCandidate insects[kInsectCandidates];
    uint8_t insect_count;
    uint8_t built_month, built_hour_class, built_mode;
};

// Set entries of the static tables and their lists.
struct FishSetEntry {
    int16_t kind;
    uint8_t place, weight;
};
struct FishSetList {
    uint8_t count;
    const FishSetEntry* entries;
};
struct InsectSetEntry {
    int32_t kind;
    uint8_t place, weight;
};
struct InsectSetList {
    uint8_t count;
    const InsectSetEntry* entries;
};

// ---- The fish set ---------------------------------------------------------------------------------
// 1 when a fish was made.
int32_t fish_spawn_set_run(SpawnSetControl* control, PlayState* play);
int32_t fish_time_class(int32_t hour);
// The half-month period (0-23) of a month and day.
int32_t fish_period(int32_t month, int32_t day);
bool fish_place_test(uint8_t place, uint32_t flags);
// The lists of a period and time class (null: none) of the river, sea and pond sets.
const FishSetList* fish_set_river_list(int32_t period, int32_t time_class);
const FishSetList* fish_set_sea_list(int32_t period, int32_t time_class);
const FishSetList* fish_set_pond_list(int32_t period);
// The blend of the pending period: the weight of the current period (1 without a blend) and the
// marked period that takes the rest (-1: none). Moves the saved marker on as the calendar passes.
float fish_period_blend(int32_t* other_period);
// Whether a unit of a block (x and z 2-13) suits a kind of fish.
bool fish_unit_fits(int32_t kind, int32_t block_x, int32_t block_z, int32_t unit_x, int32_t unit_z);
// Draws one candidate: the index taken, or -1.
int32_t fish_pick_candidate(SpawnSetControl* control, uint32_t flags);
extern const float fish_rank_factor[7];
extern const float fish_blend_weights[6];

// ---- The insect set -------------------------------------------------------------------------------
// The result of the last creation (non-zero when an insect was made), else 0.
int32_t insect_spawn_set_run(SpawnSetControl* control, PlayState* play);
int32_t insect_hour_class(int32_t hour);
// The mode of the block: 2 the fixed lists, 3 the special event, 1 the monthly lists.
int32_t insect_set_mode(SpawnSetControl* control, PlayState* play);
extern const InsectSetList insect_set_month[12][6];
extern const InsectSetList insect_set_fixed[6];
extern const float insect_rank_factor[7];
