// The balloon present: a balloon with a present tied to it that drifts over the town with the
// wind from an edge of the town, steers toward trees it passes and gets caught in one. Shaking
// that tree drops the present onto the unit below and lets the balloon rise away; left alone, or
// once it drifts out of the town, it rises away with the present. At its end it tells the balloon
// spawner whether the player saw it go.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_balloon.h"

struct BalloonPresent;
using BalloonPresentProc = void (*)(BalloonPresent* balloon, PlayState* play);

inline constexpr int32_t kBalloonPresentJoints = 8;
inline constexpr uint16_t kBalloonPresentItem = 9500;
inline constexpr float kBalloonGrace = 2000.0f, kBalloonCaughtTime = 19554.0f, kBalloonLeaveTime = 1554.0f;

enum BalloonPresentState : int32_t { kBalloonStart = 0, kBalloonFlying = 1, kBalloonCaught = 2, kBalloonLeaving = 3 };

struct BalloonPresent {
    Actor actor;
    int32_t state;
    BalloonPresentProc state_main;
    void* bank_data;
    int32_t colour; // 0-4
    float timer;
    float move_delay;
    int32_t present_done;
    int32_t seen;
    int32_t start_index; // 0-7
    int16_t bob_phase;
    float wind;
    float altitude; // 110 to 300 above the ground
    uint8_t turned;
    SkeletonAnime skeleton;
    int16_t wobble_count;
    // The tree's catch point and unit centre while caught.
    Vec3f catch_point;
    Vec3f tree_unit;
    RotAngles joint_table[kBalloonPresentJoints];
    RotAngles morph_table[kBalloonPresentJoints];
    Q64Mtx matrices[2][kBalloonPresentJoints];
};

// Game data (null where not filled): the balloon skeleton with its animation and the present's two
// display lists.
struct BalloonPresentModels {
    const Skeleton* skeleton;
    const KeyAnimation* animation;
    const GfxCommand* present[2];
};
extern BalloonPresentModels balloon_present_models;

extern const ActorProfile balloon_present_profile;

// The start point by the heading's top four bits.
extern const uint8_t balloon_start_of_direction[16];
extern const Vec3f balloon_start_points[8];
// The spread along the town's edge (dx, dz) of each start point.
extern const float balloon_start_spread[8][2];
// Primitive and environment colours (red, green, blue, alpha) of the five balloons.
extern const uint8_t balloon_colours[5][2][4];

void balloon_present_set_state(BalloonPresent* balloon, PlayState* play, int32_t state);
bool balloon_is_tree_item(uint16_t item);
// The point of a tree unit where a balloon is caught (centre of the unit under the tree).
Vec3f balloon_catch_point(const Vec3f* unit_centre, uint16_t tree);
// Whether a position lies outside the town area the balloon drifts in.
bool balloon_outside_area(const Vec3f* position);

// Declares the balloon and present models as game data tables.
void balloon_present_data_tables(void);
