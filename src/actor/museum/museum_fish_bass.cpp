/*
 * Drives a fish as a small state machine, one step at a time. bass_move picks a behaviour when a
 * decision falls due or a cruise meets an obstacle, runs it through f->behaviour, and lets
 * bass_motion turn yaw and speed into movement. The behaviour must run first, because it sets the
 * speed, turn_rate and bend that the braking, motion and animation after it read. Vigor, speed
 * floor and kick gain are stored in draw_offset, so that field is no drawing offset here.
 */
#include "actor/museum/museum_fish_bass.h"

#include "actor/museum/museum_fish_funa.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_ugui.h"
#include "game/m_lib.h"

#include <cmath>
#include <cstdlib>

namespace {

float random01() { return random_float01(); }
float full_speed(const MuseumFish* f) { return f->params.cruise_speed + f->params.burst_speed; }
bool kicking(MuseumFish* f) { return bass_kick_timer(f) > 0; }
int16_t degrees(float d) { return static_cast<int16_t>(d * kFishDegree); }

void faster_cruise(MuseumFish* f) {
    bass_speed_floor(f) = 0.15f + museum_fish_random_spread(0.1f);
    bass_kick(f, 0);
}

} // namespace

// Fish 5 and 8 get full vigor, fish 6 half and the rest none. It scales the ease rates and limits
// below: the yaw limit in bass_cruise is 25 degrees / 4 at vigor 1 and 10 degrees / 4 at vigor 0.
void bass_init(MuseumFish* f, PlayState*) {
    museum_fish_skeleton_ct(f);
    museum_fish_random_start(f);
    f->behaviour = &bass_cruise;
    bass_vigor(f) = f->index == 5 || f->index == 8 ? 1.0f : (f->index == 6 ? 0.5f : 0.0f);
    f->swim_kind = 11;
}

// A timer of 0 means no kick. bass_move counts it down by one a step and stops at 0, so a kind 1
// call during a kick changes neither timer nor gain.
void bass_kick(MuseumFish* f, int32_t kind) {
    int16_t& timer = bass_kick_timer(f);
    if (kind == 0) {
        timer = 15;
        bass_kick_gain(f) = 4.0f;
    } else if (timer == 0) {
        timer = 20;
        bass_kick_gain(f) = 3.0f;
    }
}

void bass_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    if (museum_fish_decision_due(f)) {
        museum_fish_new_timer(f);
        if (museum_fish_wall_ahead(f)) {
            bass_kick(f, 1);
            bass_start_turn_away(f, play);
        } else {
            bass_kick(f, 0);
            bass_new_cruise(f, play);
        }
    } else if (f->behaviour == &bass_cruise && museum_fish_swims_into_obstacle(f)) {
        // Only a cruise is interrupted here; a fish already turning away would otherwise begin a
        // new turn at each step of contact.
        museum_fish_new_timer(f);
        bass_kick(f, 1);
        bass_start_turn_away(f, play);
    }
    f->bob_phase = static_cast<int16_t>(f->bob_phase + 1820);
    f->behaviour(f, play);
    // bend trails turn_rate, so a larger bend means the turn is dying out and the fish brakes
    // toward 1.0. At a speed of 0.8 the target is 0.8 itself and nothing changes.
    if (std::abs(f->turn_rate) < std::abs(f->bend))
        math_ease_f32_simple(&f->speed, std::fmin(f->speed, 1.0f), 0.2f, 0.5f);
    const float v = bass_vigor(f);
    // pitch follows pitch_target while the target itself returns to 0, so a tilt set once by
    // bass_new_cruise fades without being cleared.
    math_ease_angle(&f->pitch, f->pitch_target, 0.025321f, static_cast<int16_t>(degrees(v + 3.0f) / 2), 9);
    math_ease_angle(&f->pitch_target, 0, 0.025321f, static_cast<int16_t>(degrees(v * 0.5f + 2.0f) / 2), 9);
    bass_motion(f, play);
    museum_fish_tank_bounds(f, play);
    float& anim_speed = f->skeleton.frame.speed;
    int16_t& kick = bass_kick_timer(f);
    if (kick <= 0) {
        math_ease_f32_simple(&anim_speed, (f->speed * 2.0f + 0.5f) * (v * 0.8f + 0.6f), 0.2f, 0.1f);
    } else {
        kick = static_cast<int16_t>(kick - 1);
        // The tail beats faster the further the speed is below its target. With vigor 0, gain 4, a
        // full speed of 2 and a lag of 0.5, the goal is (1 + 1.75) * 0.4 = 1.1. The cruise and
        // burst speeds must not add up to 0.
        math_ease_f32_simple(
            &anim_speed, ((f->target_speed - f->speed) * bass_kick_gain(f) / full_speed(f) + 1.75f) * (v * 0.7f + 0.4f),
            0.5f, 0.5f);
    }
}

void bass_motion(MuseumFish* f, PlayState* play) {
    math_ease_f32_simple(&f->speed, bass_speed_floor(f), 1.0f - f->params.drag, 0.01f);
    f->velocity.x = angle_sin_f32(f->yaw) * f->speed;
    f->velocity.z = angle_cos_f32(f->yaw) * f->speed;
    ugui_motion_lift_limit(f);
    // velocity.y goes into the ease as an argument instead of being added to the height. The
    // result is the distance left, and once that is tiny the fish levels out.
    const float left = math_ease_f32(&f->position.y, f->params.depth + f->depth_offset, 0.1f, f->velocity.y, 0.0f);
    if (std::fabs(left) < 0.008f)
        math_ease_angle(&f->pitch_target, 0, 0.015114f, static_cast<int16_t>(degrees(bass_vigor(f) * 0.5f + 1.0f) / 2),
                        9);
    ugui_motion_drift(f, play, &museum_fish_wall_steer, 1.0f);
}

void bass_new_cruise(MuseumFish* f, PlayState*) {
    // A dash is never followed by another: the flag is cleared if set, and otherwise set three
    // times in four.
    if ((f->flags & kBassDash) || random01() < 0.25f)
        f->flags &= ~kBassDash;
    else
        f->flags |= kBassDash;
    const bool dash = f->flags & kBassDash;
    ugui_pick_cruise(f, {dash ? 30.0f : 15.0f, 20.0f, 2730, dash ? 40.0f : 10.0f, 30.0f, false, &faster_cruise});
    const float v = bass_vigor(f);
    // Negative pitch climbs. At vigor 0 a fish 2 units under its depth gets -20 degrees; from 5
    // units on, the 9102 clamp holds it at 50 degrees and keeps the cast within 16 bits.
    const float pitch = (f->params.depth + f->depth_offset - f->position.y) * -(2.0f * v + 10.0f) * kFishDegree;
    f->pitch_target = static_cast<int16_t>(std::fmax(std::fmin(pitch, 9102.0f), -9102.0f));
    f->behaviour = &bass_cruise;
    // accel builds up over the steps of a behaviour, so each start clears it; otherwise the old
    // thrust would carry over.
    f->accel = 0.0f;
}

void bass_cruise(MuseumFish* f, PlayState* play) {
    const float v = bass_vigor(f);
    const bool dash = f->flags & kBassDash;
    if ((dash && f->wiggle > 3640) || kicking(f)) {
        const float c = v * 0.03f + 0.02f;
        // Integer division gives whole steps of 364 above the 3640 threshold. In a dash with vigor
        // 0 and a wiggle of 5460 that is 5 * 0.03 + 0.02 = 0.17. The wiggle decays below, so this
        // thrust ends by itself.
        math_ease_f32_simple(&f->accel, static_cast<float>((f->wiggle - 3640) / 364) * (v * 0.02f + 0.03f) + c,
                             v * 0.04f + 0.01f, v * 0.02f + 0.01f);
        math_ease_f32(&f->speed, f->target_speed, 1.0f - std::sqrt(1.0f - c), f->accel * 0.5f, 0.025f);
    }
    if (dash) {
        math_ease_angle(&f->wiggle, 0, 0.159104f, 182, 45);
        f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + degrees(f->speed * 3.0f / full_speed(f) + 9.0f));
    } else {
        math_ease_angle(&f->wiggle, 0, 0.159104f, 227, 45);
        f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 1820);
    }
    // Four eases by q close a quarter of the gap at vigor 0 (q = 0.069) and half of it at vigor 1
    // (q = 0.159).
    const float q = 1.0f - std::pow(0.75f - 0.25f * v, 0.25f);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), q,
                                                        static_cast<int16_t>(degrees(15.0f * v + 10.0f) / 4), 22));
    math_ease_angle(&f->bend, f->turn_rate, q, static_cast<int16_t>(degrees(8.0f * v + 7.0f) / 4), 22);
    if (f->speed < 0.01f) {
        bass_start_turn_in_place(f, play);
    } else {
        museum_fish_glance_off_wall(f);
    }
}

void bass_start_turn_in_place(MuseumFish* f, PlayState*) {
    funa_turn_goal(f, 0.292893f, 4096);
    f->behaviour = &bass_turn_in_place;
    f->accel = 0.0f;
}

// Has no exit of its own; the next decision in bass_move ends it. Easing the target as well as the
// yaw makes the turn start softly.
void bass_turn_in_place(MuseumFish* f, PlayState*) {
    math_ease_angle(&f->yaw_target, f->yaw_goal, 0.025996f, 455, 45);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.069395f, 227, 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.069395f, 227, 45);
}

void bass_start_turn_away(MuseumFish* f, PlayState*) {
    const float v = bass_vigor(f);
    const auto size = static_cast<int32_t>(0x2000 + random01() * 75.0f * kFishDegree);
    // The limit grows with the size of the turn, which is 45 to 120 degrees. At vigor 0 that gives
    // 3.5 to 6 degrees, and bass_turn_away uses half of it.
    f->turn_limit = degrees(size / kFishDegree / 120.0f * (4.0f * v + 4.0f) + 2.0f + v);
    bool positive = true;
    // A touched wall decides the side first: the 16-bit difference tells on which side of wall_dir
    // the fish points, and it turns further that way. The side flags repeat the last side chosen,
    // and an overlap turns it toward push_dir.
    if (f->flags & kFishWalls)
        positive = static_cast<int16_t>(f->yaw - f->wall_dir) >= 0;
    else if (f->flags & kFishAvoidNegative)
        positive = false;
    else if (f->flags & kFishAvoidPositive)
        positive = true;
    else if (f->flags & kFishOverlap)
        positive = static_cast<int16_t>(f->push_dir - f->yaw) >= 0;
    const int32_t a = positive ? size : -size;
    f->yaw_target = static_cast<int16_t>(f->yaw_target + a);
    f->flags |= a <= 0 ? kFishAvoidNegative : kFishAvoidPositive;
    if ((f->flags & kBassDash) || random01() < 0.75f) {
        f->flags &= ~kBassDash;
        f->target_speed = 1.75f;
    } else {
        f->flags |= kBassDash;
        f->target_speed = f->params.burst_speed * 0.7f + f->params.cruise_speed;
    }
    bass_speed_floor(f) = 0.15f + museum_fish_random_spread(0.1f);
    f->counter = random01() < 0.2f ? static_cast<int16_t>(1 + static_cast<int32_t>(random01() * 3.0f)) : int16_t{0};
    f->behaviour = &bass_turn_away;
    f->accel = 0.0f;
}

void bass_turn_away(MuseumFish* f, PlayState* play) {
    const float v = bass_vigor(f);
    if (std::abs(f->turn_rate) > 3640) {
        math_ease_f32_simple(&f->accel, v * 0.2f + 0.05f, v * 0.04f + 0.01f, v * 0.04f + 0.01f);
        math_ease_f32(&f->speed, f->target_speed, 0.051317f, f->accel * 0.5f, 0.05f);
    }
    math_ease_f32_simple(&f->target_speed, std::fmax(f->params.cruise_speed, 0.0f), v * 0.15f + 0.1f,
                         v * 0.15f + 0.05f);
    math_ease_angle(&f->wiggle, 0, 0.159104f, 455, 45);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.105573f,
                                                        static_cast<int16_t>(f->turn_limit / 2), 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.069395f, 455, 22);
    // The turn is over within 364 units (2 degrees) of the target and at low speed. With a counter
    // of 1 or more the fish swims on instead of turning in place.
    if (museum_fish_angle_gap(f->yaw, f->yaw_target) < 364 && f->speed < 0.1f) {
        if (f->counter < 1) {
            bass_start_turn_in_place(f, play);
        } else {
            if (museum_fish_wall_ahead(f)) {
                bass_kick(f, 1);
                bass_start_turn_away(f, play);
            } else {
                bass_new_cruise(f, play);
            }
            // bass_start_turn_away draws a new counter, so after that branch the decrement hits
            // the new value. A 0 becomes -1, which still counts as used up.
            f->counter = static_cast<int16_t>(f->counter - 1);
        }
    }
}

// The lift is a plain 0 because draw_offset.y holds the vigor; museum_fish_draw_fish would raise
// the body by it.
void bass_draw(MuseumFish* f, PlayState* play) {
    museum_fish_draw_body(f, play, 0.0f, museum_fish_roll(f->bend), &museum_fish_bend_joint);
}
