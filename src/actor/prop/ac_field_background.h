// The field background: draws the ground of the nine blocks round the player, rolls the shore
// blocks' waves on a 300-unit cycle and publishes the wave level, and keeps the ambient sounds of
// the nearby block points playing.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kFieldBackgroundProfile = 4;
inline constexpr uint32_t kShoreBlock = 0x800;

struct FieldBackgroundBlock {
    float x, y, z; // the block's corner at its base height
    int32_t column, row;
    int32_t in_use;
};

struct FieldBackground {
    Actor actor;
    FieldBackgroundBlock blocks[9];
    int32_t scroll_a;
    int32_t scroll_b;
    uint8_t wave_colour[4];
    int32_t cycle_step;
    float cycle_counter; // 0 to below 300
};

extern const ActorProfile field_background_profile;

// The recomputation at construction and at the start of every move: position, blocks and waves.
void field_background_update(FieldBackground* background, PlayState* play);
// The two nearest points of a kind round a block by search list (0: nine blocks, 1: the block
// alone, 2: with its west and east neighbours), as point index and block; false when none.
struct FieldPointPick {
    int32_t point;
    int32_t column, row;
};
int32_t field_background_nearest_points(FieldPointPick out[2], int32_t kind, int32_t column, int32_t row, int32_t list,
                                        const Vec3f* from);
// The display list that culls a block by its box before calling segment 10.
extern const GfxCommand field_background_cull_wrapper[3];
