/*
 * Swims a fish on top of helpers shared with other groups. Each tai_move call first runs the
 * function held in behaviour, which steers, and then uses the resulting turn_rate and bend to set
 * wobble, speed, position and animation speed. The behaviour is either tai_swim, which acts on at
 * most one reason to change course per frame, or tai_sharp_turn, which finishes a turn and hands
 * back through tai_start_swim. tai_init has to run first, since behaviour is called without a
 * test.
 */
#include "actor/museum/museum_fish_tai.h"

#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_sake.h"
#include "game/m_lib.h"

#include <cmath>
#include <cstdlib>

namespace {

float random01() { return random_float01(); }
// Takes 32 bits so that a sum past 32767 is cut to m instead of wrapping to the other sign first.
int16_t clamp_angle(int32_t v, int32_t m) { return static_cast<int16_t>(v > m ? m : (v < -m ? -m : v)); }

// A course change: one in ten reverses by 0x7000 toward the roomier side.
int16_t course_change(const MuseumFish* f) {
    if (random01() < 0.1f) {
        const bool front_roomier = f->room_front >= f->room_back;
        // The sign makes the swing head toward yaw 0 when the front has at least as much room:
        // 0x1000 becomes 0x1000 - 0x7000 = -0x6000. Staying below 0x8000 keeps the wrapped
        // difference on the chosen side.
        const bool positive = f->yaw < 0 ? front_roomier : !front_roomier;
        return static_cast<int16_t>(f->yaw + (positive ? 0x7000 : -0x7000));
    }
    return sake_roomier_turn(f);
}

} // namespace

void tai_init(MuseumFish* f, PlayState* play) {
    sake_common_init(f);
    sake_end_margin_low(f) = 30.0f;
    tai_start_swim(f, play);
}

void tai_move(MuseumFish* f, PlayState* play) {
    f->behaviour(f, play);
    int16_t& phase = sake_depth_phase(f);
    // Even at speed 0 the phase creeps on by 0.1 degree, so the height target never stops swaying
    // within 5 units.
    phase = static_cast<int16_t>(phase + static_cast<int32_t>((random01() * 3.0f * f->speed + 0.1f) * kFishDegree));
    f->depth_offset = 5.0f * angle_sin_f32(phase);
    sake_ease_height(f, 0.125f);
    const int32_t turn = std::abs(f->turn_rate);
    if (turn <= 3640) {
        if (f->flags & kFishOverlap)
            math_ease_angle(&f->wiggle, 910, 0.051317f, 455, 45);
        else
            math_ease_angle(&f->wiggle, static_cast<int16_t>(std::fmax(30.0f * f->speed, 0.0f) * kFishDegree),
                            0.133975f, 910, 91);
    } else {
        math_ease_angle(&f->wiggle, static_cast<int16_t>(std::fmax(5.0f * f->speed, 0.0f) * kFishDegree), 0.133975f,
                        455, 91);
    }
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 910);
    // Straight swimming also takes this branch, as 0 - 0 is below 910. The fish brakes only while
    // the bend lags by 910 or more in a turn of up to 10922: turn 3000 with bend 1000 eases toward
    // 0.16.
    if (turn > 10922 || static_cast<int16_t>(turn - std::abs(f->bend)) < 910) {
        math_ease_f32_simple(&f->accel, 0.05f, 0.1f, 0.005f);
        math_ease_f32_simple(&f->speed, std::fmax(f->target_speed, f->params.cruise_speed), 0.05f, f->accel);
    } else {
        math_decay_f32(&f->accel, 0.1f, 0.002f);
        math_ease_f32_simple(&f->speed, 0.16f, 1.0f - f->params.drag, 0.001f);
    }
    f->velocity.x = angle_sin_f32(f->yaw) * f->speed;
    f->velocity.z = angle_cos_f32(f->yaw) * f->speed;
    Vec3f drift;
    museum_fish_water_flow(&drift, f, play);
    f->position.x += drift.x + f->velocity.x;
    f->position.z += drift.z + f->velocity.z;
    museum_fish_animate(f);
    f->skeleton.frame.speed = 1.5f * f->speed + 0.05f;
    math_decay_f32(&f->push_total, 0.25f, 0.05f);
    f->push_total = std::fmin(f->push_total, 1.0f);
    museum_fish_advance_phases(f);
    museum_fish_tank_bounds(f, play);
    f->timer = static_cast<int16_t>(f->timer - 1);
    f->position.y = std::fmax(f->position.y, 55.0f - f->params.half_height);
}

void tai_start_swim(MuseumFish* f, PlayState*) {
    // Has to be tested before behaviour is overwritten: only the end of a sharp turn brings a new
    // timer and target speed.
    if (f->behaviour == &tai_sharp_turn) {
        museum_fish_new_timer(f);
        f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
    }
    f->behaviour = &tai_swim;
}

void tai_swim(MuseumFish* f, PlayState* play) {
    // Last frame's turn_rate sets the step limit: with turn_range 16384 and turn_rate 10000, s is
    // 3752 and the limit 938. The clamp keeps the limit between 227 and 1137.
    const float s =
        std::fmin(std::fmax(0.75f * f->params.turn_range / 32749.0f * std::abs(f->turn_rate), 910.0f), 4551.0f);
    f->turn_rate = static_cast<int16_t>(
        math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.085309f, static_cast<int16_t>(s / 4.0f), 22));
    math_ease_angle(&f->bend, f->turn_rate, 0.039815f, 227, 22);
    sake_keep_clear(f, 0.05f);
    float& margin = sake_end_margin_low(f);
    if (sake_end_turn(f, margin, margin, &margin, &margin, 30.0f, 80.0f)) return;
    if (f->flags & kFishTouchedWeed) {
        sake_weed_edge(f);
    } else if (f->flags & kFishWalls) {
        tai_wall_turn(f);
    } else if (sake_pushed(f)) {
        if (f->collider != nullptr && f->collider->params.weight > f->params.weight)
            math_ease_angle(&f->yaw_target, museum_fish_dodge_heading(f, play), 0.133975f, 455, 0);
    } else if (f->timer < 0) {
        // The timer keeps falling while a branch above takes the frame, so an overdue course
        // change comes on the first free one.
        f->yaw_target = f->yaw;
        f->yaw_target = course_change(f);
        museum_fish_new_timer(f);
        f->target_speed = f->params.cruise_speed + museum_fish_random_edge(f->params.burst_speed);
    }
}

void tai_wall_turn(MuseumFish* f) {
    if (std::abs(f->turn_rate) > 8192) return;
    const int16_t target = sake_wall_target(f);
    // Compares with the old yaw_target, so it must stay ahead of the assignment below.
    if (sake_sharp(target, f->yaw_target)) f->behaviour = &tai_sharp_turn;
    f->yaw_target = target;
}

void tai_sharp_turn(MuseumFish* f, PlayState* play) {
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.292893f, 682, 22));
    math_ease_angle(&f->bend, f->turn_rate, 0.256504f, 227, 22);
    // Walls, weed and pushes are ignored until turn_rate is down to 545, about 3 degrees.
    if (std::abs(f->turn_rate) <= 545) tai_start_swim(f, play);
}

void tai_draw(MuseumFish* f, PlayState* play) { aroana_draw_with(f, play, 0.0f, &tai_joint); }

int32_t tai_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                  RotAngles* rotation, Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    if (joint == 1)
        rotation->x = clamp_angle((rotation->x + f->bend) >> 3, 2730);
    else if (joint == 2)
        rotation->y = clamp_angle(rotation->y - static_cast<int32_t>(1.5f * f->bend), 0x4000);
    return 1;
}
