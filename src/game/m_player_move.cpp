// The player's movement procedures.
#include "game/m_demo.h"
#include "game/m_player_move.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_shadow.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_messages.h"

namespace {

// Equals ease_fraction(0.5), 1 - sqrt(0.5), so these turns ease as strongly as a fully tilted
// stick.
constexpr float kTurnFraction = 0.29289323f;

bool demo_playback() { return event_get_demo_play_no() > 0; }

// Every stick accessor below reads through here, so playback replaces the player's input as a
// whole and no procedure mixes the two sources.
const PlayStick& stick_of(PlayState* play) { return demo_playback() ? player_lib_demo_pad()->stick : play->stick; }

// The turn fraction of a stick strength (or a walking ratio).
float strength_fraction(float a) {
    // Between the two limits the line runs from 0.01 to 0.5 without a jump: a strength of 0.525
    // gives 0.475 * 0.5157895 + 0.01, about 0.255.
    if (a >= 1.0f) return 0.5f;
    if (a <= 0.05f) return 0.01f;
    return (a - 0.05f) * 0.5157895f + 0.01f;
}

// Two steps of this fraction cover q of the way, since each leaves sqrt(1 - q) of the rest. q must
// not exceed 1, or the root has no real value; strength_fraction gives at most 0.5.
float ease_fraction(float q) { return 1.0f - std::sqrt(1.0f - q); }

// The speed moves toward the target by at most `up` up and `down` down.
void approach(float* speed, float target, float up, float down) {
    // The step is cut at the target, so the speed cannot swing around it: 1.0 toward 1.2 with up
    // 0.609 ends at 1.2, not 1.609.
    if (*speed < target)
        *speed = *speed + up < target ? *speed + up : target;
    else if (*speed > target)
        *speed = *speed - down > target ? *speed - down : target;
}

float cos_of_difference(int16_t a, int16_t b) {
    // The 16-bit cast wraps the difference to the shorter way round: 0x7FFF and -0x7FFF are 2
    // apart. Widening before abs keeps -0x8000 from overflowing.
    int32_t d = std::abs(static_cast<int32_t>(static_cast<int16_t>(a - b)));
    if (d > 0x8000) d = 0x8000;
    const float k = angle_cos_f32(static_cast<int16_t>(d));
    // From a quarter turn on the result is 0, so a player facing away from the wanted direction
    // brakes while turning instead of running off the wrong way.
    return k > 0.0f ? k : 0.0f;
}

// Half a frame's travel ahead on flat ground: a slope there lowers the speed.
void slope_ahead(PlayerActor* p, float* speed, float* f) {
    // A factor other than 1 has already been divided out of the target speed, so the slope ahead
    // counts only while the ground underfoot gives 1.
    if (*f != 1.0f) return;
    const float d = 0.5f * math_frame_factor() * *speed;
    const int16_t facing = p->actor.shape_angle.y;
    const Vec3f ahead = {p->actor.world.pos.x + d * angle_sin_f32(facing), p->actor.world.pos.y,
                         p->actor.world.pos.z + d * angle_cos_f32(facing)};
    const float g = m_player_slope_factor(p, &ahead);
    if (g != 1.0f) {
        *speed /= g;
        *f = g;
    }
}

void stick_move(PlayerActor* p, PlayState* play, float* slope, bool run) {
    const float a = m_player_stick_strength(play);
    const int16_t b = m_player_stick_world_angle(play);
    int16_t facing = p->actor.shape_angle.y;
    math_ease_angle(&facing, b, ease_fraction(strength_fraction(a)), 2500, 50);
    p->actor.shape_angle.y = facing;
    // The heading must be stored before the slope is measured, because m_player_slope_factor reads
    // world.angle.y.
    p->actor.world.angle.y = facing;
    float f = m_player_slope_factor(p, &p->actor.world.pos);
    const float k = cos_of_difference(b, facing);
    // At full tilt, straight ahead on flat ground, the target is 7.5 dashing, 4.875 running and
    // 1.8 walking. A slope factor of 1.25 lowers the dash to 6.0.
    const float target = run ? k * (m_player_dash_button(play) ? a * 7.5f : a * 4.875f) / f : k * (a * 1.8f / f);
    const float scale = run ? math_frame_factor() : 1.0f;
    approach(&p->actor.speed, target, 0.609f * scale, 0.32625f * scale);
    if (run) slope_ahead(p, &p->actor.speed, &f);
    // Handed out after slope_ahead, which may have replaced the factor with that of the ground
    // ahead.
    if (slope != nullptr) *slope = f;
    m_actor_move_by_speed(&p->actor, nullptr);
}

} // namespace

bool m_player_move_decelerate(Actor* actor, float step) {
    // The speed is clamped to exactly 0, which makes the equality test below dependable. From 0.5
    // with a step of 0.32625 it drops to about 0.174, and the second call returns true.
    actor->speed = actor->speed - step > 0.0f ? actor->speed - step : 0.0f;
    m_actor_move_by_speed(actor, nullptr);
    return actor->speed == 0.0f;
}

void m_player_move_stop(Actor* actor, bool keep_fall) {
    actor->speed = 0.0f;
    // The velocity is rebuilt from the zero speed first; the fall is cleared after that, so the
    // rebuild cannot bring it back.
    m_actor_velocity_from_speed(actor);
    if (!keep_fall) actor->velocity.y = 0.0f;
    m_actor_position_step(actor, nullptr);
}

bool m_player_move_turn_to(Actor* actor, const Vec3f* target) {
    const float dx = target->x - actor->world.pos.x, dz = target->z - actor->world.pos.z;
    // On the target itself there is no direction to turn to, so the facing stays. Only shape_angle
    // turns here; world.angle is left alone, unlike in m_player_move_face_front.
    if (dx != 0.0f || dz != 0.0f)
        math_ease_angle(&actor->shape_angle.y, static_cast<int16_t>(angle_atan2_s16(dz, dx)), kTurnFraction, 2500, 50);
    // True means that the actor has come to rest, not that it already faces the target.
    return m_player_move_decelerate(actor, kPlayerDecelerate);
}

bool m_player_move_face_front(Actor* actor) {
    math_ease_angle(&actor->shape_angle.y, 0, kTurnFraction, 2500, 50);
    actor->world.angle.y = actor->shape_angle.y;
    return m_player_move_decelerate(actor, kPlayerDecelerate);
}

float m_player_slope_factor(PlayerActor* p, const Vec3f* position) {
    Vec3f n;
    m_collision_bg_ground_normal(&n, position);
    // Level ground leaves early, which also keeps an all-zero normal away from the division by
    // n.y.
    if (n.x == 0.0f && n.z == 0.0f) return 1.0f;
    const int16_t angle = p->actor.world.angle.y;
    const float s = angle_sin_f32(angle), c = angle_cos_f32(angle);
    // The rise of the ground per unit travelled along the heading, positive uphill. The factor is
    // the length of slope walked per unit of level distance: a rise of 0.75 gives sqrt(1 + 0.5625)
    // = 1.25. Downhill stays at 1.
    const float d = (c * n.z + s * n.x) / -n.y;
    if (d > 0.0f) {
        const float length = std::sqrt(1.0f + d * d);
        if (length != 0.0f) return length;
    }
    return 1.0f;
}

void m_player_move_stick_run(PlayerActor* p, PlayState* play, float* slope) { stick_move(p, play, slope, true); }
void m_player_move_stick_walk(PlayerActor* p, PlayState* play, float* slope) { stick_move(p, play, slope, false); }

bool m_player_move_to_point(PlayerActor* p, PlayState* play, float* slope) {
    (void)play;
    const Vec3f target = {static_cast<float>(static_cast<int16_t>(demo_board_get(0, 2))),
                          static_cast<float>(static_cast<int16_t>(demo_board_get(0, 3))),
                          static_cast<float>(static_cast<int16_t>(demo_board_get(0, 4)))};
    // The board holds the walking speed in hundredths: 150 means 1.5.
    const float g = static_cast<float>(static_cast<int16_t>(demo_board_get(0, 7))) * 0.01f;
    float f = m_player_slope_factor(p, &p->actor.world.pos);
    Actor& a = p->actor;
    const float dx = target.x - a.world.pos.x, dz = target.z - a.world.pos.z;
    float target_speed = 0.0f;
    if (dx != 0.0f || dz != 0.0f) {
        const auto direction = static_cast<int16_t>(angle_atan2_s16(dz, dx));
        math_ease_angle(&a.world.angle.y, direction, ease_fraction(strength_fraction(g / 3.525f)), 2500, 50);
        // With main animation 0 the body keeps its facing while the heading still turns toward the
        // point.
        if (p->anime_main_index != 0) a.shape_angle.y = a.world.angle.y;
        target_speed = cos_of_difference(direction, a.world.angle.y) * (g / f);
    }
    approach(&a.speed, target_speed, 0.609f * math_frame_factor(), 0.32625f * math_frame_factor());
    // Keeps the walk moving when the target speed is 0, as it is while the heading is a quarter
    // turn or more off.
    if (a.speed < 0.5f) a.speed = 0.5f;
    const float r = std::sqrt(dx * dx + dz * dz);
    // Close to the point the speed follows the remaining distance instead, even below the 0.5
    // minimum: with a target speed of 1.5 and 2.0 left it becomes 1.0, and under 0.5 it is the
    // whole rest.
    if (r < 2.0f * target_speed)
        a.speed = r < 0.5f ? r : r * 0.5f;
    else
        slope_ahead(p, &a.speed, &f);
    if (slope != nullptr) *slope = f;
    m_actor_move_by_speed(&a, nullptr);
    // Each axis snaps on its own. Copying the target's exact value is what lets the equality test
    // below report the arrival.
    if (std::fabs(a.world.pos.x - target.x) <= 0.5f) a.world.pos.x = target.x;
    if (std::fabs(a.world.pos.z - target.z) <= 0.5f) a.world.pos.z = target.z;
    return a.world.pos.x == target.x && a.world.pos.z == target.z;
}

// The glide's record in the automatic walks' work area: the timer at 8, the start point at 12 and
// the end point at 24.
void m_player_move_glide(PlayerActor* p) {
    float t;
    Vec3f start, end;
    // The work area is raw bytes, so the values are copied out. The timer is only read here;
    // advancing it is up to the caller.
    std::memcpy(&t, p->action_work + 8, sizeof t);
    std::memcpy(&start, p->action_work + 12, sizeof start);
    std::memcpy(&end, p->action_work + 24, sizeof end);
    const float k = math_ease_in_out(t, 0.0f, 36.0f, 1.2f, 34.8f);
    // The position is set from the two end points each time, so no error adds up: k = 0.25 between
    // x 100 and 140 gives 110.
    p->actor.world.pos = {start.x + (end.x - start.x) * k, start.y + (end.y - start.y) * k,
                          start.z + (end.z - start.z) * k};
    m_player_move_stop(&p->actor, false);
}

void m_player_move_root(PlayerActor* p) {
    Actor& a = p->actor;
    // Root motion comes before the action's own step, and a missing animation skips only the root
    // motion.
    if (p->anime_main.animation != nullptr)
        keyframe_root_move_update(&a.world.pos, &a.shape_angle.y, &a.scale, a.world.angle.y, &p->anime_main);
    switch (p->action) {
    case 23: m_player_move_stop(&a, true); break;
    case 20:
    case 21:
    case 25: m_actor_move_by_speed(&a, nullptr); break;
    case 16:
        m_player_move_stop(&a, false);
        // The shadow is placed after the stop, whose position step still runs and may change the
        // position.
        shadow_set_position(&a, &a.world.pos);
        break;
    case 116: {
        m_player_move_stop(&a, false);
        int16_t angle;
        std::memcpy(&angle, p->action_work + 14, sizeof angle);
        math_ease_angle(&angle, 0, 0.5527864f, 150, 100);
        std::memcpy(p->action_work + 14, &angle, sizeof angle);
        break;
    }
    default: m_player_move_stop(&a, false); break;
    }
}

const PlayStick& m_player_stick(PlayState* play) { return stick_of(play); }
float m_player_stick_x(PlayState* play) { return stick_of(play).x; }
float m_player_stick_y(PlayState* play) { return stick_of(play).y; }
float m_player_stick_strength(PlayState* play) { return stick_of(play).strength; }
int16_t m_player_stick_angle(PlayState* play) { return stick_of(play).angle; }
int16_t m_player_stick_angle_previous(PlayState* play) { return stick_of(play).last_angle; }
int16_t m_player_stick_world_angle(PlayState* play) {
    // Stick up (0x4000) cancels the constant and gives the camera's yaw; the cast wraps sums past
    // a full turn.
    return static_cast<int16_t>(m_player_stick_angle(play) + play->camera.angles.y - 0x4000);
}
// Facing - stick angle - 0x4000: 0 while the player runs the way the stick points under the town's
// camera (yaw 0x8000), whose stick up (0x4000) is the facing 0x8000.
int32_t m_player_stick_turn(PlayerActor* p, PlayState* play) {
    // The result lies between 0 and 0x8000, whichever side the turn is on.
    return std::abs(
        static_cast<int32_t>(static_cast<int16_t>(p->actor.world.angle.y - m_player_stick_angle(play) - 0x4000)));
}
bool m_player_dash_held(PlayState* play) {
    (void)play;
    // During playback the recorded B state decides and the real pad is not asked.
    if (demo_playback()) return player_lib_demo_pad()->held_b != 0;
    return pad_is_held(0x4000) != 0;
}
