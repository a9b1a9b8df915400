// The shrine (profile 92, item 0x5825): a landmark the player talks to. It reports the town's
// evaluation, takes an offering from the pockets, summons its spirit (0xD08E) once the town has
// held the top rank long enough, scrolls its water textures and publishes the shrine record.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kShrineProfile = 92;
inline constexpr uint16_t kShrineItem = 0x5825;
inline constexpr uint16_t kShrineMarker = 0xF103;
inline constexpr uint16_t kShrineSpiritId = 0xD08E;
inline constexpr float kShrineWaterPeriod = 8192.0f;

enum ShrineAction : int32_t {
    kShrineWait,
    kShrineAnswer,
    kShrineOffering,
    kShrineSpirit,
    kShrineEnd,
};

// The structure record with the shrine's own fields after it.
struct ShrineActor {
    StructureActor structure;
    // 0 wait for the continue code, 1 the window hidden, 2 the pockets open.
    int32_t offering_mode;
    // 0-3: the palette the water draws with.
    int32_t palette_kind;
    // Event 1's flag 1 as it was at construction: no talk while it is set.
    int32_t event_flag;
    // 0 up to 8,192 frames: the scroll of the water textures.
    float water_time;
};
static_assert(sizeof(ShrineActor) <= kStructureSlotBytes);

// The shrine's models (game data, null until the asset set fills them): six opaque and three
// translucent lists of the normal [0] and winter [1] model, the four water palettes by palette
// kind and the built field's texture data.
struct ShrineModels {
    const GfxCommand* opaque[2][6];
    const GfxCommand* translucent[2][3];
    const void* palettes[4];
    const void* field_texture;
};
extern ShrineModels shrine_models;
// Declares the models' record type and table as game data.
void shrine_data_tables(void);

extern const ActorProfile shrine_profile;

// The footprint (two columns x - 20, x + 20; rows z + 20 to z - 100) and its height records.
extern const StructureFootprint shrine_footprint;
extern const StructureUnitHeights shrine_unit_heights[8];

// The palette kind of a calendar term and season: 2 in terms 15 and 16, 3 in term 4, else 1 in
// winter and 0 otherwise.
int32_t shrine_palette_kind(int32_t term, int32_t season);
// The water time one frame on: + factor, less 8,192 once it reaches 8,192.
float shrine_water_step(float time, float factor);
// The spirit may come at this rank: rank 6 held long enough, event 29 not yet told to the current
// player, no visitor, a free pocket slot and event flag A clear.
bool shrine_spirit_may_come(int32_t rank);
// The answer to the evaluation question from the result r (0 litter, 1-3 advice, 4 nothing to
// mend) and the rank: 11344 and the spirit action when the spirit may come and r is not 0; else
// 11342 - rank for r 4 or 11343, 11333, 11334, 11335 for r 0-3 (with the block's insert words),
// and the end action.
int32_t shrine_evaluation_message(int32_t r, int32_t rank, bool spirit, int32_t* action);
// Whether the player may start a talk now.
bool shrine_may_talk(const ShrineActor* shrine, PlayState* play);

void shrine_ct(Actor* actor, PlayState* play);
void shrine_dt(Actor* actor, PlayState* play);
void shrine_first_move(Actor* actor, PlayState* play);
void shrine_move(Actor* actor, PlayState* play);
void shrine_draw(Actor* actor, PlayState* play);
void shrine_set_action(ShrineActor* shrine, int32_t action, PlayState* play);
// The talk's start procedure (the demo manager runs it).
void shrine_talk_start(Actor* actor, PlayState* play);
