/*
 * Steers a fish through a small set of states, each a function stored in behaviour, and drives its
 * tail and body length by timed kicks. koi_move runs once per tick: it plays the animation, lets
 * koi_brain pick and run the state, and refreshes the wall data that the next tick's decisions
 * read. The start functions write targets, the state functions ease the real values toward them,
 * and koi_motion applies drag and moves the fish. koi_init has to come first, because behaviour is
 * called without a null test.
 */
#include "actor/museum/museum_fish_koi.h"

#include "actor/museum/museum_fish_funa.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_ugui.h"
#include "game/m_lib.h"
#include "game/play.h"

#include <cmath>
#include <cstdlib>

namespace {

float random01() { return random_float01(); }
float full_speed(const MuseumFish* f) { return f->params.cruise_speed + f->params.burst_speed; }
int16_t clamp_angle(int32_t v, int32_t m) { return static_cast<int16_t>(v > m ? m : (v < -m ? -m : v)); }
bool kicking(MuseumFish* f) { return koi_kick_timer(f) > 0; }
void kick_before_speeding(MuseumFish* f) { koi_kick(f, 0); }

// Out of speed: hover four times in five, else turn on the spot.
void rest(MuseumFish* f, PlayState* play) {
    if (random01() < 0.8f)
        koi_start_hover(f, play);
    else
        koi_start_turn_in_place(f, play);
}

} // namespace

void koi_init(MuseumFish* f, PlayState*) {
    museum_fish_skeleton_ct(f);
    museum_fish_random_start(f);
    f->behaviour = &koi_cruise;
    f->speed = f->params.cruise_speed;
    // Must follow museum_fish_random_start, which zeroes draw_offset, where the stretch is stored.
    // Left at 0, it would collapse the body in koi_joint.
    koi_stretch(f) = 1.0f;
    f->swim_kind = 9;
}

// Sets how long koi_move treats the fish as kicking and how strongly the tail answers missing
// speed. Kind 0 restarts a running kick at gain 6.5. Testing for 0 is enough to find an idle
// timer, since koi_move counts down only while it is positive.
void koi_kick(MuseumFish* f, int32_t kind) {
    int16_t& timer = koi_kick_timer(f);
    if (kind == 0) {
        timer = static_cast<int16_t>(25 + static_cast<int32_t>(random01() * 6.0f));
        koi_kick_gain(f) = 6.5f;
    } else if (timer == 0) {
        if (kind == 1) {
            timer = static_cast<int16_t>(20 + static_cast<int32_t>(random01() * 4.0f));
            koi_kick_gain(f) = 5.0f;
        } else {
            timer = static_cast<int16_t>(45 + static_cast<int32_t>(random01() * 6.0f));
            koi_kick_gain(f) = 1.0f;
        }
    }
}

void koi_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    koi_brain(f, play);
    museum_fish_tank_bounds(f, play);
    // A resting fish gets a chance of a slow tail beat once in 256 frames.
    if ((f->behaviour == &koi_turn_in_place || f->behaviour == &koi_hover) && (play->frame_counter & 0xFF) == 0 &&
        random01() < 0.3f)
        koi_kick(f, 2);
    float& anim_speed = f->skeleton.frame.speed;
    const float full = full_speed(f);
    int16_t& kick = koi_kick_timer(f);
    if (kick > 0) {
        kick = static_cast<int16_t>(kick - 1);
        // The tail beats faster the more speed is missing: with a full speed of 2, a target of 2,
        // a speed of 1 and gain 6.5 the goal is 3.4. A fish above its target gets 0.15, because
        // the difference is held at zero.
        math_ease_f32_simple(&anim_speed, std::fmax(f->target_speed - f->speed, 0.0f) * koi_kick_gain(f) / full + 0.15f,
                             0.5f, 0.5f);
        // A harder push squeezes the body more: a target at full speed gives 0.2, half of it 0.6,
        // and a target of 0 leaves the length at 1.
        math_ease_f32_simple(&koi_stretch(f), (full - f->target_speed) * 0.8f / full + 0.2f, 0.5f, 0.1f);
    } else {
        math_ease_f32_simple(&anim_speed, f->speed * 2.0f / full + 0.3f, 0.2f, 0.1f);
        math_ease_f32_simple(&koi_stretch(f), 1.0f, 0.1f, 0.025f);
    }
}

void koi_brain(MuseumFish* f, PlayState* play) {
    if (museum_fish_decision_due(f)) {
        museum_fish_new_timer(f);
        if (museum_fish_notices_player(f)) {
            // Halving both values makes the approaching fish aim again sooner and keeps the
            // elapsed time, timer_start minus timer, at zero.
            f->timer = static_cast<int16_t>(f->timer >> 1);
            f->timer_start = static_cast<int16_t>(f->timer_start >> 1);
            koi_kick(f, 0);
            koi_start_approach(f, play);
        } else if (museum_fish_wall_ahead(f)) {
            koi_kick(f, 1);
            koi_start_turn_away(f, play);
        } else {
            koi_kick(f, 0);
            koi_new_cruise(f, play);
        }
    } else if (f->behaviour == &koi_cruise && museum_fish_swims_into_obstacle(f)) {
        museum_fish_new_timer(f);
        koi_kick(f, 1);
        koi_start_turn_away(f, play);
    }
    f->bob_phase = static_cast<int16_t>(f->bob_phase + 1820);
    f->behaviour(f, play);
    const int32_t turn = std::abs(f->turn_rate);
    // Lifts a slow fish toward 0.1 while it turns faster than two degrees and its body has not yet
    // bent as far. Above 0.1 the goal is the current speed, so nothing changes.
    if (std::abs(f->bend) < turn && turn > 364) math_ease_f32_simple(&f->speed, std::fmax(0.1f, f->speed), 0.2f, 0.25f);
    math_ease_angle(&f->pitch, f->pitch_target, 0.025321f, 273, 9);
    // The target itself sinks back to level, so a climb or dive chosen by koi_new_cruise flattens
    // out without a further decision.
    math_ease_angle(&f->pitch_target, 0, 0.025321f, 91, 9);
    koi_motion(f, play);
}

void koi_motion(MuseumFish* f, PlayState* play) {
    const bool gentle = (f->behaviour == &koi_turn_away || f->behaviour == &koi_hover) && !kicking(f);
    math_decay_f32(&f->speed, 1.0f - f->params.drag, gentle ? 0.0005f : 0.01f);
    math_decay_f32(&f->accel, 0.5f, 0.01f);
    ugui_motion_integrate(f, play, angle_cos_f32(f->pitch), &koi_wall_steer, 0.05f);
}

// Brakes and turns the fish near a wall; koi_motion hands it to ugui_motion_integrate. It leaves
// museum_fish_back_off alone, so that a koi coming to the player can stay at the glass.
void koi_wall_steer(MuseumFish* f) {
    int16_t d;
    if (!museum_fish_near_wall(f, &d) || f->behaviour == &museum_fish_back_off) return;
    const auto a = static_cast<int16_t>(f->yaw - d);
    // Doubling the angle makes the brake strongest head-on and lets it fade to zero at 45 degrees,
    // where the test cuts it off.
    if ((f->speed > 0.0f || museum_fish_room_below(f, 10.0f)) && std::abs(a) <= 8191)
        math_decay_f32(&f->speed, angle_cos_f32(static_cast<int16_t>(a * 2)) * 0.05f, 0.0025f);
    if (std::abs(a) > 0x3FFF || std::abs(f->turn_rate) >= 2730) return;
    // The goal runs along the wall on the side the fish already leans to: for a wall at 0 and a
    // heading of 0x1000 it is 0x4000. Dead ahead counts as the negative side.
    const int16_t goal = a <= 0 ? static_cast<int16_t>(d - 0x4000) : static_cast<int16_t>(d + 0x4000);
    const float step = ((angle_cos_f32(a) * 5.0f * f->speed + 1.5f) * kFishDegree) / 2.0f;
    // While turning in place yaw_target chases yaw_goal, so a change to yaw_target would be pulled
    // back; the goal has to move instead.
    int16_t* eased = f->behaviour == &koi_turn_in_place ? &f->yaw_goal : &f->yaw_target;
    math_ease_angle(eased, goal, 0.078046f, static_cast<int16_t>(step), 91);
}

void koi_new_cruise(MuseumFish* f, PlayState*) {
    ugui_pick_cruise(f, {30.0f, 20.0f, 3640, 40.0f, 30.0f, true, &kick_before_speeding});
    // Ten degrees of pitch per unit of depth error, negative being upward: three units too low
    // gives -30 degrees. From about five units on, the 50 degree limit holds.
    const float pitch = (f->params.depth + f->depth_offset - f->position.y) * -10.0f * kFishDegree;
    f->pitch_target = static_cast<int16_t>(std::fmax(std::fmin(pitch, 9102.0f), -9102.0f));
    f->behaviour = &koi_cruise;
    f->accel = 0.0f;
}

void koi_cruise(MuseumFish* f, PlayState* play) {
    if (std::abs(f->wiggle) > 3640 || kicking(f)) {
        math_ease_f32_simple(&f->accel, static_cast<float>((f->wiggle - 3640) / 364) * 0.0035f + 0.03f, 0.35f, 0.05f);
        math_ease_f32_simple(&f->speed, f->target_speed, 0.225403f, f->accel * 0.5f);
    }
    math_ease_angle(&f->wiggle, 0, 0.012741f, 68, 22);
    f->wiggle_phase = static_cast<int16_t>(
        f->wiggle_phase + static_cast<int32_t>((f->speed * 2.0f / full_speed(f) + 3.0f) * kFishDegree));
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.054258f, 455, 22));
    math_ease_angle(&f->bend, f->turn_rate, 0.054258f, 364, 22);
    if (f->speed < 0.01f && f->wiggle < 182) {
        rest(f, play);
    } else {
        museum_fish_glance_off_wall(f);
    }
}

void koi_start_hover(MuseumFish* f, PlayState*) {
    f->accel = 0.0f;
    f->target_speed = std::fmin(std::fmax(f->speed, 0.05f), 0.5f);
    f->behaviour = &koi_hover;
}

void koi_hover(MuseumFish* f, PlayState*) {
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.054258f, 364, 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.039815f, 227, 45);
    math_ease_f32_simple(&f->accel, 0.05f, 0.25f, 0.025f);
    math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, f->accel);
}

void koi_start_turn_in_place(MuseumFish* f, PlayState* play) {
    funa_start_turn_in_place(f, play);
    // Set after the funa setup so that this state is the one that stays; koi_move and
    // koi_wall_steer recognise it by its address.
    f->behaviour = &koi_turn_in_place;
}

void koi_turn_in_place(MuseumFish* f, PlayState*) {
    math_ease_angle(&f->yaw_target, f->yaw_goal, 0.054258f, 682, 45);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.069395f, 682, 22));
    math_ease_angle(&f->bend, f->turn_rate, 0.054258f, 455, 22);
    math_ease_f32_simple(&f->accel, 0.05f, 0.25f, 0.025f);
    math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, f->accel);
    math_decay_f32(&f->target_speed, 0.02f, 0.01f);
}

void koi_start_turn_away(MuseumFish* f, PlayState*) {
    funa_turn_away_setup(f, 10922, 30.0f, 3.0f, 2.0f, 2.0f, true);
    f->target_speed = f->params.cruise_speed;
    f->behaviour = &koi_turn_away;
}

void koi_turn_away(MuseumFish* f, PlayState* play) {
    if (std::abs(f->turn_rate) > 6371 || kicking(f)) {
        math_ease_f32_simple(&f->accel, 0.08f, 0.2f, 0.1f);
        math_ease_f32_simple(&f->speed, f->target_speed, 0.051317f, f->accel * 0.5f);
    }
    math_ease_f32_simple(&f->target_speed, std::fmax(f->params.cruise_speed, 0.0f), 0.15f, 0.2f);
    math_ease_angle(&f->wiggle, 0, 0.159104f, 455, 45);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.105573f,
                                                        static_cast<int16_t>(f->turn_limit / 2), 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.069395f, 227, 45);
    if (std::abs(f->turn_rate) >= 364 || f->speed >= 0.1f) return;
    // With a count left and a nearly straight body the fish goes on to another turn or a cruise
    // and uses up one count; otherwise it rests.
    if (f->counter > 0 && std::abs(f->bend) < 364) {
        if (museum_fish_wall_ahead(f)) {
            koi_kick(f, 1);
            koi_start_turn_away(f, play);
        } else {
            koi_new_cruise(f, play);
        }
        f->counter = static_cast<int16_t>(f->counter - 1);
    } else {
        rest(f, play);
    }
}

void koi_start_approach(MuseumFish* f, PlayState* play) {
    f->velocity.y = 0.0f;
    int16_t heading, pitch;
    float distance;
    museum_fish_player_direction(f, play, &heading, &pitch, &distance);
    float c = f->params.cruise_speed + random01() * f->params.burst_speed;
    if (distance < 60.0f) {
        c *= 0.75f;
        f->target_speed = std::fmin(c, 0.75f);
    }
    if (c > f->speed) f->target_speed = c;
    ugui_face_player(f, heading, pitch, static_cast<int16_t>((c * 0.125f * 40.0f + 30.0f) * kFishDegree));
    f->accel = 0.0f;
    f->behaviour = &museum_fish_back_off;
}

// Leans against the bend by a quarter of it. The limits meet the slope without a jump: a bend of
// 14559 gives -3639 and anything above gives -3640.
int16_t koi_roll(int16_t bend) {
    if (bend > 14559) return -3640;
    if (bend < -14556) return 3640;
    return static_cast<int16_t>(-(bend >> 2));
}

void koi_draw(MuseumFish* f, PlayState* play) { museum_fish_draw_body(f, play, 0.0f, koi_roll(f->bend), &koi_joint); }

int32_t koi_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                  RotAngles* rotation, Vec3f* translation) {
    auto* f = static_cast<MuseumFish*>(arg);
    const float stretch = koi_stretch(f);
    if (joint == 0) {
        translation->x *= stretch;
        translation->y *= stretch;
        // Scaled about z = 1400, so that point stays in place while the body shortens around it.
        translation->z = (translation->z - 1400.0f) * stretch + 1400.0f;
    } else if (joint == 1) {
        rotation->y = static_cast<int16_t>(rotation->y * stretch);
    } else if (joint == 2) {
        rotation->y = clamp_angle(rotation->y - 2 * f->bend, 14563);
        rotation->x = clamp_angle(rotation->x - (f->bend >> 3), 4551);
    }
    return 1;
}
