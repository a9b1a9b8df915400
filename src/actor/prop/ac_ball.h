// The town ball: lies where it was last left, rolls down slopes, is kicked by any actor that runs
// into it, bounces off walls, floats and drifts in water, drops into dug holes and jumps when the
// player's tool swings strike it. Its position and kind outlive the scene, not the trip.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/m_actor.h"
#include "game/m_collision_obj.h"

inline constexpr int16_t kBallProfile = 9;

struct Ball;
using BallProcess = void (*)(Ball* ball, PlayState* play);

enum : uint16_t {
    kBallSplashed = 1u << 0,
    kBallInHole = 1u << 1,
    kBallLiftRequest = 1u << 2,
    kBallTapRequest = 1u << 3,
};

struct Ball {
    Actor actor;
    ColliderPipe collider;
    Vec3f push_back;
    Actor* last_hitter;
    BallProcess process;
    float sink_offset;
    float target_speed;
    float speed_step;
    float roll_speed;
    int32_t kind;
    int16_t ripple_count;
    RotAngles roll_angles;
    int16_t bounce_count;
    uint16_t state_bits;
    int16_t hitter_timer;
    float trail_timer;
    float ripple_steps;
    int32_t ripple_frames;
    float hitter_steps;
};

extern const ActorProfile ball_profile;

// Game data: the display lists of the three kinds b, d and s (null draws no model).
extern const GfxCommand* ball_models[3];

void ball_process_air(Ball* ball, PlayState* play);
void ball_process_ground(Ball* ball, PlayState* play);
void ball_process_water(Ball* ball, PlayState* play);
void ball_process_water_pinned(Ball* ball, PlayState* play);

// The wall reflection: a heading into the wall of facing w is reflected with 1.2 + 0.07 x impact
// (sound 0x8026 above an impact of 1); speed and heading follow the new velocity.
void ball_wall_reflect(Ball* ball, int16_t wall_angle);

// The player's tool strikes: bit 2 (lift) or 3 (tap) of a struck ball (profile 9); other profiles
// take no mark here.
void ball_hit_mark(Actor* actor, int32_t bits);

// The town change clears the stored position, so the next town's ball is placed afresh.
void ball_clear_stored_position(void);

// Declares the balls' display lists as game data tables.
void ball_data_tables(void);
