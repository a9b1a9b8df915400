// The insect room's exhibit: one actor holding a fixed record for each of the 40 insect kinds plus
// 6 flying fireflies and 15 ants. The records are stepped at a fixed 60 Hz and drawn between their
// last two steps; plaques in front of the six display cases name the donors, and a sound keeper
// renews the continuous insect sounds on frames without a step. Each kind's init, move and draw
// sit in `insect_exhibit_procs`; a kind's move drives the state procedure stored in its record.
#pragma once

#include <cstdint>

#include "actor/museum/museum_fish.h"
#include "game/keyframe.h"
#include "game/m_actor.h"

struct PlayState;
struct ExhibitInsect;
struct TexAnimEntry;

inline constexpr int16_t kInsectExhibitProfile = 187;
inline constexpr uint32_t kInsectExhibitConsoleBytes = 22920;
inline constexpr int kExhibitKinds = 40;
inline constexpr int kInsectFireflies = 6;
inline constexpr int kInsectAnts = 15;
inline constexpr int kExhibitRecords = kExhibitKinds + kInsectFireflies + kInsectAnts;
inline constexpr int kInsectFirstFirefly = kExhibitKinds;
inline constexpr int kInsectFirstAnt = kExhibitKinds + kInsectFireflies;
inline constexpr int kInsectCases = 6;
inline constexpr int kInsectPlaqueEntries = 7;
inline constexpr int kInsectStagPlaces = 4;
inline constexpr int kInsectStagJoints = 16;
inline constexpr float kInsectDegree = 182.04445f;

using ExhibitInsectProc = void (*)(ExhibitInsect* insect, PlayState* play);

enum : uint16_t {
    kInsectInUse = 0x0001,
    kInsectLowX = 0x0002,
    kInsectHighX = 0x0004,
    kInsectLowZ = 0x0008,
    kInsectHighZ = 0x0010,
    kInsectBounds = 0x001E,
    kInsectFloor = 0x0020,
    kInsectStonePush = 0x0040,
    kInsectPillarPush = 0x0080,
    kInsectFading = 0x0100,
};

struct ExhibitInsect {
    int32_t kind;
    ExhibitInsectProc proc;
    SkeletonAnime* skeleton;
    float frame;
    float frame_speed;
    float scale;
    Vec3f pos;
    Vec3f pos2;
    Vec3f vel;
    float speed;
    Vec3f accel;
    int32_t active_from;
    int32_t active_until;
    float value_a;
    float value_b;
    float value_c;
    RotAngles rot;
    int16_t timer;
    int16_t work[10];
    uint16_t flags;
    int16_t awake;
    int32_t light_slot;
};

struct InsectExhibit {
    Actor actor;
    ExhibitInsect current[kExhibitRecords];
    ExhibitInsect previous[kExhibitRecords];
    SkeletonAnime stag_players[kInsectStagPlaces];
    RotAngles stag_joints[kInsectStagPlaces][kInsectStagJoints];
    RotAngles stag_morph[kInsectStagPlaces][kInsectStagJoints];
    int32_t plaque_count;
    int32_t plaque_next;
    MuseumPlaqueEntry plaque_list[kInsectPlaqueEntries];
    uint16_t flower_taken;
    uint16_t unused_a;
    uint16_t perch_taken;
    uint16_t unused_b[2];
    float step_accumulator;
};

inline constexpr uint64_t kInsectExhibitInstanceBytes = sizeof(InsectExhibit) > kInsectExhibitConsoleBytes
                                                            ? sizeof(InsectExhibit)
                                                            : kInsectExhibitConsoleBytes;

// A kind's three procedures: init once at construction, move once a step, draw once a frame with
// the interpolated record.
struct InsectKindProcs {
    ExhibitInsectProc init, move, draw;
};
// Writable so that a test may put a recorder in a row.
extern InsectKindProcs insect_exhibit_procs[kExhibitKinds];

// Game data: each kind's model frames (null-ended display lists), the room's water with its
// texture scrolls, the shadow, the firefly's stalk, the ant and the stag beetles' skeletons and
// animations by place; null where the catalogue does not fill them.
struct InsectExhibitModels {
    const GfxCommand* const* frames[kExhibitKinds];
    const GfxCommand* water;
    const TexAnimEntry* water_scroll;
    const GfxCommand* shadow;
    const GfxCommand* firefly_stalk;
    const GfxCommand* ant;
    const Skeleton* stag_skeleton[kInsectStagPlaces];
    const KeyAnimation* stag_animation[kInsectStagPlaces];
};
extern InsectExhibitModels insect_exhibit_models;

// Per-kind tables.
extern const uint8_t insect_exhibit_frame_counts[kExhibitKinds];
extern const float insect_exhibit_scales[kExhibitKinds];
extern const float insect_exhibit_shadow_sizes[kExhibitKinds];
extern const int32_t insect_exhibit_active_from[kExhibitKinds];
extern const int32_t insect_exhibit_active_until[kExhibitKinds];
extern const Vec3f insect_exhibit_spots[kInsectCases];
// Kinds by case in plaque order, -1 after the last.
extern const int8_t insect_exhibit_groups[kInsectCases][kInsectPlaqueEntries];

extern const ActorProfile insect_exhibit_profile;
// The live exhibit, from construction to destruction.
extern InsectExhibit* insect_exhibit;
// The interpolated copies of the fireflies and ants during the draw, null at other times.
extern ExhibitInsect* insect_exhibit_firefly_view;
extern ExhibitInsect* insect_exhibit_ant_view;

void insect_exhibit_ct(Actor* actor, PlayState* play);
void insect_exhibit_dt(Actor* actor, PlayState* play);
void insect_exhibit_move(Actor* actor, PlayState* play);
void insect_exhibit_draw(Actor* actor, PlayState* play);

// The seconds of the day the schedule reads.
int32_t insect_exhibit_time(void);
// The activity window of a donated kind (kind 6's by the time of construction, offsets of up to
// 120 s on both bounds) and its awake value.
void insect_exhibit_schedule_init(ExhibitInsect* insect);
bool insect_exhibit_in_window(const ExhibitInsect* insect);
// The fixed steps of a frame (factor 1 during them); without a step the sound keeper runs.
void insect_exhibit_move_steps(InsectExhibit* exhibit, PlayState* play, int32_t steps);
void insect_exhibit_step(InsectExhibit* exhibit, PlayState* play);
void insect_exhibit_sound_keeper(InsectExhibit* exhibit, PlayState* play);
// The record drawn at fraction a between its previous and current step.
ExhibitInsect insect_exhibit_lerp_record(const ExhibitInsect* previous, const ExhibitInsect* current, float a);

// Donor plaques.
void insect_exhibit_plaque_step(InsectExhibit* exhibit, PlayState* play);
bool insect_exhibit_at_spot(PlayState* play, int32_t spot);
void insect_exhibit_plaque_list(InsectExhibit* exhibit, int32_t spot);
int32_t insect_exhibit_plaque_message(InsectExhibit* exhibit);
void insect_exhibit_plaque_talk_start(Actor* actor, PlayState* play);

// The player's position and whether it exists; its horizontal distance to a point (a large value
// without a player).
bool insect_player_pos(PlayState* play, Vec3f* out);
float insect_player_distance_xz(PlayState* play, const Vec3f* at);

// Declares the insect room's models as a game data table.
void insect_exhibit_data_tables(void);
