// The spawn-set control (profile 114): follows the player from block to block and, when the
// field's placement state asks for it, runs the insect and then the fish spawn set for the
// player's block, one module a frame, five frames later. And the placeholder actor (profile 180),
// which does nothing.
#pragma once

#include <cstdint>

#include "actor/creature/ac_set_ovl.h"
#include "game/m_actor.h"

inline constexpr int16_t kSpawnSetControlProfile = 114;
inline constexpr int16_t kPlaceholderProfile = 180;
inline constexpr int16_t kSpawnSetCountdown = 5;

using SpawnSetModule = int32_t (*)(SpawnSetControl* control, PlayState* play);

struct SpawnSetActor {
    Actor actor;
    uint8_t step, next_step, module_index;
    // The modules' work area and the module running.
    SpawnSetControl work;
    SpawnSetModule module;
    int32_t target_x, target_z;
    int32_t current_x, current_z;
    int32_t previous_x, previous_z;
    uint8_t module_data[852];
    int16_t countdown;
};

// The modules run in order: the insect set, then the fish set.
extern SpawnSetModule spawn_set_modules[2];

extern const ActorProfile spawn_set_control_profile;
extern const ActorProfile placeholder_profile;

void spawn_set_ct(Actor* actor, PlayState* play);
void spawn_set_move(Actor* actor, PlayState* play);
