// The play state's record as far as the game core's modules use it; the modules of the later
// parts give the rest of the 14,528 bytes their fields.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "game/m_actor.h"
#include "static/gamemath/gamemath.h"

inline constexpr int kObjectBankSlots = 64;

struct ObjectBankSlot {
    int16_t bank_id;
    uint8_t users;
    uint8_t spare;
};

struct ActorPlacement {
    uint8_t entry_count;
    uint8_t control_count;
    uint8_t further_count;
    const SceneActorEntry* player;
    const SceneActorEntry* entries;
    const int16_t* control_profiles;
};

struct PlayState {
    GameState state;
    int16_t scene;
    int8_t player_block_x, player_block_z;
    int32_t bank_count; // slots in use
    int32_t bank_fixed; // the fixed banks of the scene
    ObjectBankSlot banks[kObjectBankSlots];
    Matrix4f view_projection[2];
    ActorListSet actors;
    int32_t (*draw_filter)(Actor* actor, PlayState* play);
    void (*position_hook)(Actor* actor, PlayState* play);
    uint8_t menu_open;
    ActorPlacement placement;
    // The camera's eye, the listener of positional sounds.
    Vec3f camera_eye;
};

// The play state being run (null outside play).
extern PlayState* play_running;
static_assert(sizeof(PlayState) <= kPlayStateSize);
