// The town flag (profile 197, item 0x584E): a flagpole whose cloth shows the town's flag design.
// Spoken to, it offers to change the picture: the flag comes down, the design window opens, the
// chosen design of the player is copied into the town's flag picture and the flag goes up again
// in two pulls. The cloth waves faster the higher the environment's blend value.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"

struct PlayState;
struct structure_shadow_record;

inline constexpr int16_t kTownFlagProfile = 197;
inline constexpr uint16_t kTownFlagItem = 0x584E;
inline constexpr uint16_t kTownFlagMarker = 0xF122;
inline constexpr int32_t kTownFlagMessage = 12390;
inline constexpr float kTownFlagTop = 132.5f;
inline constexpr int32_t kTownFlagJoint = 4;

enum : int32_t {
    kTownFlagIdle,
    kTownFlagTalking,
    kTownFlagClosing,
    kTownFlagChoose,
    kTownFlagCopy,
    kTownFlagHoisting,
    kTownFlagLowering,
    kTownFlagActions
};

struct TownFlagActor {
    StructureActor structure;
    int64_t steps;
    float step_fraction;
    float flag_height;
};
static_assert(sizeof(TownFlagActor) <= kBuildingInstanceBytes);

// The blank picture shown until a design is put up (game data; null until filled).
extern const uint8_t* town_flag_blank_texture;
extern const uint16_t* town_flag_blank_palette;
// Declares the blank picture as game data.
void town_flag_data_tables(void);

// The curves' tuning values: bottom, top, first-pull height, hoist end, first-pull end, ease-in
// end, second-pull bend, lowering end and lowering bend; each from its debug register when that
// is not 0.
struct TownFlagCurve {
    float bottom, top, pull, hoist_end, pull_end, ease_end, bend, lower_end, lower_bend;
};
TownFlagCurve town_flag_curve(void);
// The heights at step c of the hoist and of the lowering.
float town_flag_hoist_height(const TownFlagCurve& k, float c);
float town_flag_lower_height(const TownFlagCurve& k, float c);

extern const ActorProfile town_flag_profile;
void town_flag_ct(Actor* actor, PlayState* play);
void town_flag_dt(Actor* actor, PlayState* play);
void town_flag_first_move(Actor* actor, PlayState* play);
void town_flag_move(Actor* actor, PlayState* play);
void town_flag_draw(Actor* actor, PlayState* play);
void town_flag_set_action(TownFlagActor* flag, int32_t action);
