// The player's movement procedures: stick walking and running with the slope factor, scripted
// walks to a point, turns, decelerations, stops, root motion and the glide.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "static/gamemath/gamemath.h"

struct Actor;
struct PlayState;
struct PlayerActor;
struct PlayStick;

inline constexpr float kPlayerDecelerate = 0.32625002f;

bool m_player_move_decelerate(Actor* actor, float step);
void m_player_move_stop(Actor* actor, bool keep_fall);
bool m_player_move_turn_to(Actor* actor, const Vec3f* target);
bool m_player_move_face_front(Actor* actor);
void m_player_move_stick_run(PlayerActor* player, PlayState* play, float* slope);
void m_player_move_stick_walk(PlayerActor* player, PlayState* play, float* slope);
bool m_player_move_to_point(PlayerActor* player, PlayState* play, float* slope);
float m_player_slope_factor(PlayerActor* player, const Vec3f* position);
void m_player_move_glide(PlayerActor* player);
// Root motion of the main animation, then the action's variant: stop; stop keeping the fall
// (23); move by speed (20, 21, 25); stop with the shadow at the position (16); stop easing the
// work area's angle at offset 14 toward 0 (116).
void m_player_move_root(PlayerActor* player);

// The stick as the player reads it: the title demo's record during playback, else the play
// state's processed stick.
const PlayStick& m_player_stick(PlayState* play);
float m_player_stick_x(PlayState* play);
float m_player_stick_y(PlayState* play);
float m_player_stick_strength(PlayState* play);
int16_t m_player_stick_angle(PlayState* play);
int16_t m_player_stick_angle_previous(PlayState* play);
int16_t m_player_stick_world_angle(PlayState* play);
int32_t m_player_stick_turn(PlayerActor* player, PlayState* play);
// The dash button test of the held-item procedures (B held).
bool m_player_dash_held(PlayState* play);
