/*
 * Moves, steers and draws the mid-water fish groups of the museum tanks through one shared step
 * that branches on the group where they differ. midwater_init sets a fish up and installs a wander
 * procedure in behaviour. midwater_move runs that procedure first, so headings and target speed
 * are settled before pitch and speed are eased, the position is advanced and the height is held
 * within the group's band. Meeting a wall swaps the wander for a turning procedure, which puts the
 * wander back once the turn has died down. Angles are 16-bit and wrap, and a positive pitch points
 * down. Drawing reads the bend and pitch lag that the step left in the fish and turns them into
 * joint rotations.
 */
#include "actor/museum/museum_fish_midwater.h"

#include "actor/museum/museum_fish_mechanics.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdlib>

namespace {

float random01() { return random_float01(); }
// The top of the range midwater_cruise_start draws from; wall turns, heavy pushes and steep
// pitches aim for it.
float full_speed(const MuseumFish* f) { return f->params.cruise_speed + f->params.burst_speed; }
int16_t heading_of(float dx, float dz) { return static_cast<int16_t>(angle_atan2_s16(dz, dx)); }

// Guppy and medaka have no wander of their own and get oikawa_wander, so what sets them apart has
// to come from the group tests inside the shared functions.
MuseumFishProc wander_of(MidwaterGroup g) {
    if (g == kKingyo) return &kingyo_wander;
    if (g == kDojyo) return &dojyo_wander;
    return &oikawa_wander;
}
MuseumFishProc turning_of(MidwaterGroup g) {
    if (g == kKingyo) return &kingyo_turning;
    if (g == kDojyo) return &dojyo_turning;
    return &oikawa_turning;
}
// Both conditions matter: another group in tank 2 takes the ordinary path, and so does an oikawa
// in another tank.
bool in_river(const MuseumFish* f) { return midwater_group(f) == kOikawa && f->tank == 2; }

void animation_speed(MuseumFish* f, MidwaterGroup g) {
    float& anim = f->skeleton.frame.speed;
    const float s = f->speed;
    switch (g) {
    case kOikawa:
        // In tank 2 the rate is set outright, so at speed 1 it is 3.0 at once; elsewhere it eases
        // toward 2.5.
        if (f->tank == 2)
            anim = 2.0f * s + 1.0f;
        else
            math_ease_f32_simple(&anim, 2.0f * s + 0.5f, 0.2f, 0.1f);
        break;
    case kGupi:
        // While the guppy is still gaining speed its animation jumps to the faster rate; once
        // within 0.01 of the target it eases back to the normal one.
        if (s < f->target_speed - 0.01f && f->target_speed > 0.1f)
            anim = 3.0f * s + 0.5f;
        else
            math_ease_f32_simple(&anim, 2.0f * s + 0.5f, 0.2f, 0.1f);
        // Three degrees a step, so the phase comes round in about 120 steps.
        f->swim_phase = static_cast<int16_t>(f->swim_phase + museum_fish_degrees(3.0f));
        break;
    case kMedaka: math_ease_f32_simple(&anim, 2.0f * s + 0.5f, 0.2f, 0.1f); break;
    case kKingyo:
        kingyo_move_glide(f);
        f->swim_phase = static_cast<int16_t>(f->swim_phase + museum_fish_degrees(3.0f));
        break;
    case kDojyo: dojyo_animation(f); break;
    }
}

// The guppy moves its preferred depth by 5-15 one time in ten instead of turning, within 85-115.
void gupi_shift_depth(MuseumFish* f, float sign) {
    f->depth_offset = std::fmin(std::fmax(f->depth_offset + sign * (5.0f + 10.0f * random01()), 85.0f), 115.0f);
}

// Runs after the height was clamped to the top of the band, and turns the fish down by 30 degrees
// (0x1555).
void band_top(MuseumFish* f, PlayState* play, MidwaterGroup g) {
    switch (g) {
    case kGupi:
        // A target already pointing down is left alone. When the one-in-ten case raises the band
        // instead, the target stays level or upward, so a climbing fish goes on into the new room;
        // at the 115 limit it simply draws again.
        if (f->pitch_target <= 0) {
            if (random01() < 0.9f)
                f->pitch_target = 0x1555;
            else
                gupi_shift_depth(f, 1.0f);
        }
        // A guppy keeping to a lower band turns without a ripple: with a preferred depth of 100 it
        // is held at 100 minus its radius and fails both tests.
        if (f->depth_offset > 110.0f || f->position.y >= 114.5f - f->params.radius) museum_fish_ripple(f, play);
        break;
    case kMedaka: f->pitch_target = 0x1555; break;
    default:
        museum_fish_ripple(f, play);
        f->pitch_target = 0x1555;
        break;
    }
}

void band_bottom(MuseumFish* f, MidwaterGroup g) {
    // A fish already level or climbing keeps its target, so the random draw below is made only for
    // one still heading down.
    if (f->pitch_target <= 0) return;
    if (g == kGupi && !(random01() < 0.9f))
        gupi_shift_depth(f, -1.0f);
    else
        f->pitch_target = -0x1555;
}

// The pitch of a decision when the current one is steeper than the group's limit.
void decision_pitch(MuseumFish* f, float r1, MidwaterGroup g) {
    // The limits are 20 degrees for guppy and medaka and 50 for the others.
    const int32_t limit = (g == kGupi || g == kMedaka) ? 0xE38 : 0x238E;
    if (std::abs(static_cast<int32_t>(f->pitch_target)) <= limit) return;
    // r1 is the draw that also sized the yaw turn, so a value near 0.3 makes both changes small.
    // With r1 = 0.8 and a centred draw of 0.25 the new pitch is a quarter of turn_range.
    auto v = static_cast<int32_t>(museum_fish_random_centered() * 2.0f * f->params.turn_range * (r1 - 0.3f));
    // A guppy gets at least 5 degrees of slope, and an exact zero becomes a climb.
    if (g == kGupi && std::abs(v) < 0x38E) v = v <= 0 ? -0x38E : 0x38E;
    f->pitch_target = static_cast<int16_t>(v);
}

} // namespace

// The index is used unchecked, and the table's group must be one of the MidwaterGroup values for
// the switches here to choose correctly.
MidwaterGroup midwater_group(const MuseumFish* f) {
    return static_cast<MidwaterGroup>(museum_fish_table[f->index].group);
}

void midwater_init(MuseumFish* f, PlayState* play) {
    const MidwaterGroup g = midwater_group(f);
    f->yaw = f->yaw_target = museum_fish_random_angle();
    museum_fish_skeleton_ct(f);
    f->speed = f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
    // Only the guppy and the loach have bands that depend on this; the guppy starts with its band
    // at the highest setting.
    f->depth_offset = g == kGupi ? 115.0f : 110.0f;
    f->velocity.y = 0.0f;
    f->pitch = f->pitch_target =
        static_cast<int16_t>(museum_fish_random_centered() * 2.0f * static_cast<float>(f->params.turn_range));
    f->draw_offset = {0.0f, 0.0f, 0.0f};
    if (g != kKingyo) f->bob_phase = museum_fish_random_angle();
    f->turn_rate = 0;
    f->swim_kind = 6;
    f->timer = static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
    if (g == kKingyo) {
        f->timer_start = f->timer;
        kingyo_glide_delay(f) = static_cast<int16_t>(random01() * 130.0f);
    }
    // Comes last because it reads the timer and, outside the river, draws the target speed again.
    // A river fish with a timer of zero or more keeps the one set above.
    midwater_cruise_start(f, play);
}

void oikawa_init(MuseumFish* f, PlayState* play) { midwater_init(f, play); }

// Also ends a wall turn. A river fish gets a new speed here only when its timer has run out, so a
// turn in the middle of a period doesn't disturb its pace.
void midwater_cruise_start(MuseumFish* f, PlayState*) {
    f->behaviour = wander_of(midwater_group(f));
    if (in_river(f)) {
        if (f->timer < 0) f->target_speed = f->params.cruise_speed + museum_fish_random_edge(f->params.burst_speed);
        return;
    }
    f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
}

// Gives the lowest and highest height for the fish's centre, with the radius taken off both ends.
// The guppy's band is 30 high and hangs from its preferred depth: at 115 it runs from 85 + r to
// 115 - r.
void midwater_band(const MuseumFish* f, float* low, float* high) {
    const float r = f->params.radius, d = f->depth_offset;
    switch (midwater_group(f)) {
    case kGupi: *low = d - 30.0f + r, *high = d - r; break;
    case kMedaka: *low = r + 70.0f, *high = 100.0f - r; break;
    case kKingyo: *low = r + 60.0f, *high = 115.0f - r; break;
    case kDojyo: *low = r + 50.0f, *high = d - r; break;
    default: *low = r + 55.0f, *high = 115.0f - r; break;
    }
}

void midwater_move(MuseumFish* f, PlayState* play) {
    const MidwaterGroup g = midwater_group(f);
    // Must come before the pitch step: the loach's pitch step uses the wiggle and phase that its
    // behaviour has just set.
    f->behaviour(f, play);
    if (g == kDojyo) {
        dojyo_pitch_step(f);
    } else {
        const auto left = static_cast<int16_t>(math_ease_angle(&f->pitch, f->pitch_target, 0.054258406f, 0x13E, 0x2D));
        // The lag follows what the pitch ease returned, so it trails the pitch change; the guppy
        // and kingyo tails roll by it.
        math_ease_angle(&midwater_pitch_lag(f), left, 0.08530879f, 0xE3, 0x2D);
    }
    // Speeding up is gentler than slowing down, except that kingyo gains speed faster than the
    // rest.
    if (f->speed <= f->target_speed) {
        const bool kingyo = g == kKingyo;
        math_ease_f32_simple(&f->speed, f->target_speed, kingyo ? 0.25f : 0.1f, kingyo ? 0.05f : 0.02f);
    } else {
        math_ease_f32_simple(&f->speed, f->target_speed, 0.2f, 0.05f);
    }
    // A pitch beyond 50 degrees pulls the target speed toward full, or twice full for the loach. A
    // negative target, which moves the fish backwards, is instead run down while the pitch levels
    // out; medaka is kept out of that branch.
    if (f->target_speed >= 0.0f || g == kMedaka) {
        if (std::abs(static_cast<int32_t>(f->pitch)) > 0x238E)
            math_ease_f32_simple(&f->target_speed, g == kDojyo ? 2.0f * full_speed(f) : full_speed(f), 0.2f, 0.1f);
    } else {
        math_decay_f32(&f->target_speed, 0.1f, 0.05f);
        math_ease_angle(&f->pitch_target, 0, 0.10557282f, 0x111, 0x5B);
    }
    // The cosine keeps the length of the velocity equal to the speed. At speed 1 and a pitch of 30
    // degrees the fish sinks 0.5 and covers about 0.87 horizontally.
    const float cp = angle_cos_f32(f->pitch);
    f->velocity = {f->speed * angle_sin_f32(f->yaw) * cp, -f->speed * angle_sin_f32(f->pitch),
                   f->speed * angle_cos_f32(f->yaw) * cp};
    Vec3f drift{};
    museum_fish_water_flow(&drift, f, play);
    // The drift moves the fish but isn't stored in its velocity.
    f->position.x += drift.x + f->velocity.x;
    f->position.y += drift.y + f->velocity.y;
    f->position.z += drift.z + f->velocity.z;
    museum_fish_animate(f);
    animation_speed(f, g);
    f->pivot = f->position;
    museum_fish_tank_bounds(f, play);
    float low = 0.0f, high = 0.0f;
    midwater_band(f, &low, &high);
    if (g == kDojyo) {
        dojyo_band(f, play, low, high);
    } else if (f->position.y < low) {
        f->position.y = low;
        band_bottom(f, g);
    } else if (f->position.y > high) {
        f->position.y = high;
        band_top(f, play, g);
    } else {
        // The timer runs only on steps spent inside the band, so a fish held at either edge puts
        // off its next decision. dojyo_band does the same for the loach.
        f->timer = static_cast<int16_t>(f->timer - 1);
    }
    // Last, so that the fixed angles set by the band functions and the decisions are cut to what
    // this fish may pitch.
    const int32_t range = f->params.turn_range;
    f->pitch_target = museum_fish_clamp_angle(f->pitch_target, -range, range);
}

void oikawa_move(MuseumFish* f, PlayState* play) { midwater_move(f, play); }

// The phase and wiggle have to be updated before the yaw ease, because museum_fish_wobbled_target
// reads both. The wobble grows with speed: at 0.5 and 35 per unit it is 17.5 degrees. The bend
// then trails the turn rate and later curves the body in the joint callbacks.
void midwater_steer(MuseumFish* f, int16_t phase_step, float per_speed, int16_t largest) {
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + phase_step);
    f->wiggle = museum_fish_degrees(f->speed * per_speed);
    f->turn_rate =
        static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.1591036f, largest, 0x2D));
    math_ease_angle(&f->bend, f->turn_rate, 0.08530879f, 0x38E, 0x2D);
}

// Returns the draw that sizes both the yaw and the pitch change, so the caller must pass the same
// value to both. The new timer is what stops the next step from deciding again.
float midwater_decide(MuseumFish* f) {
    const float r1 = random01();
    museum_fish_new_timer(f);
    f->target_speed = f->params.cruise_speed + museum_fish_random_edge(f->params.burst_speed);
    return r1;
}

void midwater_decision_turn(MuseumFish* f, float r1) {
    // Runs from -27 to just under 63 degrees: 0.8 gives 45 and 0.1 gives -18. The coin toss below
    // then makes left and right equally likely.
    const int32_t turn = museum_fish_degrees((r1 - 0.3f) * 90.0f);
    f->yaw_target = static_cast<int16_t>(random01() >= 0.5f ? f->yaw_target - turn : f->yaw_target + turn);
}

// The wander's reactions after its steering: walls, collisions, decisions and heavy pushes.
void midwater_react(MuseumFish* f, PlayState* play) {
    const MidwaterGroup g = midwater_group(f);
    // The order is a priority. Walls win over touching fish, and both win over a timer that has
    // run out, which stays negative so that the decision is made on the first step without either.
    if (f->flags & kFishWalls) {
        midwater_wall_turn(f, play);
    } else if (f->flags & kFishOverlap) {
        // The heading is eased toward the dodge rather than set, so a short touch bends the course
        // only a little.
        math_ease_angle(&f->yaw_target, museum_fish_dodge_heading(f, play), 0.29289323f, 0xAAA, 0x5B);
    } else if (f->timer < 0) {
        const float r1 = midwater_decide(f);
        if (g == kKingyo) kingyo_glide_delay(f) = static_cast<int16_t>(random01() * 130.0f);
        if (in_river(f) && f->target_speed < f->params.cruise_speed + f->params.burst_speed / 2.0f) {
            // A slow river fish holds against the current five decision periods long.
            f->yaw_target = heading_of(-f->drift.x, -f->drift.z);
            f->timer = static_cast<int16_t>(f->timer * 5);
        }
        // River fish pass through here too, so the heading against the current is still swung by
        // the random turn.
        midwater_decision_turn(f, r1);
        decision_pitch(f, r1, g);
    } else if (g != kDojyo && f->push_total > f->params.radius * 30.0f) {
        const Vec3f& c = museum_tanks[f->tank].centre;
        // Points from the tank's centre out through the fish, give or take 45 degrees.
        f->yaw_target = static_cast<int16_t>(heading_of(f->position.x - c.x, f->position.z - c.z) +
                                             museum_fish_degrees(museum_fish_random_centered() * 90.0f));
        // Cleared so that the reaction waits for another 30 radii of pushing instead of firing on
        // the next step.
        f->push_total = 0.0f;
        museum_fish_new_timer(f);
        // Half a normal period, so the burst at full speed is soon followed by a fresh decision.
        f->timer = f->timer_start = static_cast<int16_t>(f->timer >> 1);
        f->target_speed = full_speed(f);
    }
}

void oikawa_wander(MuseumFish* f, PlayState* play) {
    midwater_steer(f, 0x555, 35.0f, 0x555);
    midwater_react(f, play);
}

void oikawa_turning(MuseumFish* f, PlayState* play) {
    midwater_steer(f, 0x555, 15.0f, 0x555);
    // The turn counts as finished when the yaw ease returns less than one degree. Until then
    // midwater_react isn't called, so walls, other fish and the timer cause no new reaction here.
    if (std::abs(static_cast<int32_t>(f->turn_rate)) < 0xB6) midwater_cruise_start(f, play);
}

void midwater_wall_turn(MuseumFish* f, PlayState*) {
    const MidwaterGroup g = midwater_group(f);
    // Swings to 115 degrees off the wall direction, on the side the fish already faces. The cast
    // wraps the difference: with wall_dir 0, a yaw of 0x1000 gives 0x51C7 and a yaw of -0x1000
    // gives -0x51C7.
    f->yaw_target = static_cast<int16_t>(static_cast<int16_t>(f->yaw - f->wall_dir) > 0 ? f->wall_dir + 0x51C7
                                                                                        : f->wall_dir - 0x51C7);
    f->behaviour = turning_of(g);
    if (in_river(f)) {
        // A river fish keeps its pace through the turn unless it was going backwards; the fmax
        // then keeps the new target from falling below zero.
        if (f->target_speed < 0.0f)
            f->target_speed =
                f->params.cruise_speed + std::fmax(random01() * f->params.burst_speed, -f->params.cruise_speed);
        return;
    }
    f->target_speed = full_speed(f);
}

// The pitch turns about a point 1.5 pivot offsets ahead of the position, and the model is then set
// back by half an offset, so a level fish sits one offset ahead. The scale is composed last and so
// leaves these distances alone. pitch_k softens the drawn pitch: 0.7 shows 30 degrees as 21.
void midwater_matrix(const MuseumFish* f, float pitch_k) {
    const float po = f->params.pivot_offset;
    mtxstk_translate(f->position.x, f->position.y, f->position.z, 0);
    mtxstk_rotate_y(f->yaw, kMtxCompose);
    mtxstk_translate(0.0f, 0.0f, 1.5f * po, kMtxCompose);
    mtxstk_rotate_x(static_cast<int16_t>(static_cast<int32_t>(pitch_k * static_cast<float>(f->pitch))), kMtxCompose);
    mtxstk_translate(0.0f, 0.0f, -0.5f * po, kMtxCompose);
    mtxstk_scale(f->params.scale, f->params.scale, f->params.scale, kMtxCompose);
}

namespace {
void draw_midwater(MuseumFish* f, PlayState* play, float pitch_k, KeyframeJointCallback joint) {
    mtxstk_push();
    midwater_matrix(f, pitch_k);
    museum_fish_draw_skeleton_here(f, play, joint);
    mtxstk_pop();
}

// Joint 1 of every mid-water fish but the loach, and the bend of joint 2.
void body_joint(const MuseumFish* f, RotAngles* r) {
    const int32_t b = f->bend;
    r->x = museum_fish_clamp_angle(r->x + b, -0x1555, 0x1555);
    r->y = museum_fish_clamp_angle(r->y + b, -0x1555, 0x1555);
}
// Bends against joint 1, and harder sideways, which gives the body an S shape. A bend of 512 adds
// 512 to both angles of joint 1 but takes 1536 from y and 256 from x here.
void tail_bend(const MuseumFish* f, RotAngles* r, int32_t y_limit) {
    const int32_t b = f->bend;
    r->y = museum_fish_clamp_angle(r->y - 3 * b, -y_limit, y_limit);
    r->x = museum_fish_clamp_angle(r->x - (b >> 1), -0x1555, 0x1555);
}
} // namespace

void oikawa_draw(MuseumFish* f, PlayState* play) { draw_midwater(f, play, 0.7f, &oikawa_joint); }
void gupi_draw(MuseumFish* f, PlayState* play) { draw_midwater(f, play, 0.7f, &gupi_joint); }
void medaka_draw(MuseumFish* f, PlayState* play) { draw_midwater(f, play, 0.75f, &oikawa_joint); }
void kingyo_draw(MuseumFish* f, PlayState* play) { draw_midwater(f, play, 0.75f, &kingyo_joint); }

int32_t oikawa_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                     RotAngles* rotation, Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    if (joint == 1) body_joint(f, rotation);
    if (joint == 2) tail_bend(f, rotation, 0x2AAA);
    return 1;
}

// Shared by guppy and kingyo, which differ in the y limit and in the tail's length scale.
void gupi_tail_joint(const MuseumFish* f, RotAngles* r, int32_t y_limit, float scale_z) {
    // A fish gaining speed beats its tail wider: 0.25 below the target makes the animated y angle
    // 1.5 times as large. This comes before tail_bend so that the bend isn't enlarged and the
    // limit still holds.
    if (f->speed < f->target_speed - 0.001f)
        r->y = static_cast<int16_t>(r->y + static_cast<int32_t>(2.0f * (f->target_speed - f->speed) * r->y));
    tail_bend(f, r, y_limit);
    r->z = static_cast<int16_t>(r->z + static_cast<int32_t>(-1.3f * midwater_pitch_lag(f)));
    mtxstk_scale(1.05f, 1.1f, scale_z, kMtxCompose);
}

int32_t gupi_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                   RotAngles* rotation, Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    if (joint == 1) body_joint(f, rotation);
    if (joint == 2) gupi_tail_joint(f, rotation, 0x2AAA, 1.0f);
    return 1;
}

int32_t kingyo_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                     RotAngles* rotation, Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    if (joint == 1) body_joint(f, rotation);
    if (joint == 2) gupi_tail_joint(f, rotation, 0x38E3, 1.1f);
    return 1;
}

// Group 12, the loach: its wobble, pitch, animation and dive steps, which the shared move runs;
// its draw is in its own file.

namespace {

// The wobble with the pitch's cosine and the loach's eases.
void loach_steer(MuseumFish* f, float per_speed) {
    f->wiggle = museum_fish_degrees(f->speed * per_speed);
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 0x71C);
    // The cosine fades the sideways wobble as the loach tilts, while dojyo_pitch_step takes up the
    // sine share. Level, all of it goes into yaw; at 80 degrees about 0.17 is left there and 0.98
    // goes into pitch.
    const auto target = static_cast<int16_t>(
        f->yaw_target +
        static_cast<int32_t>(angle_cos_f32(f->pitch) * angle_sin_f32(f->wiggle_phase) * static_cast<float>(f->wiggle)));
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, target, 0.08530879f, 0x2AA, 0x2D));
    math_ease_angle(&f->bend, f->turn_rate, 0.06939512f, 0x1C7, 0x2D);
}
} // namespace

void dojyo_pitch_step(MuseumFish* f) {
    const auto target = static_cast<int16_t>(
        f->pitch_target +
        static_cast<int32_t>(angle_sin_f32(f->wiggle_phase) * static_cast<float>(f->wiggle) * angle_sin_f32(f->pitch)));
    const auto left = static_cast<int16_t>(math_ease_angle(&f->pitch, target, 0.0513167f, 0x38E, 0x5B));
    math_ease_angle(&midwater_pitch_lag(f), left, 0.0513167f, 0x38E, 0x5B);
}

void dojyo_animation(MuseumFish* f) {
    float& anim = f->skeleton.frame.speed;
    // The threshold is 15 degrees, so the 10-degree slopes of resting keep the calm animation and
    // let the sideways draw offset fade.
    if (std::abs(static_cast<int32_t>(f->pitch_target)) > 0xAAA) {
        math_ease_f32_simple(&anim, 3.0f * f->speed + 1.5f, 0.2f, 0.1f);
        math_ease_f32_simple(&f->draw_offset.x, 1.0f, 0.1f, 0.02f);
    } else {
        math_ease_f32_simple(&anim, 1.5f * f->speed + 0.5f, 0.2f, 0.1f);
        math_decay_f32(&f->draw_offset.x, 0.1f, 0.02f);
    }
}

// The count is -1 while resting and above zero while another climb is owed. A trip sets it to 1
// and climbs; back at the bottom it climbs again and drops to 0; the next time it rests at -1.
// From rest, arriving at the bottom starts a new trip half the time.
void dojyo_band(MuseumFish* f, PlayState* play, float low, float high) {
    int16_t& count = dojyo_surface_count(f);
    if (f->position.y < low) {
        f->position.y = low;
        if (f->pitch_target <= 0) return;
        if (random01() >= 0.5f || count >= 0) {
            if (count <= 0) {
                // Resting near the bottom.
                count = -1;
                f->pitch_target = -0x71C;
                // Lowers the top of the band to 75 minus the radius, which keeps the resting loach
                // near the bottom; 110 opens the way up again.
                f->depth_offset = 75.0f;
            } else {
                f->pitch_target = -0x38E3;
                count = static_cast<int16_t>(count - 1);
                f->depth_offset = 110.0f;
            }
        } else {
            // A new surfacing trip.
            f->pitch_target = -0x38E3;
            f->depth_offset = 110.0f;
            count = 1;
        }
    } else if (f->position.y > high) {
        f->position.y = high;
        // A resting loach meets its lowered top here and tips down by only 10 degrees, without a
        // ripple. On a trip it dives at 80.
        if (f->depth_offset <= 100.0f) {
            f->pitch_target = 0x71C;
        } else {
            f->pitch_target = 0x38E3;
            museum_fish_ripple(f, play);
        }
    } else {
        // While a climb is still owed, the target creeps back toward 75 degrees the way it points,
        // by at most a quarter degree a step, so a decision that flattened it doesn't end the
        // trip. A target of zero counts as climbing.
        if (count > 0)
            math_ease_angle(&f->pitch_target, f->pitch_target > 0 ? int16_t{0x3555} : int16_t{-0x3555}, 0.1339746f,
                            0x2D, 0);
        f->timer = static_cast<int16_t>(f->timer - 1);
    }
}

void dojyo_wander(MuseumFish* f, PlayState* play) {
    loach_steer(f, 30.0f);
    midwater_react(f, play);
}

void dojyo_turning(MuseumFish* f, PlayState* play) {
    // Half the wander's wobble, so the turn rate can settle below the one degree that ends the
    // turn.
    loach_steer(f, 15.0f);
    if (std::abs(static_cast<int32_t>(f->turn_rate)) < 0xB6) midwater_cruise_start(f, play);
}
