/*
 * Moves and draws fish that rest on the tank floor between short bursts. namazu_move runs each
 * step: it counts the timer down, picks a behaviour when it runs out, calls the current one
 * through f->behaviour, then applies drag, movement, tank limits and floor height. The start
 * functions set targets and install the matching behaviour, which eases speed, yaw, wiggle and
 * bend toward them. Swim, turn and stop all lead into settle. namazu_init must come first, since
 * it installs the first behaviour and the lift height used by namazu_joint.
 */
#include "actor/museum/museum_fish_namazu.h"

#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
float random01() { return random_float01(); }
// Wrapping to 16 bits first gives the short way round: 0x7000 - (-0x7000) = 0xE000 becomes
// -0x2000, so the gap is 0x2000.
int32_t gap(int32_t a) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(a))); }

// The burst's speed and its share of the top speed; a faster target only.
float burst(MuseumFish* f) {
    // The floor of 1 keeps the division below off a zero sum. With cruise 0.5, burst 1.5 and a
    // draw of 0.5, s is 1.25, m is 2 and the share 0.625.
    const float m = std::fmax(f->params.cruise_speed + f->params.burst_speed, 1.0f);
    const float s = f->params.cruise_speed + random01() * f->params.burst_speed;
    if (s > f->speed) f->target_speed = s;
    f->depth_offset = 0.0f;
    f->velocity.y = 0.0f;
    return s / m;
}
void keep_turning(MuseumFish* f) {
    f->yaw_target = static_cast<int16_t>(static_cast<int16_t>(f->yaw_target - f->yaw) > 0 ? f->yaw_target + 0xAAA
                                                                                          : f->yaw_target - 0xAAA);
}
void beat_start(MuseumFish* f, float wiggle_degrees, MuseumFishProc behaviour) {
    f->wiggle = museum_fish_degrees(wiggle_degrees);
    f->wiggle_phase = static_cast<int16_t>(static_cast<int16_t>(f->yaw - f->yaw_target) <= 0 ? 0x8000 : 0);
    // Drops the side recorded by an earlier namazu_stop_start, so it does not carry over into the
    // next stop.
    f->flags &= ~(kFishAvoidPositive | kFishAvoidNegative);
    f->behaviour = behaviour;
}
// The burst's speed rule while the tail still beats hard.
void beat_speed(MuseumFish* f) {
    // Above 20 degrees the last easing argument grows with the wiggle, in whole steps of 2
    // degrees: 0x2AAA (60 degrees) is 20 steps over, giving (20 x 0.02 + 0.4) x 0.5 = 0.4.
    if (f->wiggle > 0xE38)
        math_ease_f32_simple(&f->speed, f->target_speed, 0.0382308f,
                             (static_cast<float>((f->wiggle - 0xE38) / 0x16C) * 0.02f + 0.4f) * 0.5f);
}
} // namespace

void namazu_init(MuseumFish* f, PlayState*) {
    museum_fish_skeleton_ct(f);
    f->speed = 0.0f;
    f->velocity = {0.0f, 0.0f, 0.0f};
    f->yaw = f->yaw_target = museum_fish_random_angle();
    f->depth_offset = 0.0f;
    f->draw_offset = {0.0f, 0.0f, 0.0f};
    // namazu_lift_height is draw_offset.y under another name, so it must be set after draw_offset
    // is cleared.
    namazu_lift_height(f) = f->index == 9 ? 1700.0f : 1500.0f;
    f->bob_phase = museum_fish_random_angle();
    f->turn_rate = f->yaw;
    f->swim_kind = 10;
    f->position.z += 40.0f;
    namazu_lift(f) = namazu_lift_target(f) = 0;
    namazu_lift_time(f) = 0;
    namazu_swim_start(f);
}

void namazu_swim_start(MuseumFish* f) {
    const float share = burst(f);
    if (random01() <= f->params.keep_turning) {
        keep_turning(f);
        beat_start(f, share * 50.0f + 40.0f, &namazu_swim);
        return;
    }
    f->yaw_target = static_cast<int16_t>(f->yaw_target +
                                         static_cast<int32_t>(museum_fish_random_spread(2.0f * f->params.turn_range)));
    const auto d = static_cast<int16_t>(f->yaw_target - f->yaw);
    // Small turns are widened by 20 degrees on their own side: 5 becomes 25, and 0 becomes -20.
    if (std::abs(static_cast<int32_t>(d)) < 0xE38)
        f->yaw_target = static_cast<int16_t>(f->yaw_target + (d <= 0 ? -0xE38 : 0xE38));
    beat_start(f, share * 40.0f + 30.0f, &namazu_swim);
}

void namazu_turn_start(MuseumFish* f) {
    const float share = burst(f);
    keep_turning(f);
    beat_start(f, share * 60.0f + 30.0f, &namazu_turn);
}

void namazu_stop_start(MuseumFish* f) {
    const float r = random01();
    // The turn is 30 to 90 degrees and its rate limit grows with it: 30 gives about 0.83 degrees
    // and 90 gives 1.5, of which namazu_stop uses half.
    int32_t a = 0x1555 + museum_fish_degrees(r * 60.0f);
    f->turn_limit = museum_fish_degrees(static_cast<float>(a) / kFishDegree / 90.0f + 0.5f);
    bool negative = false;
    // The side goes by priority: away from a wall, else the side of an avoid flag already set,
    // else toward push_dir. With none of these the turn is positive.
    if (f->flags & kFishWalls)
        negative = static_cast<int16_t>(f->yaw - f->wall_dir) < 0;
    else if (f->flags & (kFishAvoidPositive | kFishAvoidNegative))
        negative = !(f->flags & kFishAvoidPositive);
    else if (f->flags & kFishOverlap)
        negative = static_cast<int16_t>(f->push_dir - f->yaw) < 0;
    if (negative) a = -a;
    f->target_speed = 0.06f;
    f->flags |= a > 0 ? kFishAvoidPositive : kFishAvoidNegative;
    f->yaw_target = static_cast<int16_t>(f->yaw_target + a);
    f->behaviour = &namazu_stop;
}

void namazu_settle_start(MuseumFish* f) {
    f->yaw_goal = museum_fish_side_heading(f);
    math_ease_angle(&f->yaw_goal, f->yaw_target, 0.29289323f, 0x71C, 0x5B);
    f->behaviour = &namazu_settle;
}

void namazu_swim(MuseumFish* f, PlayState*) {
    // Must run before the speed test below: namazu_init leaves the speed at 0, and testing first
    // would send a fish that has just set off straight into settling.
    beat_speed(f);
    math_ease_angle(&f->wiggle, 0, 0.0259963f, 0x2D, 0x16);
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 0xE3);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.0259963f, 0xE3, 0xB));
    math_ease_angle(&f->bend, f->turn_rate, 0.0273519f, 0x93, 0xB);
    if (f->speed >= 0.01f)
        museum_fish_glance_off_wall(f);
    else
        namazu_settle_start(f);
}

void namazu_turn(MuseumFish* f, PlayState*) {
    beat_speed(f);
    math_ease_angle(&f->wiggle, 0, 0.0259963f, 0xB, 4);
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 0x222);
    f->turn_rate =
        static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.06939512f, 0x1C7, 0x16));
    math_ease_angle(&f->bend, f->turn_rate, 0.06939512f, 0x155, 0x16);
    if (f->speed < 0.01f) {
        namazu_settle_start(f);
    } else if (f->speed > 1.0f && (f->flags & kFishWalls)) {
        // The new target lies 112.5 degrees from the wall's direction, on the side where it
        // already was; past 90 degrees it points away from the wall.
        f->yaw_target = static_cast<int16_t>(
            static_cast<int16_t>(f->yaw_target - f->wall_dir) > 0 ? f->wall_dir + 0x5000 : f->wall_dir - 0x5000);
    }
}

void namazu_stop(MuseumFish* f, PlayState*) {
    math_ease_f32_simple(&f->speed, f->target_speed, 0.0253206f, 0.0625f);
    math_ease_f32_simple(&f->target_speed, 0.05f, 0.0513167f, 0.0025f);
    math_ease_angle(&f->wiggle, 0, 0.0820594f, 0xE3, 0x16);
    f->turn_rate = static_cast<int16_t>(
        math_ease_angle(&f->yaw, f->yaw_target, 0.0176558f, static_cast<int16_t>(f->turn_limit >> 1), 9));
    math_ease_angle(&f->bend, f->turn_rate, 0.0125791f, 0x88, 0x2D);
    // Exact equality ends the stop, so this relies on math_ease_angle landing on the target.
    if (f->yaw == f->yaw_target) namazu_settle_start(f);
}

void namazu_settle(MuseumFish* f, PlayState*) {
    // A faster fish keeps its heading until drag has slowed it. This behaviour has no exit of its
    // own and lasts until namazu_move picks another.
    if (f->speed < 0.5f) math_ease_angle(&f->yaw_target, f->yaw_goal, 0.0259963f, 0xE3, 0x16);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.0127414f, 0x93, 0xB));
    math_ease_angle(&f->bend, f->turn_rate, 0.014043f, 0x5B, 0xB);
}

void namazu_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    // Heavy pushing zeroes the timer, which forces a decision in this same step.
    if (f->push_total > f->params.radius * 10.0f) {
        f->push_total = 0.0f;
        f->timer = 0;
    }
    const int16_t was = f->timer;
    f->timer = static_cast<int16_t>(f->timer - 1);
    if (was <= 0) {
        museum_fish_new_timer(f);
        // One decision in five starts a lift if none is running, for 300 steps plus up to 300
        // more.
        if (namazu_lift_time(f) <= 0 && random01() < 0.2f) {
            namazu_lift_time(f) = static_cast<int16_t>(300 + static_cast<int32_t>(random01() * 300.0f));
            namazu_turn_start(f);
        } else if (!museum_fish_wall_ahead(f)) {
            namazu_swim_start(f);
        } else {
            namazu_stop_start(f);
        }
    } else if (f->behaviour == &namazu_swim) {
        // Heading within 45 degrees of the wall's direction counts as swimming into it. A push is
        // head-on within 30 degrees of straight back: yaw 0 with push_dir 0x8000 gives a gap of 0.
        const bool into_wall = (f->flags & kFishWalls) && gap(f->wall_dir - f->yaw) < 0x2000;
        const bool head_on = (f->flags & kFishOverlap) && gap(f->push_dir - f->yaw - 0x8000) < 0x1555;
        if (into_wall || head_on) {
            museum_fish_new_timer(f);
            namazu_stop_start(f);
        }
    }
    f->bob_phase = static_cast<int16_t>(f->bob_phase + 0x71C);
    // Called after the decision, so a new behaviour takes its first step now, and before
    // namazu_crawl, which turns yaw and speed into movement.
    f->behaviour(f, play);
    // A hard, steady turn.
    if (std::abs(static_cast<int32_t>(f->bend)) > 0xE38 && gap(f->turn_rate - f->bend) < 0x1555)
        math_ease_f32_simple(&f->speed, 0.2f, 0.25f, 0.05f);
    int16_t& lift_time = namazu_lift_time(f);
    if (lift_time > 0) {
        lift_time = static_cast<int16_t>(lift_time - 1);
        namazu_lift_target(f) = museum_fish_degrees(35.0f);
    } else {
        namazu_lift_target(f) = 0;
    }
    math_ease_angle(&namazu_lift(f), namazu_lift_target(f), 0.10557282f, 0x2D, 9);
    // Playback runs from 0.125 at rest to 0.875 at cruise_speed + burst_speed.
    f->skeleton.frame.speed = 0.75f * f->speed / (f->params.burst_speed + f->params.cruise_speed) + 0.125f;
    namazu_crawl(f);
    museum_fish_tank_bounds(f, play);
    // The floor depends on x and z, so it comes after movement and tank limits. It replaces the
    // height set in namazu_crawl.
    f->position.y = namazu_floor(f);
    namazu_phases(f);
}

void namazu_crawl(MuseumFish* f) {
    math_ease_f32_simple(&f->speed, 0.05f, 1.0f - f->params.drag, 0.025f);
    f->velocity.x = angle_sin_f32(f->yaw) * f->speed;
    f->velocity.z = angle_cos_f32(f->yaw) * f->speed;
    math_ease_f32(&f->velocity.y, std::fmax(std::fabs(angle_sin_f32(f->pitch) * f->speed), 0.1f), 0.1f, 0.1f, 0.005f);
    math_ease_f32_simple(&f->position.y, f->params.depth + f->depth_offset, 0.1f, f->velocity.y);
    museum_fish_wall_steer(f);
    f->position.x += f->velocity.x;
    f->position.z += f->velocity.z;
    f->position.y = std::fmin(std::fmax(f->position.y, 60.0f), 110.0f);
}

float namazu_floor(const MuseumFish* f) {
    const Vec3f& c = museum_tanks[f->tank].centre;
    // The larger of the x and z distances counts, so lines of equal height are squares: 40 off in
    // x and 100 in z lowers the result by 15.
    return 60.0f - 0.15f * std::fmax(std::fabs(f->position.x - c.x), std::fabs(f->position.z - c.z)) +
           f->params.half_height;
}

void namazu_phases(MuseumFish* f) {
    f->swim_phase = static_cast<int16_t>(f->swim_phase + museum_fish_degrees(2.0f + random01()));
    f->fin_phase = static_cast<int16_t>(f->fin_phase + museum_fish_degrees(1.0f + 0.5f * random01()));
}

void namazu_draw(MuseumFish* f, PlayState* play) {
    mtxstk_push();
    // The offset passed is 0 because draw_offset.y holds the lift height here, unlike in
    // raigyo_draw.
    aroana_fish_matrix(f, 0.0f);
    museum_fish_draw_skeleton_here(f, play, &namazu_joint);
    mtxstk_pop();
}

int32_t namazu_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles* r,
                     Vec3f* translation) {
    auto* f = static_cast<MuseumFish*>(arg);
    const int32_t b = f->bend, lift = namazu_lift(f);
    if (joint == 0) {
        // The sine is capped at 0.5, reached at 30 degrees, so at the full 35 the shift is 750 or
        // 850 for heights of 1500 and 1700.
        translation->y = -std::fmin(angle_sin_f32(static_cast<int16_t>(lift)), 0.5f) * namazu_lift_height(f);
    } else if (joint == 1) {
        r->z = museum_fish_clamp_angle(r->z + lift, -0x1555, 0x1555);
        r->x = museum_fish_clamp_angle(r->x + (b >> 2), -0xE38, 0xE38);
        mtxstk_scale(1.0f, 1.0f + 0.01f * angle_sin_f32(static_cast<int16_t>(f->swim_phase + f->fin_phase)),
                     1.0f + 0.01f * angle_sin_f32(f->swim_phase), kMtxCompose);
    } else if (joint == 2) {
        // Joint 2 takes back joint 1's quarter bend on x and 0.6 of the lift on z, while the bend
        // acts on y at double strength.
        r->y = museum_fish_clamp_angle(r->y - 2 * b, -0x2AAA, 0x2AAA);
        r->x = museum_fish_clamp_angle(r->x - (b >> 2), -0xE38, 0xE38);
        r->z = museum_fish_clamp_angle(r->z - static_cast<int32_t>(0.6f * static_cast<float>(lift)), -0x1555, 0x1555);
        // The phases are half a cycle apart, so y grows while z shrinks.
        mtxstk_scale(1.0f, 1.0f + 0.005f * angle_sin_f32(static_cast<int16_t>(f->swim_phase - 0x4000)),
                     1.0f + 0.005f * angle_sin_f32(static_cast<int16_t>(f->swim_phase + 0x4000)), kMtxCompose);
    }
    return 1;
}
