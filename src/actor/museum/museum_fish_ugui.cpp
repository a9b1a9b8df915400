/*
 * Drives a fish by timed decisions. ugui_move animates, lets ugui_brain act and then sets the
 * animation speed that the next call will use. When a decision falls due, the brain tries
 * approaching the player, turning from a wall, feeding and cruising in that order; the start
 * function it picks sets the targets and stores a behaviour, which runs each frame until replaced.
 * Behaviours change speed, yaw and pitch_target, and ugui_motion turns the result into movement,
 * so it comes last. The field counter is shared by feeding and turning away.
 */
#include "actor/museum/museum_fish_ugui.h"

#include "actor/museum/museum_fish_mechanics.h"
#include "game/m_lib.h"

#include <cmath>
#include <cstdlib>

namespace {

float random01() { return random_float01(); }
// The upper end of the random cruise speeds. ugui_move divides by it for tank 2 and index 24, so
// their parameters must not add up to zero.
float full_speed(const MuseumFish* f) { return f->params.cruise_speed + f->params.burst_speed; }
// The height just above the gravel mound under the fish, as a depth offset.
float gravel_offset(const MuseumFish* f) {
    const Vec3f& c = museum_tanks[f->tank].centre;
    // Taking the larger axis distance makes the mound a square pyramid around the tank centre.
    const float m = std::fmax(std::fabs(c.x - f->position.x), std::fabs(c.z - f->position.z));
    // Subtracting params.depth lets the motion step add it back. With radius 10, m 20 and depth 80
    // the offset is 3 + 65 - 3 - 80 = -15, which is a height of 65.
    return f->params.radius * 0.3f + 65.0f - m * 0.15f - f->params.depth;
}

} // namespace

void ugui_init(MuseumFish* f, PlayState*) {
    museum_fish_skeleton_ct(f);
    museum_fish_random_start(f);
    f->behaviour = &museum_fish_cruise;
    f->swim_kind = 0;
}

void ugui_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    ugui_brain(f, play);
    museum_fish_tank_bounds(f, play);
    float& anim_speed = f->skeleton.frame.speed;
    if (f->tank == 2) {
        // Runs from 1 at rest to 4 at full speed.
        anim_speed = f->speed * 3.0f / full_speed(f) + 1.0f;
    } else if (f->index == 24) {
        if (f->timer > f->timer_start - 10 && f->target_speed > 0.0f)
            anim_speed = f->speed * 4.0f / full_speed(f) + 1.25f;
        else
            math_ease_f32_simple(&anim_speed, f->speed * 2.0f + 0.5f, 0.2f, 0.1f);
    }
    museum_fish_advance_phases(f);
}

void ugui_brain(MuseumFish* f, PlayState* play) {
    if (museum_fish_decision_due(f)) {
        museum_fish_new_timer(f);
        if (museum_fish_notices_player(f)) {
            // Both values are quartered so that ugui_approach, which measures elapsed time as
            // timer_start minus timer, still sees a fresh interval: 200 and 200 become 50 and 50.
            // This has to follow museum_fish_new_timer.
            f->timer = static_cast<int16_t>(f->timer >> 2);
            f->timer_start = static_cast<int16_t>(f->timer_start >> 2);
            ugui_start_approach(f, play);
        } else if (museum_fish_wall_ahead(f)) {
            ugui_start_turn_away(f, play);
        } else if (ugui_wants_feed(f)) {
            ugui_start_feed(f, play);
        } else {
            ugui_new_cruise(f, play);
        }
    } else if (f->behaviour == &museum_fish_cruise && museum_fish_swims_into_obstacle(f)) {
        // Obstacles between decisions interrupt only a cruise; the other behaviours run on until
        // the next decision. The new timer gives the turn a full interval.
        museum_fish_new_timer(f);
        ugui_start_turn_away(f, play);
    }
    f->draw_offset.y = f->tank == 2 ? angle_sin_f32(f->bob_phase) * 0.2f : 0.0f;
    f->bob_phase = static_cast<int16_t>(f->bob_phase + 1820);
    f->behaviour(f, play);
    // The fmin makes this a brake only: a fish slower than 0.2 gets its own speed as the target
    // and is not sped up.
    if (std::abs(f->bend) > std::abs(f->turn_rate))
        math_ease_f32_simple(&f->speed, std::fmin(f->speed, 0.2f), 0.2f, 0.5f);
    math_ease_angle(&f->pitch, f->pitch_target, 0.051317f, 910, 91);
    // The target itself sinks back to level, so a behaviour that wants to hold a pitch must set it
    // again each frame, as ugui_feed does.
    math_ease_angle(&f->pitch_target, 0, 0.051317f, 455, 91);
    ugui_motion(f, play);
}

void ugui_motion(MuseumFish* f, PlayState* play) {
    if (f->index == 24 && f->behaviour != &ugui_approach)
        f->speed *= f->params.drag;
    else
        math_decay_f32(&f->speed, 1.0f - f->params.drag, 0.025f);
    ugui_motion_integrate(f, play, 1.0f);
}

void ugui_motion_integrate(MuseumFish* f, PlayState* play, float scale, void (*steer)(MuseumFish*), float lift_share) {
    f->velocity.x = scale * f->speed * angle_sin_f32(f->yaw);
    f->velocity.z = scale * f->speed * angle_cos_f32(f->yaw);
    ugui_motion_lift_limit(f);
    // velocity.y serves here as the step limit of the height, not as a signed velocity, so
    // ugui_motion_lift_limit has to run first.
    math_ease_f32_simple(&f->position.y, f->params.depth + f->depth_offset, 0.1f, f->velocity.y);
    ugui_motion_drift(f, play, steer, lift_share);
}

void ugui_motion_lift_limit(MuseumFish* f) {
    // The floor of 0.1 lets a level or resting fish still reach its depth, and fabs gives the same
    // limit for either pitch sign and for backward swimming.
    math_ease_f32(&f->velocity.y, std::fmax(std::fabs(angle_sin_f32(f->pitch) * f->speed), 0.1f), 0.1f, 0.1f, 0.005f);
}

void ugui_motion_drift(MuseumFish* f, PlayState* play, void (*steer)(MuseumFish*), float lift_share) {
    // Runs after the velocity is set and before it is added, so a change steer makes to it counts
    // in this frame. There is no null test.
    steer(f);
    Vec3f drift;
    museum_fish_water_flow(&drift, f, play);
    f->position.x += drift.x + f->velocity.x;
    f->position.z += drift.z + f->velocity.z;
    f->position.y = std::fmax(std::fmin(110.0f, f->position.y + drift.y * lift_share), 60.0f);
}

void ugui_new_cruise(MuseumFish* f, PlayState*) {
    ugui_pick_cruise(f, {30.0f, 20.0f, 2730, 40.0f, 30.0f, false, nullptr});
    // Reads the depth_offset that ugui_pick_cruise has just drawn, so the order matters. Only a
    // sixteenth of the climb angle is used.
    f->pitch_target =
        static_cast<int16_t>(museum_fish_climb_angle(f->params.depth + f->depth_offset - f->position.y, f->speed) >> 4);
    f->behaviour = &museum_fish_cruise;
}

void ugui_pick_cruise(MuseumFish* f, const CruiseStyle& style) {
    const float d = f->params.cruise_speed + random01() * f->params.burst_speed;
    // A fish already faster than the drawn speed keeps its old target_speed, though d still shapes
    // the depth and wobble below.
    if (f->speed < d) {
        if (style.on_faster != nullptr) style.on_faster(f);
        f->target_speed = d;
    }
    const float e = museum_fish_random_spread(10.0f);
    // The divisor is at least 1, so for slow fish the share is d itself: cruise 0.5 and burst 0.3
    // with d 0.6 give 0.6, not 0.75.
    const float share = d / std::fmax(1.0f, full_speed(f));
    f->depth_offset = e * share;
    // Restarts the height step limit from zero, so that the move to the new depth begins gently.
    f->velocity.y = 0.0f;
    float wobble;
    if (random01() > f->params.keep_turning) {
        f->yaw_target = static_cast<int16_t>(
            f->yaw_target + static_cast<int32_t>(museum_fish_random_spread(2.0f * f->params.turn_range)));
        const auto off = static_cast<int16_t>(f->yaw_target - f->yaw);
        // Small turns are widened by 3640, about 20 degrees, not set to it: an offset of 1000
        // becomes 4640.
        if (std::abs(off) < 3640) f->yaw_target = static_cast<int16_t>(f->yaw_target + (off >= 0 ? 3640 : -3640));
        wobble = share * style.turn_k + style.turn_c;
    } else {
        const auto off = static_cast<int16_t>(f->yaw_target - f->yaw);
        f->yaw_target = static_cast<int16_t>(f->yaw_target + (off <= 0 ? -style.keep_step : style.keep_step));
        wobble = style.keep_k * share + style.keep_c;
    }
    f->wiggle = static_cast<int16_t>(wobble * kFishDegree);
    const bool behind = static_cast<int16_t>(f->yaw - f->yaw_target) <= 0;
    f->wiggle_phase = static_cast<int16_t>(behind != style.flipped_phase ? 0x8000 : 0);
    f->flags &= ~(kFishAvoidPositive | kFishAvoidNegative);
}

void ugui_start_turn_away(MuseumFish* f, PlayState*) {
    // Ranges up to 15 degrees at full speed. A resting fish with full speed 1.5 gets 0.5 / 2 * 7.5
    // + 7.5 = 9.375 degrees.
    f->turn_limit = static_cast<int16_t>(((f->speed + 0.5f) / (full_speed(f) + 0.5f) * 7.5f + 7.5f) * kFishDegree);
    const auto size = static_cast<int32_t>(0x2000 + random01() * 75.0f * kFishDegree);
    bool positive = true;
    // The side taken last time wins over walls and overlaps, so repeated turns do not swing back
    // and forth. ugui_pick_cruise and ugui_face_player clear that memory.
    if (f->flags & kFishAvoidNegative)
        positive = false;
    else if (f->flags & kFishAvoidPositive)
        positive = true;
    else if (f->flags & kFishWalls)
        positive = static_cast<int16_t>(f->yaw - f->wall_dir) >= 0;
    else if (f->flags & kFishOverlap)
        positive = static_cast<int16_t>(f->push_dir - f->yaw) >= 0;
    const int32_t a = positive ? size : -size;
    f->yaw_target = static_cast<int16_t>(f->yaw_target + a);
    f->flags |= a <= 0 ? kFishAvoidNegative : kFishAvoidPositive;
    if (f->tank == 2) {
        const auto t = static_cast<int16_t>(f->yaw_target + 0x4000);
        if (t > 0x6000)
            f->yaw_target = static_cast<int16_t>(0xE000);
        else if (t > -0x6000)
            f->yaw_target = static_cast<int16_t>(0xA000);
    }
    f->target_speed = f->params.burst_speed * 0.7f + f->params.cruise_speed;
    // In one case of five the fish makes further moves of its own after this turn; ugui_turn_away
    // uses up the count.
    f->counter = random01() < 0.2f ? static_cast<int16_t>(1 + static_cast<int32_t>(random01() * 3.0f)) : int16_t{0};
    f->behaviour = &ugui_turn_away;
}

void ugui_turn_away(MuseumFish* f, PlayState* play) {
    if (std::abs(f->turn_rate) > 3640) math_ease_f32(&f->speed, f->target_speed, 0.051317f, 0.25f, 0.05f);
    math_ease_f32_simple(&f->target_speed, std::fmax(f->params.cruise_speed, 0.0f), 0.5f, 0.2f);
    math_ease_angle(&f->wiggle, 0, 0.159104f, 455, 45);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.105573f,
                                                        static_cast<int16_t>(f->turn_limit / 2), 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.119888f, 682, 45);
    // The turn counts as finished only when the heading is within 2 degrees and the fish has
    // almost stopped.
    if (museum_fish_angle_gap(f->yaw, f->yaw_target) < 364 && f->speed < 0.1f) {
        if (f->counter < 1) {
            museum_fish_start_turn(f, play);
        } else {
            if (museum_fish_wall_ahead(f))
                ugui_start_turn_away(f, play);
            else
                ugui_new_cruise(f, play);
            // If ugui_start_turn_away ran above, this lowers the counter it has just drawn. A
            // result of -1 acts like 0 in the test for less than 1.
            f->counter = static_cast<int16_t>(f->counter - 1);
        }
    }
}

bool ugui_wants_feed(const MuseumFish* f) {
    // Comes first because a feeding fish goes on by its counter alone, without the place and
    // chance tests below.
    if (f->behaviour == &ugui_feed) return f->counter > 0;
    if (f->tank != 2) return false;
    const Vec3f& c = museum_tanks[2].centre;
    const float m = std::fmax(std::fabs(c.x - f->position.x), std::fabs(c.z - f->position.z));
    return f->position.x < c.x + 20.0f && f->position.z > c.z - 10.0f &&
           f->position.y < f->params.radius * 0.5f + 75.0f - m * 0.15f && random01() > 0.2f;
}

void ugui_start_feed(MuseumFish* f, PlayState*) {
    f->pitch_target = 10922;
    f->depth_offset = gravel_offset(f);
    f->timer = static_cast<int16_t>((static_cast<int32_t>(museum_fish_random_edge(30.0f)) + 15) * 2);
    // The first bout draws 3 or 4 and each repeat takes one off, so a feed lasts four or five
    // bouts unless the player or a wall interrupts it.
    if (f->behaviour == &ugui_feed)
        f->counter = static_cast<int16_t>(f->counter - 1);
    else
        f->counter = static_cast<int16_t>(3 + static_cast<int32_t>(random01() * 2.0f));
    f->target_speed = 0.5f;
    f->behaviour = &ugui_feed;
}

void ugui_feed(MuseumFish* f, PlayState* play) {
    // Recomputed every frame, as the mound slopes and the height to hold changes while the fish
    // moves.
    f->depth_offset = gravel_offset(f);
    f->drift.x *= 0.1f;
    f->drift.y *= 0.1f;
    f->drift.z *= 0.1f;
    if (f->position.y > f->params.depth + f->depth_offset + 4.0f) {
        if (f->pitch_target < 7281) f->pitch_target = 7281;
        // Adds to the timer while the fish is still more than 4 above its feeding height, so the
        // way down does not use up the bout.
        f->timer = static_cast<int16_t>(f->timer + 1);
        math_ease_f32_simple(&f->target_speed, 0.5f, 0.6f, 0.5f);
    } else if (static_cast<int16_t>(f->pitch_target - f->pitch) <= 0) {
        // Once the nose has reached its target pitch, a fish moving forward is thrown back at
        // -0.2; the easing below then brings it forward again.
        if (f->speed > 0.0f)
            f->speed = -0.2f;
        else
            math_decay_f32(&f->target_speed, 0.2f, 0.1f);
    } else {
        math_ease_f32_simple(&f->target_speed, 0.2f, 0.5f, 0.4f);
    }
    if (f->pitch_target < 2730) f->pitch_target = 2730;
    // The steeper the fish stands, the less it swims ahead: at 60 degrees a target of 0.5 counts
    // as 0.25.
    math_ease_f32(&f->speed, f->target_speed * angle_cos_f32(f->pitch), 0.292893f, 0.25f, 0.05f);
    museum_fish_turn(f, play);
}

void ugui_start_approach(MuseumFish* f, PlayState* play) {
    f->velocity.y = 0.0f;
    int16_t heading, pitch;
    float distance;
    museum_fish_player_direction(f, play, &heading, &pitch, &distance);
    float a = full_speed(f);
    if (distance < 20.0f) {
        a *= 0.75f;
        f->target_speed = std::fmax(a, 0.5f);
    }
    if (a > f->speed) f->target_speed = a;
    // Near the player the reduced speed also gives a smaller wobble. A speed of 2 gives 7.5 + 20 =
    // 27.5 degrees.
    ugui_face_player(f, heading, pitch, static_cast<int16_t>((a * 0.125f * 30.0f + 20.0f) * kFishDegree));
    f->behaviour = &ugui_approach;
}

void ugui_face_player(MuseumFish* f, int16_t heading, int16_t pitch, int16_t wiggle) {
    const auto off = static_cast<int16_t>(heading - f->yaw);
    if (std::abs(off) < f->params.turn_range)
        f->yaw_target = heading;
    else
        f->yaw_target = static_cast<int16_t>(f->yaw + (off >= 0 ? f->params.turn_range : -f->params.turn_range));
    const float rise = random01() * 2.5f;
    f->depth_offset = std::fmin(std::fmax(f->depth_offset + (pitch < 0 ? rise : -rise), -10.0f), 10.0f);
    f->wiggle = wiggle;
    f->wiggle_phase = static_cast<int16_t>(random01() < 0.5f ? 0x4000 : 0xC000);
    f->flags &= ~(kFishAvoidPositive | kFishAvoidNegative);
}

void ugui_approach(MuseumFish* f, PlayState* play) {
    float distance;
    museum_fish_player_direction(f, play, nullptr, nullptr, &distance);
    // While the wobble is above 15 degrees it drives the speed. After it has faded the fish pushes
    // for the first 16 counts, then holds at least 0.4 until it is within 20 of the player, where
    // it just coasts.
    if (f->wiggle <= 2730) {
        if (f->timer > f->timer_start - 16)
            math_ease_f32(&f->speed, f->target_speed, 0.051317f, 0.5f, 0.05f);
        else if (distance > 20.0f)
            math_ease_f32_simple(&f->speed, std::fmax(f->speed, 0.4f), 0.25f, 0.05f);
    } else {
        math_ease_f32(&f->speed, f->target_speed, 0.133975f, museum_fish_wobble_speed_step(f->wiggle), 0.05f);
    }
    math_ease_angle(&f->wiggle, 0, 0.069395f, 136, 45);
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 1820);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.159104f, 1137, 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.159104f, 682, 45);
    if (!museum_fish_startled(f, play)) return;
    if (random01() < 0.9f) {
        // A negative speed backs the fish off along its heading. With timer_start at 10 the test
        // for the first 16 counts stays true, so ugui_approach eases toward the zero target
        // instead of returning to 0.4.
        f->speed = -0.3f - random01() * 0.3f;
        f->timer = f->timer_start = 10;
    } else {
        f->speed = -0.5f;
        f->timer = f->timer_start = static_cast<int16_t>(
            (f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range)) >> 3);
    }
    f->target_speed = 0.0f;
}
