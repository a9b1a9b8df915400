// The boat between the town's pier and the island's pier: spawns the island transfer director,
// takes the player aboard, rows a fixed route of eight waypoints, docks and sets the player down,
// while it bobs on the water, rocks, lets two joints swing behind its turns and scrolls its wake.
#pragma once

#include <cstdint>

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kBoatProfile = 200;
inline constexpr uint16_t kBoatItem = 0x584F;
inline constexpr uint16_t kBoatMarker = 0xF128;
inline constexpr int16_t kBoatPalette = 95;
inline constexpr int32_t kBoatWaypoints = 8;
inline constexpr int32_t kBoatRestRollSpeed = 200;
inline constexpr float kBoatTopSpeed = 0.625f;
inline constexpr float kBoatYawRateLimit = 38.0f;

struct boat_actor {
    StructureActor s; // action_proc and action serve as the step procedure and the state
    float roll_accum, roll_fraction, yaw_rate_carry, yaw_carry;
    int32_t roll_phase, roll_speed;
    int32_t waypoint, direction;
    float joint5, joint6, yaw_rate, dock_carry;
    float water_scroll;
};
// The console's 832 bytes grow with the port's wider head; the boat still fits a structure slot.
static_assert(sizeof(boat_actor) <= kStructureSlotBytes);

extern const ActorProfile boat_profile;
extern const Vec3f boat_waypoints[kBoatWaypoints];

// Starts state n: its step becomes the boat's step and its entry runs at once.
void boat_set_state(boat_actor* boat, PlayState* play, int32_t n);
// The regular move: boatman synchronisation, bob and motion, roll, the state's step, the carried
// passenger and the deletion once the state is -1.
void boat_move(Actor* actor, PlayState* play);

// The pieces of the move.
void boat_steer(boat_actor* boat);
void boat_yaw_rate_update(boat_actor* boat, int32_t diff);
void boat_joint_lag(boat_actor* boat, int16_t change);
void boat_bob(boat_actor* boat, PlayState* play);
void boat_roll(boat_actor* boat);
// The water layer's alpha: 0 at rest, 150 from the top speed on.
int32_t boat_water_alpha(float speed);
