// The aquarium room's fish exhibit: one actor holding the 40 fish records, the water weeds, the
// lotus, the bubble emitters, the two blue lights along the glass and the tank plaques. Each fish
// belongs to a behaviour group whose init, move and draw sit in `museum_fish_process_table`; a
// group's move drives the behaviour procedure stored in the fish record.
#pragma once

#include <cstdint>

#include "game/keyframe.h"
#include "game/m_actor.h"

struct PlayState;
struct MuseumFish;
struct TexAnimEntry;

inline constexpr int kMuseumFish = 40;
inline constexpr int kMuseumWeeds = 14;
inline constexpr int kMuseumTanks = 5;
inline constexpr int kMuseumBubbleEmitters = 20;
inline constexpr int kMuseumFishGroups = 21;
inline constexpr int kMuseumPlaqueEntries = 10;
// Joint value and morph tables of one fish, weed or lotus skeleton (root plus joints).
inline constexpr int kMuseumSkeletonJoints = 16;

inline constexpr int16_t kMuseumFishProfile = 186;
inline constexpr uint32_t kMuseumFishConsoleBytes = 89104;

using MuseumFishProc = void (*)(MuseumFish* fish, PlayState* play);

// The fish's fixed parameters, copied from the fish table at start.
struct MuseumFishParams {
    float scale;
    float half_height;
    float radius;
    float depth;
    float cruise_speed;
    float burst_speed;
    float drag;
    float keep_turning;
    float weight;
    float pivot_offset;
    float tail_offset;
    int16_t timer_base;
    int16_t timer_range;
    int16_t turn_range;
    int16_t unused;
};

enum : uint16_t {
    kFishPresent = 0x0001,
    kFishWallLowX = 0x0002,
    kFishWallHighX = 0x0004,
    kFishWallBack = 0x0008,
    kFishWallFront = 0x0010,
    kFishWalls = 0x001E,
    kFishOverlap = 0x0020,
    kFishAvoidPositive = 0x0040,
    kFishAvoidNegative = 0x0080,
    kFishTouchedWeed = 0x0100,
    kFishGroupFlag = 0x0200,
};

struct MuseumFish {
    MuseumFishParams params;
    MuseumFishProc behaviour;
    SkeletonAnime skeleton;
    RotAngles joints[kMuseumSkeletonJoints];
    RotAngles morph[kMuseumSkeletonJoints];
    const Skeleton* model;
    const KeyAnimation* animation;
    void* group_a;
    void* group_b;
    MuseumFish* collider;
    MuseumFish* nearest;
    int32_t index;
    Vec3f position;
    Vec3f draw_offset;
    Vec3f pivot;
    uint8_t unused_a[12];
    Vec3f velocity;
    Vec3f drift;
    float speed;
    float accel;
    float target_speed;
    float depth_offset;
    float push_total;
    float room_low_x, room_high_x, room_back, room_front;
    int16_t pitch;
    int16_t yaw;
    int16_t aux_angle;
    int16_t pitch_target;
    int16_t yaw_target;
    int16_t group_angle[2];
    int16_t turn_limit;
    int16_t bend;
    int16_t turn_rate;
    uint16_t swim_kind;
    int16_t timer;
    int16_t timer_start;
    int16_t push_dir;
    int16_t wall_dir;
    uint16_t flags;
    int16_t tank;
    int16_t wiggle;
    int16_t yaw_goal;
    int16_t wiggle_phase;
    int16_t bob_phase;
    int16_t swim_phase;
    int16_t fin_phase;
    int16_t counter;
    int16_t group_word[4];
    float ripple_timer;
};

struct MuseumWeed {
    SkeletonAnime skeleton;
    RotAngles joints[kMuseumSkeletonJoints];
    RotAngles morph[kMuseumSkeletonJoints];
    int16_t sway_a;
    int16_t sway_speed;
    int16_t sway_target;
    int16_t sway_work;
    int16_t sway_b;
    Vec3f bend;
    const Skeleton* model;
};

// A lotus leaf's bob: amplitude and phase.
struct MuseumLotusLeaf {
    float amplitude;
    int16_t phase;
};
inline constexpr int kMuseumLotusLeaves = 3;

struct MuseumPlaqueEntry {
    int16_t fish;
    int16_t donor;
};

struct MuseumFishExhibit {
    Actor actor;
    MuseumFish fish[kMuseumFish];
    MuseumWeed weeds[kMuseumWeeds];
    SkeletonAnime lotus;
    RotAngles lotus_joints[kMuseumSkeletonJoints];
    RotAngles lotus_morph[kMuseumSkeletonJoints];
    MuseumLotusLeaf lotus_leaves[kMuseumLotusLeaves];
    Vec3f light_pos[2];
    int32_t plaque_count;
    int32_t plaque_next;
    MuseumPlaqueEntry plaque_list[kMuseumPlaqueEntries];
    int16_t bubble_timer[kMuseumBubbleEmitters];
    int16_t bubble_burst[kMuseumBubbleEmitters];
    int16_t unused[10];
    int16_t flow_phase[kMuseumTanks];
    int16_t player_tank;
    int16_t zone_timer;
    int16_t light_slot[2];
    int16_t light_brightness[2];
    int16_t light_phase;
    float step_accumulator;
};

inline constexpr uint64_t kMuseumFishInstanceBytes = sizeof(MuseumFishExhibit) > kMuseumFishConsoleBytes
                                                         ? sizeof(MuseumFishExhibit)
                                                         : kMuseumFishConsoleBytes;

// The tables.
struct MuseumFishRow {
    int8_t tank;
    int8_t group;
    MuseumFishParams params;
};
extern const MuseumFishRow museum_fish_table[kMuseumFish];

struct MuseumTank {
    Vec3f centre;
    Vec3f plaque;
    int8_t fish[kMuseumPlaqueEntries]; // plaque order, -1 after the last
};
extern const MuseumTank museum_tanks[kMuseumTanks];

struct MuseumWeedRow {
    float x, z;
    int8_t tank;
    int8_t model; // 0-2: obj_museum5_kusa1-3
    int16_t start_frame;
    float touch_height;
};
extern const MuseumWeedRow museum_weeds[kMuseumWeeds];

struct MuseumBubbleRow {
    Vec3f position;
    int16_t tank;
};
extern const MuseumBubbleRow museum_bubbles[kMuseumBubbleEmitters];

// A behaviour group's three procedures.
struct MuseumFishGroup {
    MuseumFishProc init, move, draw;
};
// The procedures by group.
extern const MuseumFishGroup museum_fish_groups[kMuseumFishGroups];
// init, move and draw by fish number, three arrays of 40, filled from the group of each fish.
struct MuseumFishProcessTable {
    MuseumFishProc init[kMuseumFish];
    MuseumFishProc move[kMuseumFish];
    MuseumFishProc draw[kMuseumFish];
};
extern MuseumFishProcessTable museum_fish_process_table;

// Game data: each fish's skeleton and swim animation, the weeds' and the lotus's, the tank
// models and their water scrolls; null where not filled.
struct MuseumFishModels {
    const Skeleton* fish_skeleton[kMuseumFish];
    const KeyAnimation* fish_animation[kMuseumFish];
    const Skeleton* weed_skeleton[3];
    const KeyAnimation* weed_animation[3];
    const Skeleton* lotus_skeleton;
    const KeyAnimation* lotus_animation;
    const GfxCommand* setup_list;
    const GfxCommand* small_tank_body;
    const GfxCommand* small_tank_water;
    const GfxCommand* large_tank_body;
    const GfxCommand* large_tank_water;
    const TexAnimEntry* small_tank_scroll;
    const TexAnimEntry* large_tank_scroll;
    // The frog's croak, and the jellyfish's bell and tentacles.
    const KeyAnimation* frog_croak;
    const GfxCommand* jellyfish_bell;
    const GfxCommand* jellyfish_tentacles;
};
extern MuseumFishModels museum_fish_models;

extern const ActorProfile museum_fish_profile;
// The live exhibit, from construction to destruction.
extern MuseumFishExhibit* museum_fish_exhibit;

// Profile procedures.
void museum_fish_ct(Actor* actor, PlayState* play);
void museum_fish_dt(Actor* actor, PlayState* play);
void museum_fish_move(Actor* actor, PlayState* play);
void museum_fish_draw(Actor* actor, PlayState* play);

// Exhibit parts.
void museum_fish_start_fish(MuseumFishExhibit* exhibit, MuseumFish* fish, PlayState* play, int32_t index,
                            int32_t scatter);
void museum_fish_move_steps(MuseumFishExhibit* exhibit, PlayState* play, int32_t steps);
void museum_fish_step(MuseumFishExhibit* exhibit, PlayState* play);
// The zone of a point: 0-4, or -1 between the tanks.
int32_t museum_fish_zone_of(float x, float z);
void museum_fish_player_zone_update(MuseumFishExhibit* exhibit, PlayState* play);
void museum_fish_bubbles(MuseumFishExhibit* exhibit, PlayState* play);
void museum_fish_light_place(MuseumFishExhibit* exhibit, PlayState* play, int32_t k);
void museum_fish_lights_move(MuseumFishExhibit* exhibit, PlayState* play);
void museum_fish_plaque_talk(MuseumFishExhibit* exhibit, PlayState* play);
bool museum_fish_plaque_in_reach(PlayState* play, int32_t tank);
void museum_fish_plaque_list(MuseumFishExhibit* exhibit, int32_t tank);
int32_t museum_fish_plaque_message(MuseumFishExhibit* exhibit);
void museum_fish_plaque_talk_start(Actor* actor, PlayState* play);

// Drawing shared with the groups.
bool museum_fish_on_screen(PlayState* play, const Vec3f* point, float x_margin, float top, float bottom);
void museum_fish_draw_fish(MuseumFish* fish, PlayState* play);
// The common fish matrix (current matrix of the stack).
void museum_fish_fish_matrix(const MuseumFish* fish);
// Its roll: -bend / 2, held at 3,640 either way.
int16_t museum_fish_roll(int16_t bend);
// The common matrix with a lift over the position and a roll of the group's own.
void museum_fish_body_matrix(const MuseumFish* fish, float lift, int16_t roll);
// The fish drawn on that matrix with a joint callback.
void museum_fish_draw_body(MuseumFish* fish, PlayState* play, float lift, int16_t roll, KeyframeJointCallback joint);
int32_t museum_fish_bend_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list,
                               uint8_t* flags, void* arg, RotAngles* rotation, Vec3f* translation);
int32_t museum_fish_weed_joint(PlayState* play, SkeletonAnime* anime, int32_t joint, const GfxCommand** list,
                               uint8_t* flags, void* arg, RotAngles* rotation, Vec3f* translation);
// The per-frame joint matrices of a skeleton, from the opaque list's tail (null when no room).
Q64Mtx* museum_joint_matrices(PlayState* play, const SkeletonAnime* anime);

// Declares the aquarium's models as a game data table.
void museum_fish_data_tables(void);
