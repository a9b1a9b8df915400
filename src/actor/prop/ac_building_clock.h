// The clocks of the shop, the post office, the police box, the museum entrance and the tailor:
// the scene's clock model with the game time on its hands, its other parts animated on a
// two-second cycle that ticks twice; in any other scene the actor does nothing.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/keyframe.h"
#include "game/m_actor.h"

inline constexpr int16_t kBuildingClockProfile = 159;
inline constexpr int32_t kBuildingClockKinds = 9;
inline constexpr int32_t kBuildingClockJoints = 8;

struct BuildingClockPlace {
    int32_t scene;
    float x, y, z;
};
extern const BuildingClockPlace building_clock_places[kBuildingClockKinds];

// Per kind: the hand joints and the light mode (1 opaque, 2 translucent lights, else none).
struct BuildingClockKind {
    int16_t hour_joint, minute_joint;
    int16_t light_mode;
};
extern const BuildingClockKind building_clock_kinds[kBuildingClockKinds];

// Game data, null where not filled: the kind's skeleton, animation and hand lists.
struct BuildingClockModel {
    const Skeleton* skeleton;
    const KeyAnimation* animation;
    const GfxCommand* hour_hand;
    const GfxCommand* minute_hand;
};
extern BuildingClockModel building_clock_models[kBuildingClockKinds];

struct BuildingClock {
    Actor actor;
    int16_t kind;
    Vec3f position;
    SkeletonAnime anime;
    RotAngles joint_table[kBuildingClockJoints];
    RotAngles morph_table[kBuildingClockJoints];
    Q64Mtx matrices[2][kBuildingClockJoints];
    float phase; // 0 to below 120
};

extern const ActorProfile building_clock_profile;

// Whether a step of the phase from `from` to `to` (wrapping at 120) crosses the point.
bool building_clock_crossed(float from, float to, float point);

// Declares the clocks' models as game data tables.
void building_clock_data_tables(void);
