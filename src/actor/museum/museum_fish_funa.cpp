/*
 * Steers a pond fish as a small state machine: `behaviour` points at the current procedure, and
 * one brain call per step may replace it, then runs it, then hands over to the motion procedure.
 * Cruising and turning away ease yaw, bend and speed toward the targets that the start procedures
 * set, so a start must run before its behaviour does. Motion afterwards slows the fish and moves
 * it. The tail kick, by contrast, only affects how fast the animation plays.
 */
#include "actor/museum/museum_fish_funa.h"

#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_ugui.h"
#include "game/m_lib.h"

#include <cmath>
#include <cstdlib>

namespace {

float random01() { return random_float01(); }
// Serves as a divisor for the animation and wiggle rates, so the two params must not add up to
// zero.
float full_speed(const MuseumFish* f) { return f->params.cruise_speed + f->params.burst_speed; }

// The steps are binary angles, 65536 to the circle: the bob advances 10 degrees a step and so
// repeats after about 36, while pitch moves at most 2.5 degrees a step and its target 1 degree.
const FunaBrainStyle kFunaBrain = {true, &funa_cruise, &funa_start_turn_away, &funa_new_cruise, &funa_motion, 1820,
                                   455,  182};

} // namespace

void funa_init(MuseumFish* f, PlayState*) {
    museum_fish_skeleton_ct(f);
    museum_fish_random_start(f);
    f->speed = f->params.cruise_speed;
    f->accel = 0.0f;
    f->behaviour = &funa_cruise;
    f->swim_kind = 0;
}

void funa_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    funa_brain(f, play);
    museum_fish_tank_bounds(f, play);
    float& anim_speed = f->skeleton.frame.speed;
    int16_t& kick = funa_kick_timer(f);
    // The brain has already run, so a kick of 10 set in this step is counted down here at once and
    // covers ten steps including this one. During it the rate is set outright: 1.5 when the fish
    // is at its target speed, 4.5 when it lacks the whole full speed. Afterwards the rate is eased
    // back to a value that follows the speed.
    if (kick >= 1) {
        kick = static_cast<int16_t>(kick - 1);
        anim_speed = (f->target_speed - f->speed) * 3.0f / full_speed(f) + 1.5f;
    } else {
        math_ease_f32_simple(&anim_speed, f->speed * 2.0f + 0.5f, 0.2f, 0.1f);
    }
}

void funa_brain(MuseumFish* f, PlayState* play) { funa_brain_with(f, play, kFunaBrain); }

void funa_brain_with(MuseumFish* f, PlayState* play, const FunaBrainStyle& style) {
    // The choice comes before the behaviour call below, so a new behaviour already acts in the
    // step that picks it. Between decisions an obstacle interrupts cruising only; a turn under way
    // would otherwise be started afresh in each step of contact.
    if (museum_fish_decision_due(f)) {
        museum_fish_new_timer(f);
        if (style.kick) funa_kick_timer(f) = 10;
        if (museum_fish_wall_ahead(f))
            style.start_turn_away(f, play);
        else
            style.new_cruise(f, play);
    } else if (f->behaviour == style.cruise && museum_fish_swims_into_obstacle(f)) {
        museum_fish_new_timer(f);
        if (style.kick) funa_kick_timer(f) = 10;
        style.start_turn_away(f, play);
    }
    f->draw_offset.y = 0.0f;
    f->bob_phase = static_cast<int16_t>(f->bob_phase + style.bob_step);
    f->behaviour(f, play);
    const int32_t turn = std::abs(f->turn_rate);
    // A body bent further than it is turning, at more than 2 degrees, brakes the fish toward 0.2.
    // The minimum keeps a slower fish from being sped up: at 0.1 the goal is 0.1 and nothing
    // changes.
    if (std::abs(f->bend) > turn && turn > 364) math_ease_f32_simple(&f->speed, std::fmin(f->speed, 0.2f), 0.2f, 0.5f);
    math_ease_angle(&f->pitch, f->pitch_target, 0.051317f, style.pitch_step, 91);
    // The pitch chases a target that itself sinks back to level, so the tilt set by a new cruise
    // fades without any further decision.
    math_ease_angle(&f->pitch_target, 0, 0.051317f, style.pitch_target_step, 91);
    style.motion(f, play);
}

void funa_motion(MuseumFish* f, PlayState* play) {
    if (f->behaviour == &funa_turn_away || f->turn_rate > 3639)
        math_ease_f32_simple(&f->speed, 0.05f, 1.0f - f->params.drag, 0.001f);
    else
        math_ease_f32_simple(&f->speed, 0.08f, 1.0f - f->params.drag, 0.005f);
    math_decay_f32(&f->accel, 0.5f, 0.01f);
    ugui_motion_integrate(f, play, angle_cos_f32(f->pitch));
}

void funa_new_cruise(MuseumFish* f, PlayState*) {
    ugui_pick_cruise(f, {30.0f, 20.0f, 3640, 40.0f, 30.0f, false, nullptr});
    // Twelve degrees of pitch per unit of height error, negative when the fish is too low: 3 units
    // under its height gives -36 degrees. From about 5 units on, the limit of 60 degrees holds,
    // which also keeps the value within int16_t for the cast.
    const float pitch = (f->params.depth + f->depth_offset - f->position.y) * -12.0f * kFishDegree;
    f->pitch_target = static_cast<int16_t>(std::fmax(std::fmin(pitch, 10922.0f), -10922.0f));
    f->accel = 0.0f;
    f->behaviour = &funa_cruise;
}

void funa_cruise(MuseumFish* f, PlayState* play) {
    // The wiggle is the fuel of a cruise: above 20 degrees it drives the speed toward the target,
    // and as it decays below that the push ends. The division is on integers, so the push grows in
    // whole 2-degree steps: a wiggle of 7280 gives 10 * 0.003 + 0.03 = 0.06.
    if (f->wiggle > 3640) {
        math_ease_f32_simple(&f->accel, static_cast<float>((f->wiggle - 3640) / 364) * 0.003f + 0.03f, 0.25f, 0.02f);
        math_ease_f32_simple(&f->speed, f->target_speed, 0.105573f, f->accel * 0.5f);
    }
    math_ease_angle(&f->wiggle, 0, 0.054258f, 136, 45);
    // Advances 6 degrees a step at rest and 10 at full speed.
    f->wiggle_phase = static_cast<int16_t>(
        f->wiggle_phase + static_cast<int32_t>((f->speed * 4.0f / full_speed(f) + 6.0f) * kFishDegree));
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.054258f, 682, 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.025996f, 682, 45);
    if (f->speed < 0.01f && f->wiggle < 182) {
        funa_start_turn_in_place(f, play);
    } else {
        museum_fish_glance_off_wall(f);
    }
}

void funa_start_turn_in_place(MuseumFish* f, PlayState*) {
    funa_turn_goal(f, 0.225403f, 1365);
    f->accel = 0.0f;
    // The present speed is the upper bound, so starting a turn on the spot can't ask for more
    // speed than the fish has.
    f->target_speed = std::fmin(std::fmax(f->params.cruise_speed, 0.1f), f->speed);
    f->behaviour = &museum_fish_turn_in_place;
}

void funa_turn_goal(MuseumFish* f, float fraction, int16_t largest) {
    f->yaw_goal = museum_fish_side_heading(f);
    if (f->flags & kFishWalls)
        f->yaw_goal = static_cast<int16_t>(
            static_cast<int16_t>(f->yaw_target - f->wall_dir) <= 0 ? f->wall_dir - 0x4000 : f->wall_dir + 0x4000);
    else
        math_ease_angle(&f->yaw_goal, f->yaw_target, fraction, largest, 91);
}

void funa_turn_away_setup(MuseumFish* f, int32_t base, float degrees, float limit_k, float limit_c, float repeats,
                          bool forget) {
    const auto size = static_cast<int32_t>(base + random01() * degrees * kFishDegree);
    // `size` is an angle, converted to degrees for the formula. With the values of
    // funa_start_turn_away it runs from 45 to 120 degrees, and a 90-degree turn gets a limit of 90
    // / 120 * 4 + 2.5 = 5.5 degrees.
    f->turn_limit = static_cast<int16_t>((size / kFishDegree / 120.0f * limit_k + limit_c) * kFishDegree);
    bool positive = true;
    // The first matching case wins: a wall overrules a remembered side, and a remembered side
    // overrules a collision. If both side flags are set, the negative one decides.
    if (f->flags & kFishWalls)
        positive = static_cast<int16_t>(f->yaw - f->wall_dir) >= 0;
    else if (f->flags & kFishAvoidNegative)
        positive = false;
    else if (f->flags & kFishAvoidPositive)
        positive = true;
    else if (f->flags & kFishOverlap)
        positive = f->push_dir >= f->yaw;
    const int32_t a = positive ? size : -size;
    f->yaw_target = static_cast<int16_t>(f->yaw_target + a);
    // Clearing has to come before the new flag is set, or the side just chosen would be lost too.
    if (forget) f->flags &= ~(kFishAvoidPositive | kFishAvoidNegative);
    f->flags |= a <= 0 ? kFishAvoidNegative : kFishAvoidPositive;
    f->counter = random01() < 0.2f ? static_cast<int16_t>(1 + static_cast<int32_t>(random01() * repeats)) : int16_t{0};
    f->accel = 0.0f;
}

void funa_start_turn_away(MuseumFish* f, PlayState*) {
    funa_turn_away_setup(f, 0x2000, 75.0f, 4.0f, 2.5f, 3.0f, false);
    f->target_speed = f->params.burst_speed * 0.5f + f->params.cruise_speed;
    f->behaviour = &funa_turn_away;
}

void funa_turn_away(MuseumFish* f, PlayState* play) {
    // Only a turn rate above 30 degrees feeds the speed; the target speed below sinks toward
    // cruising speed in every step, so the burst given at the start wears off.
    if (std::abs(f->turn_rate) > 5461) {
        math_ease_f32_simple(&f->accel, 0.15f, 0.15f, 0.1f);
        math_ease_f32(&f->speed, f->target_speed, 0.051317f, f->accel * 0.5f, 0.05f);
    }
    math_ease_f32_simple(&f->target_speed, std::fmax(f->params.cruise_speed, 0.0f), 0.15f, 0.2f);
    math_ease_angle(&f->wiggle, 0, 0.159104f, 455, 45);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.105573f,
                                                        static_cast<int16_t>(f->turn_limit / 2), 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.085309f, 455, 45);
    // Both conditions are needed: the heading within 2 degrees of its target and the speed nearly
    // spent. A fish that is aligned but still fast stays in this behaviour.
    if (museum_fish_angle_gap(f->yaw, f->yaw_target) < 364 && f->speed < 0.1f) {
        if (f->counter < 1) {
            funa_start_turn_in_place(f, play);
        } else {
            // This choice is made outside the brain, so the kick has to be armed here as well.
            funa_kick_timer(f) = 10;
            if (museum_fish_wall_ahead(f))
                funa_start_turn_away(f, play);
            else
                funa_new_cruise(f, play);
            f->counter = static_cast<int16_t>(f->counter - 1);
        }
    }
}
