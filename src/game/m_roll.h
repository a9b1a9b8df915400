// Rolling objects pushed by the player: speed and direction against velocity, the pull of a hole,
// turning at ledges, the player's push power and the kick request, the wobble and rolling
// rotation of the model, the search for a free unit, and the angles from one point to another.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct Actor;
struct PlayState;

void roll_velocity_from_angle(Vec3f* velocity, float speed, int16_t angle);
void roll_speed_angle_from_velocity(const Vec3f* velocity, float* speed, int16_t* angle);
int16_t roll_contact_angle(const Actor* actor);
bool roll_on_hole(const Actor* actor);
bool roll_hole_pull(const Actor* actor, Vec3f* pull, float* distance, int16_t* direction, int16_t* tilt, float factor);
bool roll_ledge_turn(const Actor* object, Vec3f* velocity);
bool roll_push_power(Actor* object, PlayState* play, float* power);
bool roll_kick_check(Actor* object, PlayState* play, float* power, void (*callback)(Actor*, PlayState*));
bool roll_near_block(const Vec3f* vector);
void roll_wobble(int16_t* angle, float speed, float scale);
void roll_model_rotate(RotAngles* angles, int16_t amount, int16_t world_angle_y);
bool roll_find_free_unit(Actor* actor);
bool roll_position_step(Actor* actor, PlayState* play, const RotAngles* slope);
// While the field's place state is 2 and the actor stands on a raised unit: moved to a free unit
// nearby or anywhere in its block, velocity y cleared; false when none is free.
bool roll_settle(Actor* actor);
// The ground height under the actor; on ground tilted about x by 0x2000 or more a single kind-0
// wall of angle 0 is marked and z moves to the next multiple of 40.
float roll_water_edge(Actor* actor);
// Whether a position lies near a rolling object of profile 27 (by its size) or the town ball.
bool roll_near_player_objects(PlayState* play, const Vec3f* position);
// The size value (0 to 1) of a profile-27 object; its module installs the reader (none: 0).
using RollSizeReader = float (*)(const Actor* actor);
void roll_set_size_reader(RollSizeReader reader);
float roll_object_size(const Actor* actor);
inline constexpr int16_t kRollObjectProfile = 27;
void math_angles_to_point(RotAngles* out, const Vec3f* from, const Vec3f* to);
