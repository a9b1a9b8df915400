// The festival tables (profile 241, items 0x5846-0x5848): three stall tables without skeleton.
// Kinds 0 and 1 stand diagonally, kind 2 straight; the kind-2 table puts the festival item on the
// unit beside it and publishes the record through which the player picks it up.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"
#include "game/m_actor.h"

struct PlayState;
struct GfxCommand;
struct structure_shadow_record;

inline constexpr int16_t kFestivalTableProfile = 241;
inline constexpr uint16_t kFestivalTableItem = 0x5846;
inline constexpr uint16_t kFestivalTableMarker = 0xF126;
inline constexpr uint16_t kFestivalGiftItem = 9520;
inline constexpr int kFestivalTableKinds = 3;

// The kind-2 table's record (from the game arena): the look-ahead for the player, the item
// unit's centre, and the countdown that closes the unit after the pick-up (0 idle).
struct festival_table_item_record {
    uint16_t (*item_ahead)(PlayState* play);
    float x, y, z;
    int16_t countdown;
};

struct FestivalTableActor {
    StructureActor structure;
    int32_t kind;
    // Set on the table that published the record: only it gives the record back.
    int32_t published;
};
static_assert(sizeof(FestivalTableActor) <= kBuildingInstanceBytes);

// A kind's models (game data, filled by the asset set; null where not filled).
struct FestivalTableModels {
    const GfxCommand* opaque;
    const GfxCommand* translucent;
    const structure_shadow_record* shadow;
};
extern FestivalTableModels festival_table_models[kFestivalTableKinds];
// Declares the models' record type and table as game data.
void festival_table_data_tables(void);

// The unit heights of each kind: kinds 0 and 1 nine units (rows z - 40, 0, + 40, columns x - 40,
// 0, + 40), kind 2 six units (rows z 0 and + 40).
extern const StructureUnitHeights festival_table_heights_0[9];
extern const StructureUnitHeights festival_table_heights_1[9];
extern const StructureUnitHeights festival_table_heights_2[6];

extern const ActorProfile festival_table_profile;
void festival_table_ct(Actor* actor, PlayState* play);
void festival_table_dt(Actor* actor, PlayState* play);
void festival_table_first_move(Actor* actor, PlayState* play);
void festival_table_move(Actor* actor, PlayState* play);
void festival_table_draw(Actor* actor, PlayState* play);

// The festival item on one of the three units the player faces (straight, then a sixteenth of a
// turn either way) within reach: 9520, else 0.
uint16_t festival_table_item_ahead(PlayState* play);

// The player's calls: the item ahead with the record's position (0 while no record stands), and
// the countdown set when the pick-up begins.
uint16_t festival_table_item(PlayState* play, Vec3f* position);
void festival_set_state(int32_t state);
