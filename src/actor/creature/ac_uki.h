// The fishing float at the end of the player's line: the player writes its inputs (rod tip, hand
// point, velocity, cast target, command, scale of the catch) every frame; the float runs the cast,
// floating, nibbles and bites, the fight and reel-in and the landing in whole 60 Hz steps, and
// tells the fish what it may do through its phase.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_collision_obj.h"
#include "static/gamemath/matrix.h"

struct FishingFloat;
struct PlayState;

inline constexpr int16_t kFloatProfile = 111;

using FloatProc = void (*)(FishingFloat* f, PlayState* play);

struct FishingFloat {
    Actor actor;
    Actor* hooked_fish;
    ColliderPipe collider;
    Matrix4f line_matrix;
    int16_t state;
    Vec3f flight_velocity, flight_accel;
    Vec3f rest_velocity, rest_accel;
    float wall_radius;
    uint16_t (*hooked_item_proc)(FishingFloat* f);
    Vec3f rod_tip;
    Vec3f player_velocity;
    int32_t command;
    int32_t sub_state;
    Vec3f cast_target;
    Vec3f hand_point;
    uint8_t nibble;
    uint8_t splash;
    int16_t timer;
    int16_t settle_timer;
    int16_t bob_mode;
    Vec3f rest_point;
    Vec3f fish_position;
    int16_t line_angle_x, line_angle_y, line_angle_z;
    int32_t fish_state;
    int32_t phase;
    int32_t hooked_kind;
    float hooked_scale;
    int32_t colour_r, colour_g, colour_b;
    float bite_rumble_timer;
    float drift_splash_timer;
    int16_t line_swing;
    float step_accumulator;
    int32_t steps_done;
    // The reel-in makes no splash after the float stopped on shallow ground.
    uint8_t quiet;
    // Frames left of the float's and of the rest point's flight.
    int16_t flight_left, rest_flight_left;
    // What else the player hands over: the grip point, the line's turn and the fade of the show.
    Vec3f grip_point;
    float line_turn;
    float fade;
};

extern const ActorProfile fishing_float_profile;
extern const uint16_t float_item_of_kind[45];

void fishing_float_ct(Actor* actor, PlayState* play);
void fishing_float_dt(Actor* actor, PlayState* play);
void fishing_float_move(Actor* actor, PlayState* play);
void fishing_float_draw(Actor* actor, PlayState* play);
uint16_t float_hooked_item(FishingFloat* f);
// Enters a state (its entry first).
void float_state_set(FishingFloat* f, PlayState* play, int32_t state, int32_t splash_variant = 0);

// The player's side: the command, the values of its rod (PlayerFloatValue kinds), what the float
// reports (its stage on the line), and the catch.
void float_player_set_command(Actor* actor, int32_t command);
int32_t float_player_stage(Actor* actor);
void float_player_set(Actor* actor, int32_t kind, const float* values);
int32_t float_player_fish_kind(Actor* actor);
uint16_t float_player_fish_item(Actor* actor);
Actor* float_player_fish_actor(Actor* actor);

// Game data: the float's two models (the second for rod 0x2203) and the line's (null draws nothing).
extern const GfxCommand* float_models[2];
extern const GfxCommand* float_line_model;
// Declares the float's two models and the line's as game data tables.
void fishing_float_data_tables(void);
