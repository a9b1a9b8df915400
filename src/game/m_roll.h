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
void math_angles_to_point(RotAngles* out, const Vec3f* from, const Vec3f* to);
