// The inside of the snow hut: the room model, the fire with two flickering flames and two glowing
// rings, its crackle and rising puffs, and the fire as an obstacle for the background collision.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_collision_bg.h"

inline constexpr int16_t kSnowHutProfile = 131;

struct SnowHutGlow {
    uint8_t colour[4];
    float size;
};
struct SnowHutFlame {
    const void* texture;
    uint32_t colour; // red, green, blue, alpha from the high byte down
};

struct SnowHut {
    Actor actor;
    SnowHutGlow glows[2];
    SnowHutFlame flames[2];
    int32_t slot;
    BgMovingObject collision;
    Vec3f position;
    Vec3f previous;
    int16_t angle;
    float counter; // 0 to below 1024
};

extern const ActorProfile snow_hut_profile;

// Game data, null where not filled: the room's two animated textures, the three flame pictures,
// the opaque room model, the translucent model with the fire and flames, and the glow ring.
struct SnowHutModels {
    const void* room_textures[2];
    const void* fire[3];
    const GfxCommand* room;
    const GfxCommand* fire_model;
    const GfxCommand* ring;
};
extern SnowHutModels snow_hut_models;

// The glows' key interpolation between two steps and values at a step.
float snow_hut_eased(int16_t start, float from, int16_t end, float to, int16_t step);
// The records of the glows and flames at a whole counter value.
void snow_hut_animate(SnowHut* hut, int32_t n);

// Declares the hut's textures and models as a game data table.
void snow_hut_data_tables(void);
