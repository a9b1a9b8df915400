// The fishing tournament's stand: a two-part structure (items 0x5838 left, 0x5839 right) that
// stands while the player is within a block of it, shapes the ground under it and publishes the
// contest procedures as a table (a fish's message, a catch size, the rival's try at the record and
// the record's message words); the tournament's judge calls the procedures themselves, since he
// may be made before the stand.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct PlayState;
struct GfxCommand;
struct structure_shadow_record;
struct TuriStand;

inline constexpr int16_t kTuriStandProfile = 158;
inline constexpr uint16_t kTuriStandItem = 0x5838;
inline constexpr uint16_t kTuriStandMarker = 0xF111;
inline constexpr uint16_t kTuriModelBase = 0x5813, kTuriPartBase = 0x57EA;
// The string that follows a size in the record's message.
inline constexpr int32_t kFishSizeUnitString = 670;

using TuriActionProc = void (*)(TuriStand* stand, PlayState* play);

struct TuriStand {
    Actor actor;
    TuriActionProc action_proc;
    int32_t action;
    int32_t model;   // name id - 0x5813
    int32_t part;    // name id - 0x57EA, the structure model
    int32_t variant; // 0 left, 1 right
};

// The game data of the two variants (null where not filled).
struct TuriStandModels {
    const GfxCommand* list[2];
    const structure_shadow_record* shadow[2];
};
extern TuriStandModels turi_stand_models;

// The unit heights of the 3 x 3 units around each variant (rows z - 40 to z + 40, columns x - 40 to
// x + 40); rows with a first byte of 0 are not set.
extern const uint8_t turi_stand_heights[2][9][7];

extern const ActorProfile turi_stand_profile;
void turi_stand_ct(Actor* actor, PlayState* play);
void turi_stand_dt(Actor* actor, PlayState* play);
void turi_stand_move(Actor* actor, PlayState* play);
void turi_stand_draw(Actor* actor, PlayState* play);

// The contest procedures.
int32_t fishing_fish_message(uint16_t item);
void fishing_record_update(void);
void fishing_set_message_args(void);
int32_t fishing_size_roll(int32_t type);

// Declares the two variants' models as a game data table.
void turi_stand_data_tables(void);
