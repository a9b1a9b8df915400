// The released balloon: the player's own actor, idle and unseen until the player lets a balloon
// go; it then floats up from the hand, swaying on its skeleton, and goes idle again 200 above the
// player.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/keyframe.h"
#include "game/m_actor.h"

inline constexpr int16_t kReleasedBalloonProfile = 230;
inline constexpr int32_t kBalloonJoints = 8;

enum BalloonAction : int32_t { kBalloonIdle = 0, kBalloonFloating = 1, kBalloonNoRequest = -1 };

struct ReleasedBalloon {
    Actor actor; // max_fall holds the rising-speed limit
    SkeletonAnime anime;
    RotAngles joint_table[kBalloonJoints];
    RotAngles morph_table[kBalloonJoints];
    Q64Mtx matrices[2][kBalloonJoints];
    int32_t action;
    int32_t requested;
    int32_t kind;
    RotAngles start_angles;
    int16_t tilt;
    float start_value;
    float speed_limit;
    Vec3f start_position;
};

extern const ActorProfile released_balloon_profile;

// The player's entries of the balloon skeletons (kinds 0-7) and of the two sway animations.
inline constexpr int32_t kBalloonModelFirst = 23;
inline constexpr int32_t kBalloonSwayA = 31, kBalloonSwayB = 32;
int32_t balloon_model_of_kind(int32_t kind);

// Requests the flight; the next move starts it from the stored values.
void balloon_start_action(Actor* actor, PlayState* play, int32_t kind, const RotAngles* angles, int16_t tilt,
                          const Vec3f* position, float start_value, float speed_limit);
// The player's calls: a balloon given up from the hand, a balloon released in the show action, and
// whether that show is over (the balloon idle again).
void balloon_let_go(Actor* balloon, int32_t kind, const RotAngles* angles, int16_t tilt, const Vec3f* hand,
                    float start_value, float speed_limit);
void balloon_show(Actor* balloon, int32_t kind, const Vec3f* point, const RotAngles* angles);
int32_t balloon_shown_done(Actor* balloon);
