// The lamp and light switch inside the lighthouse: at night the lamp turns and shines with its
// start-up and run-down curve, by day it is dark; during the lighthouse week the lamp waits at
// night for the player to press the switch, and each such night is recorded.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/keyframe.h"
#include "game/m_actor.h"

inline constexpr int16_t kLighthouseLampProfile = 210;
inline constexpr int32_t kLampJoints = 15, kSwitchJoints = 8;
inline constexpr int32_t kLighthouseRoomLight = 11;

struct LighthouseLamp {
    int16_t lit;
    float speed;       // 0 to 0.5, the turning animation's speed
    float start_timer; // 0 to 48
    int32_t rundown;   // 0, 1, 2
    float rundown_timer;
    float range[2];
    SkeletonAnime anime;
    RotAngles joint_table[kLampJoints];
    RotAngles morph_table[kLampJoints];
    Q64Mtx matrices[2][kLampJoints];
};

struct LighthouseSwitch {
    int16_t on;
    SkeletonAnime anime;
    RotAngles joint_table[kSwitchJoints];
    RotAngles morph_table[kSwitchJoints];
    Q64Mtx matrices[2][kSwitchJoints];
};

struct LighthouseActor {
    Actor actor;
    LighthouseLamp lamp;
    LighthouseSwitch lever;
    int32_t press_pending;
};

extern const ActorProfile lighthouse_lamp_profile;

// Game data, null where not filled.
struct LighthouseModels {
    const Skeleton* pole;
    const KeyAnimation* turning;
    const GfxCommand* beam;
    const Skeleton* lever;
    const KeyAnimation* lever_on;
    const KeyAnimation* lever_off;
};
extern LighthouseModels lighthouse_models;

// 0 by day (5:00 to 17:59), at night 2 during the lighthouse week, else 1.
int32_t lighthouse_lamp_mode(void);
// Whether the player stands where the switch can be pressed.
bool lighthouse_in_switch_zone(const Vec3f* position, uint16_t facing);
// One step of the lamp's turning speed at a frame factor.
void lighthouse_lamp_step(LighthouseActor* actor, PlayState* play, float f);

// Declares the lamp's and the lever's models as a game data table.
void lighthouse_lamp_data_tables(void);
