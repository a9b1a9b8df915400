// The shop's lottery drum (profile 149): on the last day of a month the host turns it and a ball
// of the host's colour drops onto the tray below, bounces off its walls and rolls there until the
// host clears it.
#pragma once

#include <cstdint>

#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/service_tables.h"

inline constexpr int16_t kLotteryDrumActorProfile = 149;
inline constexpr int32_t kDrumJoints = 8;

struct LotteryBall {
    Vec3f position;
    Vec3f last_position;
    int32_t colour;
    int16_t state; // 0 none, 1 launched, 2 rolling, 3 resting
    float vertical_speed;
    float gravity;
    float max_fall;
    float horizontal_speed;
    int16_t direction;
    Vec3f tray_centre;
    int16_t was_on_tray;
    int16_t on_tray;
    int16_t wall_hit;
    int16_t wall_direction;
};

struct LotteryDrumActor {
    Actor actor;
    int32_t active;
    int16_t action; // 0 idle, 1 turning
    int32_t colour;
    int32_t step_count;
    float step_acc;
    SkeletonAnime anime;
    RotAngles joints[kDrumJoints + 1];
    RotAngles morph[kDrumJoints + 1];
    Q64Mtx matrices[2][kDrumJoints];
    lottery_service_table service;
    int32_t pending;
    int16_t pending_action;
    LotteryBall ball;
};

// The drum's skeleton and turning animation, the ball model and its four colours' textures are
// game data (none by default).
struct LotteryDrumModels {
    const Skeleton* drum;
    const KeyAnimation* turning;
    const GfxCommand* ball;
    const void* ball_texture[4];
};
void lottery_drum_set_models(const LotteryDrumModels* models);

extern const ActorProfile lottery_drum_profile;

void lottery_drum_ct(Actor* actor, PlayState* play);
void lottery_drum_dt(Actor* actor, PlayState* play);
void lottery_drum_move(Actor* actor, PlayState* play);
void lottery_drum_draw(Actor* actor, PlayState* play);
void lottery_ball_launch(LotteryBall* ball, const Vec3f* from, int32_t colour, const Vec3f* tray_centre);
void lottery_ball_step(LotteryBall* ball);

// Declares the drum's and the ball's models as a game data table; the hook installs them.
void lottery_drum_data_tables(void);
