/*
 * Steers fish along the length of their tank and poses them. sake_init leaves a behaviour pointer
 * in place, and sake_move calls it at the start of a step, so sake_swim or sake_sharp_turn settles
 * heading and bend before speed and position are worked out. End turns, weeds, walls, pushes and
 * the decision timer all steer by writing yaw_target, which the yaw then eases after. The
 * resulting bend feeds both the speed choice and the pose in sake_joint. A sharp wall turn
 * switches the pointer, and sake_start_swim switches it back.
 */
#include "actor/museum/museum_fish_sake.h"

#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdlib>

namespace {

float random01() { return random_float01(); }
float full_speed(const MuseumFish* f) { return f->params.cruise_speed + f->params.burst_speed; }
int16_t clamp_angle(int32_t v, int32_t m) { return static_cast<int16_t>(v > m ? m : (v < -m ? -m : v)); }
int16_t roomier(const MuseumFish* f) { return static_cast<int16_t>(f->room_back > f->room_front ? 0x8000 : 0); }

// The end turns: at the low-x end toward +x, at the high-x end toward -x, first a quarter toward
// the roomier side. True when the fish is at an end.
bool end_turn(MuseumFish* f, float margin_low, float margin_high, float* next_low, float* next_high, float base,
              float range) {
    // tail_offset is negative in the fish table, so subtracting it widens the margin: fish 22,
    // with -10 and a margin of 15, starts turning when less than 20 remains.
    const float tail = f->params.tail_offset * 0.5f;
    if (f->room_low_x < margin_low - tail) {
        if (f->yaw_target < 0) {
            // Yaw 0 faces +z and 0x4000 faces +x. A fish facing -x at 0xC000 gets 0 if the front
            // is roomier, or 0x8000 if the back is. Once the target is no longer negative, later
            // steps take the else branch and ease it on to +x.
            f->yaw_target = static_cast<int16_t>(f->yaw + 0x4000 - roomier(f));
            *next_high = base + random01() * range;
        } else {
            math_ease_angle(&f->yaw_target, 0x4000, 0.292893f, 1365, 91);
        }
        return true;
    }
    if (f->room_high_x < margin_high - tail) {
        if (f->yaw_target > 0) {
            f->yaw_target = static_cast<int16_t>(f->yaw - 0x4000 - roomier(f));
            *next_low = base + random01() * range;
        } else {
            math_ease_angle(&f->yaw_target, static_cast<int16_t>(0xC000), 0.292893f, 1365, 91);
        }
        return true;
    }
    return false;
}

} // namespace

bool sake_end_turn(MuseumFish* f, float margin_low, float margin_high, float* next_low, float* next_high, float base,
                   float range) {
    return end_turn(f, margin_low, margin_high, next_low, next_high, base, range);
}

// Leaves behaviour and the end margins unset. sake_init adds them, and sake_move calls behaviour
// without a null test.
void sake_common_init(MuseumFish* f) {
    f->yaw = f->yaw_target = static_cast<int16_t>(random01() * 65536.0f);
    museum_fish_skeleton_ct(f);
    f->depth_offset = 0.0f;
    f->velocity.y = 0.0f;
    f->speed = f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
    f->bob_phase = static_cast<int16_t>(random01() * 65536.0f);
    f->turn_rate = 0;
    f->swim_kind = 2;
    f->collider = f->nearest = nullptr;
    museum_fish_new_timer(f);
}

void sake_init(MuseumFish* f, PlayState* play) {
    sake_common_init(f);
    sake_slow_speed(f) = 0.08f;
    sake_end_margin_low(f) = sake_end_margin_high(f) = 15.0f;
    sake_start_swim(f, play);
}

// While overlapping, the pull back to the home depth is weakened so that it does not undo the
// height gap sake_keep_clear is opening.
void sake_ease_height(MuseumFish* f, float step) {
    if (f->flags & kFishOverlap)
        math_ease_f32_simple(&f->position.y, f->params.depth + f->depth_offset, 0.02f, 0.05f);
    else
        math_ease_f32_simple(&f->position.y, f->params.depth + f->depth_offset, 0.1f, step);
}

void sake_move(MuseumFish* f, PlayState* play) {
    f->behaviour(f, play);
    int16_t& phase = sake_depth_phase(f);
    phase = static_cast<int16_t>(phase + static_cast<int32_t>(random01() * 3.0f * f->speed * kFishDegree));
    f->depth_offset = 5.0f * angle_sin_f32(phase);
    sake_ease_height(f, 0.1f);
    math_decay_f32(&f->push_total, 0.25f, 0.05f);
    f->push_total = std::fmin(f->push_total, 1.0f);
    const int32_t bend = std::abs(f->bend);
    // The bend trails turn_rate, so a large bend that exceeds it means the turn is running out,
    // and the fish then aims for at least 0.8. Otherwise it follows target_speed for 80 steps of
    // the timer and then drifts toward the slow speed: a timer begun at 200 slows from 119.
    if (bend > 2730 && std::abs(f->turn_rate) < bend)
        math_ease_f32_simple(&f->speed, std::fmax(f->target_speed, 0.8f), 0.5f, 0.25f);
    else if (f->timer < f->timer_start - 80)
        math_ease_f32_simple(&f->speed, sake_slow_speed(f), 1.0f - f->params.drag, 0.0025f);
    else if (f->target_speed < f->speed)
        math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, 0.01f);
    else
        math_ease_f32_simple(&f->speed, f->target_speed, 0.2f, 0.02f);
    f->skeleton.frame.speed = 1.2f * f->speed + 0.25f;
    f->velocity.x = angle_sin_f32(f->yaw) * f->speed;
    f->velocity.z = angle_cos_f32(f->yaw) * f->speed;
    Vec3f drift;
    museum_fish_water_flow(&drift, f, play);
    f->position.x += drift.x + f->velocity.x;
    f->position.z += drift.z + f->velocity.z;
    museum_fish_animate(f);
    museum_fish_advance_phases(f);
    museum_fish_tank_bounds(f, play);
    f->timer = static_cast<int16_t>(f->timer - 1);
    // Applied last so that no earlier step can leave the fish lower: fish 22, with half_height
    // 6.2, stays at 48.8 or above.
    f->position.y = std::fmax(f->position.y, 55.0f - f->params.half_height);
}

void sake_start_swim(MuseumFish* f, PlayState*) {
    museum_fish_new_timer(f);
    f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
    f->behaviour = &sake_swim;
    sake_slow_speed(f) = 0.15f + museum_fish_random_edge(0.15f);
}

void sake_keep_clear(MuseumFish* f, float z_fraction) {
    const MuseumFish* n = f->nearest;
    if (n == nullptr) return;
    const float h = n->params.radius + f->params.radius;
    // k falls from 0.1 at equal z to 0 once the fish are h apart: radii of 15 and 9.5 give h 24.5,
    // so a z gap of 12.25 gives 0.05. Distance in x plays no part.
    const float k = 0.1f * std::fmax(h - std::fabs(n->position.z - f->position.z), 0.0f) / h;
    if (n->index != 35) {
        const float o = n->params.half_height + f->params.half_height;
        if (n->position.y < f->position.y && f->position.y - n->position.y < o)
            math_ease_f32_simple(&f->position.y, n->position.y + o + 2.0f, 0.2f, k);
        else if (n->position.y > f->position.y && n->position.y - f->position.y < o)
            math_ease_f32_simple(&f->position.y, n->position.y - o - 2.0f, 0.2f, k);
    }
    math_ease_f32_simple(&f->position.z, f->position.z > n->position.z ? n->position.z + h : n->position.z - h,
                         z_fraction, k);
}

void sake_weed_edge(MuseumFish* f) {
    f->position.z += 0.05f;
    // Moves the target away from straight back, 0x8000, in steps of 273 until it is at least
    // 20,023 from it: 28,672 becomes 28,399 and ends at 12,565.
    if (museum_fish_angle_gap(f->yaw_target, 0x8000) < 20023)
        f->yaw_target = static_cast<int16_t>(f->yaw_target + (f->yaw_target > 0 ? -273 : 273));
}

int16_t sake_roomier_turn(const MuseumFish* f) {
    const auto turn = static_cast<int32_t>(random01() * f->params.turn_range);
    const bool positive = angle_cos_f32(f->yaw) * (f->room_front - f->room_back) < 0.0f;
    return static_cast<int16_t>(f->yaw + (positive ? turn : -turn));
}

void sake_swim(MuseumFish* f, PlayState* play) {
    // Limits the turn per step by speed: 1,365 at full speed, 910 at two thirds of it or below.
    const float largest = std::fmax(std::fmax(f->speed / full_speed(f), 0.4f) * 5461.0f, 3640.0f) / 4.0f;
    f->turn_rate =
        static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.159104f, static_cast<int16_t>(largest), 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.085309f, 455, 45);
    sake_keep_clear(f, 0.1f);
    // An end turn outranks all the steering below, while the timer keeps running down. Swinging
    // over at one end redraws the other end's margin between 15 and 75, so laps differ in length.
    if (end_turn(f, sake_end_margin_low(f), sake_end_margin_high(f), &sake_end_margin_low(f), &sake_end_margin_high(f),
                 15.0f, 60.0f))
        return;
    if (f->flags & kFishTouchedWeed) {
        sake_weed_edge(f);
    } else if (f->flags & kFishWalls) {
        sake_wall_turn(f);
    } else if (sake_pushed(f)) {
        if (f->collider != nullptr && f->params.weight > f->collider->params.weight)
            math_ease_angle(&f->yaw_target, museum_fish_dodge_heading(f, play), 0.133975f, 455, 0);
    } else if (f->timer < 0) {
        f->yaw_target = sake_roomier_turn(f);
        museum_fish_new_timer(f);
        f->target_speed = f->params.cruise_speed + museum_fish_random_edge(f->params.burst_speed);
    }
}

// The target stays on the side of wall_dir that the yaw is already on. Low-x and high-x walls send
// the fish almost straight back, the others nearly parallel to the glass. At a high-x wall with
// wall_dir 0x4000 and yaw 16,000 the difference is -384, so the target is 16,384 + 34,589, which
// wraps to -14,563.
int16_t sake_wall_target(const MuseumFish* f) {
    const bool side = f->flags & (kFishWallLowX | kFishWallHighX);
    int32_t offset;
    if (static_cast<int16_t>(f->yaw - f->wall_dir) <= 0)
        offset = side ? 34589 : 48242;
    else
        offset = side ? 30947 : 17294;
    return static_cast<int16_t>(f->wall_dir + offset);
}

bool sake_pushed(const MuseumFish* f) {
    // Half the measure's full value: a measure held at 1 never passes half of a radius of 9 or more.
    return (f->flags & kFishOverlap) && f->push_total > 0.5f;
}

bool sake_sharp(int16_t from, int16_t to) { return museum_fish_angle_gap(from, to) > 8192; }

void sake_wall_turn(MuseumFish* f) {
    if (std::abs(f->turn_rate) > 8192 || std::abs(f->yaw_target - f->wall_dir) > 0x4000) return;
    const int16_t target = sake_wall_target(f);
    // Tested before yaw_target is replaced, or the gap would be zero. The new behaviour takes over
    // at the next step.
    if (sake_sharp(target, f->yaw_target)) f->behaviour = &sake_sharp_turn;
    f->yaw_target = target;
}

// Turns more gradually than sake_swim, with a limit of 682 against at least 910, and ignores
// neighbours, ends, weeds and walls until turn_rate drops below 546.
void sake_sharp_turn(MuseumFish* f, PlayState* play) {
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.069395f, 682, 22));
    math_ease_angle(&f->bend, f->turn_rate, 0.054258f, 227, 45);
    if (std::abs(f->turn_rate) < 546) sake_start_swim(f, play);
}

void sake_draw(MuseumFish* f, PlayState* play) { aroana_draw_with(f, play, 0.0f, &sake_joint); }

// arg must be the fish itself. The clamps act on the animation's angle and the bend together: a
// bend of 1,000 adds 500 to joint 1 and takes 2,000 off joint 2.
int32_t sake_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                   RotAngles* rotation, Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    if (joint == 1) {
        rotation->x = clamp_angle(rotation->x + static_cast<int32_t>(0.5f * f->bend), 2730);
        mtxstk_scale(1.0f, 1.0f + 0.035f * angle_sin_f32(static_cast<int16_t>(f->fin_phase + f->swim_phase)),
                     1.0f + 0.035f * angle_sin_f32(f->swim_phase), kMtxCompose);
    } else if (joint == 2) {
        rotation->y = clamp_angle(rotation->y - 2 * f->bend, 14563);
        mtxstk_scale(1.0f, 1.0f + 0.07f * angle_sin_f32(static_cast<int16_t>(f->swim_phase - 0x4000)),
                     1.0f + 0.07f * angle_sin_f32(static_cast<int16_t>(f->swim_phase + 0x4000)), kMtxCompose);
    }
    return 1;
}
