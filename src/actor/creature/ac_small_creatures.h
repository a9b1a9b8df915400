// Three small creature actors: the ant on a food item (profile 195), the bee out of a shaken tree
// (164) and the house roach (135). Each runs a table of actions (set-up once, main every frame).
#pragma once

#include <cstdint>

#include "actor/creature/ac_insect.h"
#include "game/keyframe.h"
#include "game/m_actor.h"

struct InsectRecord;
struct GfxCommand;

inline constexpr int16_t kBeeProfile = 164, kHouseRoachProfile = 135; // the ant's is kAntProfile

struct SmallCreature;
using SmallCreatureProc = void (*)(SmallCreature* c, PlayState* play);

struct SmallCreature {
    Actor actor;
    SmallCreatureProc main;
    int32_t action;
    float alpha;
    InsectRecord* record;
    float give_up;
    uint16_t* item; // the ant: the item code of its unit
    // The roach.
    float timer_a, timer_b;
    int32_t turned;
    float fade;
    float phase; // animation phase 0 to below 2
    // The bee.
    SkeletonAnime anime;
    RotAngles joints[8], morph[8];
    Q64Mtx matrices[2][8];
    float scale_target[3];
    float target_speed;
    float pitch; // 0-180, 90 level
    float target_height;
    int16_t bob;
    int16_t scroll[2];
    int16_t turn_speed, turn_limit;
    float pause;
};

extern const ActorProfile ant_profile;
extern const ActorProfile bee_profile;
extern const ActorProfile house_roach_profile;

// The creatures' models (game data; null until the asset catalogue gives them).
struct SmallCreatureModels {
    const GfxCommand* ant;
    const void* ant_texture;
    const Skeleton* bee_skeleton;
    const KeyAnimation* bee_animation;
    const GfxCommand* roach[2]; // the two frames
};
extern SmallCreatureModels small_creature_models;

void install_small_creatures(void);

// Declares the creatures' models as a game data table.
void small_creatures_data_tables(void);
