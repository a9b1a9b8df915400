// Group 11, the goldfish: the mid-water design without the wobble, a push at each decision that
// glides to a near stop, and a swim up to the player standing at the tank.
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_midwater.h"
#include "game/m_lib.h"

#include <cmath>
#include <cstdlib>

namespace {
float random01() { return random_float01(); }
float cruise_pick(const MuseumFish* f) { return f->params.cruise_speed + random01() * f->params.burst_speed; }
// kingyo_move_glide holds the push until timer has fallen this far below timer_start: with a start
// of 120 and a delay of 50 the glide may begin at 70. In kingyo_approach a delay longer than the
// timer lets the push last until the next decision.
void new_glide_delay(MuseumFish* f) { kingyo_glide_delay(f) = static_cast<int16_t>(random01() * 130.0f); }

// The heading and bend eases without a wobble.
void steady_steer(MuseumFish* f) {
    f->wiggle = 0;
    f->wiggle_phase = 0;
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.1591036f, 0x555, 0x2D));
    math_ease_angle(&f->bend, f->turn_rate, 0.08530879f, 0x38E, 0x2D);
}
} // namespace

void kingyo_move_glide(MuseumFish* f) {
    float& anim = f->skeleton.frame.speed;
    const float s = f->speed;
    // The glide begins once the speed has caught up with its target and the delay has run out. The
    // second test keeps it going: when the target has sunk to 0.1, neither speed nor timer matters
    // any more.
    if ((s >= f->target_speed - 0.01f && f->timer <= f->timer_start - kingyo_glide_delay(f)) ||
        f->target_speed <= 0.1f) {
        math_ease_f32_simple(&f->target_speed, 0.05f, 0.01f, 0.002f);
        math_ease_f32_simple(&anim, 2.0f * s + 0.5f, 0.2f, 0.1f);
    } else {
        anim = 4.0f * s + 2.5f;
    }
}

void kingyo_wander(MuseumFish* f, PlayState* play) {
    if (museum_fish_notices_player(f)) {
        kingyo_approach_start(f, play);
        return;
    }
    steady_steer(f);
    midwater_react(f, play);
}

void kingyo_turning(MuseumFish* f, PlayState* play) {
    steady_steer(f);
    // 0xB6 is about one degree per tick, so the fish goes back to cruising when the turn has all
    // but died out.
    if (std::abs(static_cast<int32_t>(f->turn_rate)) < 0xB6) midwater_cruise_start(f, play);
}

void kingyo_approach_start(MuseumFish* f, PlayState* play) {
    museum_fish_player_direction(f, play, &f->yaw_target, &f->pitch_target, nullptr);
    f->timer = f->timer_start = 120;
    new_glide_delay(f);
    f->behaviour = &kingyo_approach;
    f->target_speed = cruise_pick(f);
}

void kingyo_approach(MuseumFish* f, PlayState* play) {
    midwater_steer(f, 0x555, 30.0f, 0x71C);
    if (f->timer < 0) {
        float distance = 0.0f;
        museum_fish_player_direction(f, play, &f->yaw_target, &f->pitch_target, &distance);
        const int32_t y = f->yaw_target;
        // Keeps the heading at least 15 degrees off the z axis both ways: 0x100 becomes 0xAAA and
        // 0x7F00 becomes 0x7555. A heading of exactly 0 goes to the negative side.
        if (std::abs(y) < 0xAAA)
            f->yaw_target = static_cast<int16_t>(y <= 0 ? -0xAAA : 0xAAA);
        else if (std::abs(y) > 0x7555)
            f->yaw_target = static_cast<int16_t>(y < 0 ? -0x7555 : 0x7555);
        // Far from the player, a fish that touches another swerves a quarter turn: with push_dir 0
        // a target of 0x1000 becomes 0x5000.
        if ((f->flags & kFishOverlap) && distance > 40.0f)
            f->yaw_target =
                static_cast<int16_t>(static_cast<int16_t>(f->yaw_target - f->push_dir) > 0 ? f->yaw_target + 0x4000
                                                                                           : f->yaw_target - 0x4000);
        f->pitch_target =
            static_cast<int16_t>(f->pitch_target + museum_fish_degrees(museum_fish_random_centered() * 20.0f));
        f->target_speed = std::fmax(cruise_pick(f), 0.1f);
        if (distance <= 40.0f)
            f->timer = f->timer_start = 60;
        else
            museum_fish_new_timer(f);
        new_glide_delay(f);
    } else if (museum_fish_exhibit != nullptr && museum_fish_exhibit->player_tank == f->tank) {
        if (museum_fish_startled(f, play)) {
            // The fish recoils backwards. A target of 0 also puts kingyo_move_glide straight into
            // its glide branch, which lifts the target to 0.05 again.
            f->target_speed = 0.0f;
            f->speed = -0.2f;
        } else if (std::fabs(f->speed) < 0.008f) {
            f->target_speed = cruise_pick(f);
        }
    } else {
        midwater_wall_turn(f, play);
    }
}
