// The snowballs of the snowman event: pushed by the player they grow on snowy ground and shrink
// elsewhere, break against walls, from heights and in water, and two of them pushed together stack
// into a snowman that is rated, talks, may earn a prize letter and is kept as a snowman record
// once the player leaves its block.
#pragma once

#include <cstdint>

#include "console/mtx/mtx.h"
#include "game/m_actor.h"
#include "game/m_collision_obj.h"

inline constexpr int16_t kSnowballProfile = 27;
inline constexpr uint16_t kSnowballName0 = 0x800D;
inline constexpr uint16_t kSnowballName1 = 0x800E;
inline constexpr int32_t kSnowmanEventType = 62;

struct Snowball;
using SnowballProcess = void (*)(Snowball* snowball, PlayState* play);

enum : uint16_t {
    kSnowballHead = 0x01,
    kSnowballBroken = 0x02,
    kSnowballRemoved = 0x04,
    kSnowballInHole = 0x08,
    kSnowballJoined = 0x20,
    kSnowballTalkDone = 0x40,
    kSnowballPartnerGone = 0x80,
};

struct Snowball {
    Actor actor;
    ColliderPipe collider;
    SnowballProcess process;
    Vec3f slide;
    Vec3f push_back;
    float sink_offset;
    float target_speed;
    float speed_step;
    float spin_speed;
    float size;
    float body_size;
    float growth;
    int32_t rating;
    int32_t verdict_message;
    int32_t which;
    RotAngles spin;
    uint16_t state_bits;
    int16_t tilt_x, tilt_z;
    int16_t steps;
    float step_acc;
    int16_t trail_side;
    int16_t ripple_count;
    int32_t ripple_frames;
    float ripple_steps;
    Actor* touched;
    float take_off_y;
    Vec3f spot;
    // The other half of a snowman (head <-> body); cleared when either goes.
    Snowball* partner;
    float trail_timer;
};

extern const ActorProfile snowball_profile;

// Game data: the head (`act_darumaA`) and ball (`act_darumaB`) display lists (null draws nothing).
extern const GfxCommand* snowball_model_head;
extern const GfxCommand* snowball_model_ball;

void snowball_process_free(Snowball* s, PlayState* play);
void snowball_process_stopped(Snowball* s, PlayState* play);
void snowball_process_pushed(Snowball* s, PlayState* play);
void snowball_process_steered(Snowball* s, PlayState* play);
void snowball_process_falling(Snowball* s, PlayState* play);
void snowball_process_sinking(Snowball* s, PlayState* play);
void snowball_process_body_slide(Snowball* s, PlayState* play);
void snowball_process_lift(Snowball* s, PlayState* play);
void snowball_process_finished(Snowball* s, PlayState* play);

// Growth by the ground rolled over: kinds 0-3 add the speed, others take 0.75 of it; 0 to 6400.
void snowball_grow(Snowball* s);
// The judgement of a head on a body by their scales: 0 (best) to 3.
int32_t snowman_rating(float head_scale, float body_scale);
// Whether `other` joins this pushed snowball into a snowman (the faster one becomes the head).
bool snowball_try_join(Snowball* s, Actor* other, PlayState* play);
// The prize letter of a best-rated snowman, at the post office for the current town player.
void snowman_send_prize(void);
// The size (0-1) of a snowball, for the rolling objects' proximity test.
float snowball_size_of(const Actor* actor);
// The shovel's search: a snowball within reach of a point (35 in height).
Actor* snowball_near(PlayState* play, const Vec3f* point);
// The player's tool marks: the ball's request bits, a snowball's broken bit.
void snowball_hit_mark(Actor* actor, int32_t bits);
// Installs the size reader of the rolling objects' proximity test.
void snowball_install(void);

// Declares the head and ball display lists as game data tables.
void snowball_data_tables(void);
