// The waterfalls (profile 83, item 0x580D straight; profile 84, items 0x580E diagonal and 0x580F
// the diagonal mirrored in x): a translucent fall whose textures scroll, a continuous sound, and
// a shine turned toward the camera that shows while the after-rain level is above 0.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/texanim.h"

struct PlayState;

inline constexpr int16_t kWaterfallProfile = 83;
inline constexpr int16_t kWaterfallDiagonalProfile = 84;
inline constexpr uint16_t kWaterfallItem = 0x580D;
inline constexpr uint16_t kWaterfallDiagonalItem = 0x580E;
inline constexpr uint16_t kWaterfallMirroredItem = 0x580F;
inline constexpr uint16_t kWaterfallSound = 12;
inline constexpr uint32_t kWaterfallInstanceBytes = 848;

// A kind's models (game data, null until the asset set fills them): [0] the straight fall, [1]
// the diagonal one.
struct WaterfallModels {
    const GfxCommand* fall;
    const GfxCommand* shine;
};
extern WaterfallModels waterfall_models[2];
// Declares the models' record type and table as game data.
void waterfall_data_tables(void);

// Segments 8 to 11: two texture layers scrolled together, the same for both kinds.
extern const TexAnimEntry waterfall_texanim[4];
// x negated: the mirrored diagonal fall.
extern const Matrix4f waterfall_mirror_matrix;

extern const ActorProfile waterfall_profile;
extern const ActorProfile waterfall_diagonal_profile;

// The shine's alpha at an after-rain level: the integer part of level x 256, at most 255.
uint8_t waterfall_shine_alpha(float level);
// The rotation that turns the model's +z axis onto the camera's z axis d: the axis (0, 0, 1) x d
// normalised and the angle acos(d.z) in 16-bit units; false when the axis is shorter than 1e-7.
bool waterfall_shine_rotation(const Vec3f& d, Vec3f* axis, int16_t* angle);

void waterfall_move(Actor* actor, PlayState* play);
void waterfall_draw(Actor* actor, PlayState* play);
