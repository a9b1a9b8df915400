// What every structure kind shares: the structure record after the actor head, the action table
// rows, the unit-height records and footprints, the game data of a kind's models, and the frame's
// procedures (construction steps, the first and the regular move, the action switch, the light
// level, the draw with its joint callbacks, the return exit and the door mechanics).
#pragma once

#include <cstdint>

#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_scene.h"
#include "game/service_tables.h"

struct structure_shadow_record;

struct PlayState;
struct StructureActor;

using StructureActionProc = void (*)(StructureActor* structure, PlayState* play);

inline constexpr int kStructureJoints = 15;
inline constexpr int16_t kStructureLightFull = 0x3FFF;
inline constexpr int16_t kStructureLightStep = 320;
inline constexpr float kStructureLightStepF = 0.019532442f;

// The light level: an s16 0-0x3FFF in the word, or an f32 0.0-1.0.
union StructureLight {
    int32_t word;
    int16_t level;
    float value;
};

struct StructureActor {
    Actor actor;
    int32_t anime_result;
    SkeletonAnime anime;
    int32_t current_frame;
    RotAngles joints[kStructureJoints];
    RotAngles morph[kStructureJoints];
    StructureActionProc action_proc;
    int32_t work[3];
    // 0 idle, 3 the player has gone in, 4 and 5 the player comes out (set by the structure control).
    int32_t door_state;
    int32_t action;
    StructureLight light;
    int32_t extra[4];
    int32_t season;
};
// Every class-5 actor lives in a 1,024-byte slot of the structure table; the buildings take 848.
inline constexpr uint32_t kBuildingInstanceBytes = 848;
static_assert(sizeof(StructureActor) <= kBuildingInstanceBytes);
static_assert(kBuildingInstanceBytes <= kStructureSlotBytes);

// One action: the animation's start, end and starting frame, its speed and the procedure run by
// every move while it is the current action.
struct StructureAction {
    float start, end, current, speed;
    StructureActionProc proc;
};

// One footprint unit's heights: ground attribute (100 keeps the unit's), five corner heights
// above the unit's base height, and the flag whose bit 0 goes into the unit word.
using StructureUnitHeights = uint8_t[7];
struct StructureOffset {
    float x, z;
};
struct StructureFootprint {
    const StructureOffset* units;
    int32_t count;
};
// The 4 x 4 footprint of the buildings (rows z + 80 to z - 40, columns x - 80 to x + 40), the
// corner units left out.
inline constexpr StructureOffset kStructure4x4Units[] = {
    {-40.0f, 80.0f}, {0.0f, 80.0f},  {-80.0f, 40.0f}, {-40.0f, 40.0f}, {0.0f, 40.0f},    {40.0f, 40.0f},
    {-80.0f, 0.0f},  {-40.0f, 0.0f}, {0.0f, 0.0f},    {40.0f, 0.0f},   {-40.0f, -40.0f}, {0.0f, -40.0f},
};
inline constexpr StructureFootprint structure_footprint_4x4{kStructure4x4Units, 12};
// The 3 x 3 footprint around the home unit (rows z + 40 to z - 40, columns x - 40 to x + 40).
inline constexpr StructureOffset kStructure3x3Units[] = {
    {-40.0f, 40.0f}, {0.0f, 40.0f},    {40.0f, 40.0f}, {-40.0f, 0.0f},  {0.0f, 0.0f},
    {40.0f, 0.0f},   {-40.0f, -40.0f}, {0.0f, -40.0f}, {40.0f, -40.0f},
};
inline constexpr StructureFootprint structure_footprint_3x3{kStructure3x3Units, 9};

// A kind's models (game data, filled by the asset set; null where not filled). Index 0 is the
// normal season's, 1 the winter's; a kind with two animation groups keeps them in order.
struct StructureModels {
    const Skeleton* skeleton[2];
    const KeyAnimation* animation[2][2];
    const GfxCommand* light_list[2];
    const GfxCommand* model_list[2];
    const structure_shadow_record* shadow;
    // The unit-height sets, one record per footprint unit.
    const StructureUnitHeights* heights[2];
};
// By profile id; null until the kind's data is loaded.
extern const StructureModels* structure_models[kProfileSlots];
const StructureModels* structure_models_of(const StructureActor* structure);
// Declares the models' record types and the table by profile id as game data.
void structure_data_tables(void);

// The shared empty procedure of profiles whose destroy or draw does nothing.
void structure_proc_empty(Actor* actor, PlayState* play);

// Construction steps: the season and its skeleton; the footprint's unit heights (the caller's
// source position goes with each unit); the drawn position shifted from the home position.
void structure_ct_skeleton(StructureActor* structure);
void structure_set_unit_heights(const StructureActor* structure, const StructureFootprint& footprint, int32_t set,
                                const char* file, int32_t line);
void structure_shift(StructureActor* structure, float dx, float dz);
void structure_set_culling(StructureActor* structure, float width, float near, float extra);
// The first animation pose after the first action: played once, current frame 1.
void structure_ct_finish(StructureActor* structure);

// Starts action `index` of the table with the season's animation of `group` and stores its
// procedure and index.
void structure_set_action(StructureActor* structure, const StructureAction* table, int32_t index, int32_t group = 0);

// The first move writes the door marker into the home unit, runs the regular move and makes the
// regular move the actor's move.
void structure_first_move(StructureActor* structure, PlayState* play, uint16_t marker, ActorProc regular_move);
// The regular move's shared part: the animation step and the action procedure.
void structure_animate(StructureActor* structure, PlayState* play);
// Moves the light level toward full or 0.
void structure_light_step_s16(StructureActor* structure, bool on);
void structure_light_step_f32(StructureActor* structure, bool on);

// Night for the structures: seconds of the day below 18,000 or above 64,799.
bool structure_is_night(void);

// The player actor and its place as the buildings see it; a point on the flat ground.
Actor* structure_player(PlayState* play);
float structure_distance_sq_xz(const Vec3f& a, float x, float z);
Vec3f structure_ground_point(float x, float z);

// Draw helpers: the joint matrices from the opaque list's tail (null when the list has no room),
// a fixed matrix for a light (null when none is left), segment 8 set to the kind's palette.
Q64Mtx* structure_joint_matrices(PlayState* play, const SkeletonAnime* anime);
Q64Mtx* structure_light_matrix(PlayState* play);
void structure_set_palette(PlayState* play, int16_t palette);
// A colour word (red in the top byte); the s16 light level as a fraction.
constexpr uint32_t structure_rgba(int32_t r, int32_t g, int32_t b, int32_t a) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 |
           static_cast<uint32_t>(a);
}
float structure_light_fraction(const StructureActor* structure);
// The night light of a light joint, from its after-joint callback: a fixed matrix of the joint
// (nothing when none is left), the list set up, the primitive colour with the level byte 120 x
// level, the matrix and the season's light list.
void structure_draw_light(StructureActor* structure, PlayState* play, GraphList list, uint32_t colour, float level);
// The structure's shadow through the field item layers' service.
void structure_draw_shadow(StructureActor* structure, PlayState* play, int32_t flag);

// The event structures' test at the start of every regular move: it holds while the player runs
// a demo of type 1, 5 or 16 or stands in the structure's block; otherwise the structure asks for
// its deletion and the caller does nothing more this frame.
bool structure_keep_alive(StructureActor* structure, PlayState* play);
// The unit in front of an event structure's entrance (z + 80): reserved (1) with 0xFFFF, what lay
// there going to the lost and found unless it was a snowman's (the picked-up form of items 42-66
// and 92, their unit flag cleared), or freed (0) with 0.
void tent_entrance_unit(StructureActor* structure, int32_t reserve);
// The same rules at any unit's position.
void tent_entrance_unit_at(const Vec3f& front, int32_t reserve);

// The exit a building fills before the player goes in: the current scene, facing, exit kind 0,
// the start argument, the door spot outside (stored as integers), the structure's item code and
// wipe kind 1. Nothing while the scene-change lock is set.
void structure_fill_return_exit(const StructureActor* structure, PlayState* play, uint8_t facing, int16_t argument,
                                const Vec3f& spot);

// The unit in front of the door (x, z + 80) is taken: unless it holds a snowman, what lay there
// goes to the police's lost and found and the unit is marked 0xFFFF; released (0) at destroy.
void structure_take_front_unit(const StructureActor* structure);
void structure_release_front_unit(const StructureActor* structure);
