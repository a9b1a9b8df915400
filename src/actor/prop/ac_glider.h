// The toy glider: lies on the ground, is picked up, aimed with a held button and thrown with a
// flick of the stick; it then glides, drops after a wall, falls steeply or loops, banks and lands
// with a puff of dust.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kGliderProfile = 5;

enum GliderState : int16_t {
    kGliderGlide = 0,
    kGliderDrop = 1,
    kGliderFall = 2,
    kGliderLoop = 3,
    kGliderAiming = 4,
    kGliderGround = 5,
    kGliderHeld = 6,
};

struct Glider {
    Actor actor;
    int16_t state;
    int16_t loop_state;
    float glide_speed;
    float vertical_rate;
    float target_heading; // degrees
    float previous_heading;
    float heading;
    float pitch;
    float roll;
    int32_t last_stick_y;
    int32_t last_stick_x;
    int16_t dust_counter;
    float dust_accumulator;
};

extern const ActorProfile glider_profile;

// Game data: the glider's display list (null draws nothing).
extern const GfxCommand* glider_model;

// value += (1 - (1 - k)^f) x (target - value).
void glider_ease(float* value, float target, float k, float f);
// The throw from the aiming state with a stick flick of strength |last stick y|.
void glider_throw(Glider* glider, PlayState* play, int32_t strength);
// The offsets of a weak (strength up to 50) and a strong throw.
extern const int16_t glider_weak_offsets[8];
extern const int16_t glider_strong_offsets[8];

// Declares the glider's display list as a game data table.
void glider_data_tables(void);
