/*
 * Patrols a large fish between the two x ends of the tank. Patrol is the only behaviour: it turns
 * the yaw toward a target and moves that target at the ends, along walls or when the timer runs
 * out. The move step runs patrol first, turns yaw and speed into a new position, and takes the
 * tank bounds afterwards, ready for the next patrol. The resulting bend and swim phase finally
 * shape the body in the joint callback.
 */
#include "actor/museum/museum_fish_kaseki.h"

#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdlib>

namespace {

float random01() { return random_float01(); }
// Works on int32_t, so a sum beyond the 16-bit range is limited before it is narrowed rather than
// wrapping to the other side.
int16_t clamp_angle(int32_t v, int32_t m) { return static_cast<int16_t>(v > m ? m : (v < -m ? -m : v)); }
float x_end_room(const MuseumFish* f) { return std::fmin(f->room_low_x, f->room_high_x); }
void new_target_speed(MuseumFish* f) { f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed; }

} // namespace

void kaseki_init(MuseumFish* f, PlayState* play) {
    museum_fish_skeleton_ct(f);
    f->speed = f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
    // The velocity's x is the sine of the yaw, so these two values face straight toward high x or
    // low x.
    f->yaw = f->yaw_target = static_cast<int16_t>(random01() < 0.5f ? 0x4000 : 0xC000);
    f->velocity.y = 0.0f;
    f->draw_offset = {0.0f, 0.0f, 0.0f};
    f->bob_phase = static_cast<int16_t>(random01() * 65536.0f);
    f->turn_rate = 0;
    f->yaw_goal = 0;
    f->swim_kind = 1;
    f->collider = f->nearest = nullptr;
    f->timer = static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
    // Draws a second target speed, so the fish starts at one speed and eases to another.
    kaseki_start_patrol(f, play);
    museum_fish_tank_bounds(f, play);
}

void kaseki_move(MuseumFish* f, PlayState* play) {
    f->behaviour(f, play);
    math_ease_f32_simple(&f->position.y, f->params.depth, 0.5f, 0.1f);
    // Here yaw_goal is no heading but a cap on the turn, of which patrol uses a quarter. Above 10
    // degrees of turn rate it climbs slowly to 3640, or 5 degrees a step; otherwise it falls
    // faster to 182, which leaves about 45, the smallest step patrol asks for.
    if (std::abs(f->turn_rate) <= 1820)
        math_ease_angle(&f->yaw_goal, 182, 0.133975f, 227, 0);
    else
        math_ease_angle(&f->yaw_goal, 3640, 0.133975f, 45, 0);
    // Near an x end the target speed is ignored. The fish slows toward 0.35 while it turns, and
    // heads for 0.8 once the turn rate has dropped below a bend of less than 20 degrees.
    if (x_end_room(f) < 20.0f) {
        const int32_t bend = std::abs(f->bend);
        if (std::abs(f->turn_rate) < bend && bend < 3640)
            math_ease_f32_simple(&f->speed, 0.8f, 0.25f, 0.1f);
        else
            math_ease_f32_simple(&f->speed, 0.35f, 0.05f, 0.05f);
    } else if (f->target_speed < f->speed) {
        math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, 0.01f);
    } else {
        math_ease_f32_simple(&f->speed, f->target_speed, 0.3f, 0.02f);
    }
    // The stroke makes the forward speed pulse. A straight fish moves at 0.6 to 1.0 of its speed;
    // with a strong bend the cosine is held at 0.5 and the range narrows to 0.8 to 1.0.
    const float w =
        f->speed * (1.0f - (0.2f + 0.2f * angle_sin_f32(f->swim_phase)) * std::fmax(angle_cos_f32(f->bend), 0.5f));
    f->velocity.x = angle_sin_f32(f->yaw) * w;
    f->velocity.z = angle_cos_f32(f->yaw) * w;
    f->position.x += f->velocity.x;
    f->position.z += f->velocity.z;
    museum_fish_animate(f);
    f->skeleton.frame.speed = f->speed * 0.75f + 0.25f;
    museum_fish_advance_phases(f);
    museum_fish_tank_bounds(f, play);
    f->timer = static_cast<int16_t>(f->timer - 1);
    // Comes last so that neither the easing toward the depth nor the tank bounds can leave the
    // fish below this floor.
    f->position.y = std::fmax(f->position.y, 55.0f - f->params.half_height);
}

void kaseki_start_patrol(MuseumFish* f, PlayState*) {
    f->timer = static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
    new_target_speed(f);
    f->behaviour = &kaseki_patrol;
}

void kaseki_patrol(MuseumFish* f, PlayState*) {
    math_ease_angle(&f->wiggle, 0, 0.292893f, 910, 91);
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 455);
    // The turn step grows with the present turn rate but is never cut below 910 by it. With a
    // turn_range of 32749 and a turn rate of 4000, h is 2000; if yaw_goal is 3640, the largest
    // step is 2000 / 4 = 500.
    const float h = 0.5f * f->params.turn_range / 32749.0f * static_cast<float>(std::abs(f->turn_rate));
    const float largest = std::fmin(static_cast<float>(f->yaw_goal), std::fmax(h, 910.0f)) / 4.0f;
    f->turn_rate = static_cast<int16_t>(
        math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.039815f, static_cast<int16_t>(largest), 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.025996f, 182, 45);
    // A negative tail_offset widens the margin: -40 gives 30, so a longer tail makes the fish turn
    // earlier.
    const float m = 10.0f - f->params.tail_offset * 0.5f;
    const int32_t roomier = f->room_back > f->room_front ? 0x8000 : 0;
    if (f->room_low_x < m) {
        // A negative target still points at the low end, so it is replaced by a quarter turn from
        // the present yaw toward the roomier z side. From 0xC000 that is 0 if the front has more
        // room, else 0x8000. Once the target is no longer negative it is eased to 0x4000, straight
        // away from the end. The branch for the high end mirrors this.
        if (f->yaw_target < 0)
            f->yaw_target = static_cast<int16_t>(f->yaw + 0x4000 - roomier);
        else
            math_ease_angle(&f->yaw_target, 0x4000, 0.133975f, 2275, 91);
    } else if (f->room_high_x < m) {
        if (f->yaw_target > 0)
            f->yaw_target = static_cast<int16_t>(f->yaw + 0xC000 - roomier);
        else
            math_ease_angle(&f->yaw_target, static_cast<int16_t>(0xC000), 0.133975f, 2275, 91);
    } else if (f->flags & kFishWalls) {
        kaseki_wall_turn(f);
    } else if (f->timer < 0) {
        // Reached only away from ends and walls. The timer keeps falling below zero meanwhile, so
        // an overdue turn comes as soon as the fish is clear; drawing a new timer here stops it
        // from repeating in the next step.
        const auto turn = static_cast<int32_t>(random01() * f->params.turn_range);
        const bool positive = angle_cos_f32(f->yaw) * (f->room_front - f->room_back) < 0.0f;
        f->yaw_target = static_cast<int16_t>(f->yaw + (positive ? turn : -turn));
        f->timer =
            static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
        new_target_speed(f);
    }
}

void kaseki_wall_turn(MuseumFish* f) {
    // A fish already bending near an x end is left to finish that turn.
    if (x_end_room(f) < 40.0f && std::abs(f->bend) > 910) return;
    const auto d = static_cast<int16_t>(static_cast<int16_t>(f->yaw - f->wall_dir) <= 0 ? f->wall_dir - 0x4000
                                                                                        : f->wall_dir + 0x4000);
    const int32_t to_wall = static_cast<int16_t>(d - f->yaw), to_target = static_cast<int16_t>(f->yaw_target - f->yaw);
    // The product is negative when the wall heading and the current target lie on opposite sides
    // of the yaw, and the target then stays as it is. Tiny disagreements pass: 100 * -9 goes on,
    // 100 * -10 returns.
    if (to_wall * to_target < -909) return;
    math_ease_angle(&f->yaw_target, d, 0.133975f, 455, 0);
}

void kaseki_draw(MuseumFish* f, PlayState* play) { aroana_draw_with(f, play, 0.0f, &kaseki_joint); }

int32_t kaseki_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                     RotAngles* rotation, Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    const auto bend_part = [f](float k) { return static_cast<int32_t>(k * static_cast<float>(f->bend)); };
    // The bend is spread over the joints, each with its own limit. A bend of 8000 on a rest pose
    // of zero tilts joint 1 by 4000, cut to 1820, and turns joint 2 by -10000, cut to -9102, or 50
    // degrees.
    if (joint == 1) {
        rotation->x = clamp_angle(rotation->x + (f->bend / 2), 1820);
        mtxstk_scale(1.0f, 1.0f + 0.02f * angle_sin_f32(static_cast<int16_t>(f->fin_phase + f->swim_phase)),
                     1.0f + 0.02f * angle_sin_f32(f->swim_phase), kMtxCompose);
    } else if (joint == 2) {
        rotation->y = clamp_angle(rotation->y - bend_part(1.25f), 9102);
        rotation->x = clamp_angle(rotation->x - bend_part(0.25f), 1820);
        // The two phases are half a circle apart, so the body grows by up to 4.5 percent on one
        // axis while it shrinks as much on the other.
        mtxstk_scale(1.0f, 1.0f + 0.045f * angle_sin_f32(static_cast<int16_t>(f->swim_phase + 0xC000)),
                     1.0f + 0.045f * angle_sin_f32(static_cast<int16_t>(f->swim_phase + 0x4000)), kMtxCompose);
    } else if (joint == 3) {
        rotation->y = clamp_angle(rotation->y - bend_part(1.25f), 9102);
        // Joint 3 takes no share of the bend on this axis; its animated angle is only held within
        // 40 degrees.
        rotation->x = clamp_angle(rotation->x, 7281);
    }
    return 1;
}
