// The tree effect actor: when the player shakes a field tree or hits it with the axe, it draws the
// tree for a moment as an animated skeleton in one of three slots, throws leaves (and snow in
// winter), lets a chopped tree sway and fall with a thud and lights the decorations of decorated
// trees in the festive terms. Young trees only throw leaves and play their shake effect.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/keyframe.h"
#include "game/m_actor.h"

inline constexpr int16_t kTreeEffectProfile = 119;
inline constexpr int32_t kTreeEffectSlots = 3;
inline constexpr int32_t kTreeJoints = 16;

enum TreeSlotFlag : uint8_t {
    kTreeActive = 0x01,
    kTreeFallen = 0x02,
    kTreeDecorated = 0x04,
    kTreePalm = 0x08,
    kTreeCedar = 0x10,
    kTreeFourth = 0x20,
};

struct TreeEffectSlot {
    SkeletonAnime anime;
    RotAngles joint_table[kTreeJoints];
    RotAngles morph_table[kTreeJoints];
    Q64Mtx matrices[2][kTreeJoints];
    Vec3f draw_pos;
    Vec3f leaf_point;
    int16_t step;
    int16_t end_step;
    int16_t action; // 0 shake, 1 and 2 axe hits from either side, 3 short shake, 4 long shake
    int16_t size;
    int16_t wobble_angle;
    int16_t wobble_amplitude;
    float step_accumulator;
    uint8_t flags;
    int32_t unit_x, unit_z;
};

struct TreeEffectActor {
    Actor actor;
    uint8_t* textures[4]; // the field's A, B, B, C
    TreeEffectSlot slots[kTreeEffectSlots];
};

extern const ActorProfile tree_effect_profile;

// Game data, null where not filled: per family and season the 15 skeletons and animations by size
// x 5 + action. Broadleaf (and the fourth family): summer, winter, blossom; palm and cedar: summer,
// winter.
struct TreeModelTable {
    const Skeleton* skeletons[15];
    const KeyAnimation* animations[15];
};
struct TreeEffectModels {
    TreeModelTable broadleaf[3];
    TreeModelTable palm[2];
    TreeModelTable cedar[2];
};
extern TreeEffectModels tree_effect_models;

// The request the actor publishes while it lives (service_table_pointers().tree_effect_request).
void tree_effect_request(PlayState* play, uint16_t action, int16_t code, const Vec3f* position);
// The player's calls: whether the actor lives, and the request through it.
int32_t tree_effect_registered(void);
void tree_effect_player_request(PlayState* play, int32_t action, int32_t code, const Vec3f* position);
// Whether a fallen top may not thud on an item of this code.
bool tree_effect_blocks_fall(uint16_t code);
// Steps of a slot by action.
int16_t tree_effect_end_step(int32_t action);

// Declares the trees' skeletons and animations as a game data table.
void tree_effect_data_tables(void);
