/*
 * Moves and draws one fish as a small state machine whose state is the procedure held in
 * behaviour: cruise, turn away, hover or glide. The start functions set the goals and switch that
 * pointer, and the procedures then ease speed, yaw and bend towards the goals. Each move animates
 * the skeleton, runs the brain shared with another group through kAroanaBrain, applies the tank
 * bounds and sets the animation speed from the resulting speed. Drawing reads the same bend and
 * phases to flex the body.
 */
#include "actor/museum/museum_fish_aroana.h"

#include "actor/museum/museum_fish_funa.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_ugui.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdlib>

namespace {

float random01() { return random_float01(); }
float full_speed(const MuseumFish* f) { return f->params.cruise_speed + f->params.burst_speed; }
// Takes 32 bits so that a sum is clamped before it is narrowed: 36000 becomes the limit instead of
// wrapping to a negative angle.
int16_t clamp_angle(int32_t v, int32_t m) { return static_cast<int16_t>(v > m ? m : (v < -m ? -m : v)); }

const FunaBrainStyle kAroanaBrain = {
    false, &aroana_cruise, &aroana_start_turn_away, &aroana_new_cruise, &aroana_motion, 910, 910, 455};

// Out of speed: hover four times in five, else glide.
void rest(MuseumFish* f, PlayState* play) {
    if (random01() < 0.8f)
        aroana_start_hover(f, play);
    else
        aroana_start_glide(f, play);
}

} // namespace

void aroana_init(MuseumFish* f, PlayState*) {
    museum_fish_skeleton_ct(f);
    museum_fish_random_start(f);
    f->behaviour = &aroana_cruise;
    f->swim_kind = 0;
}

void aroana_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    aroana_brain(f, play);
    museum_fish_tank_bounds(f, play);
    // Runs from 0.5 at rest to 2.5 at full speed. It comes last, so the next call's animation uses
    // the speed this step ended with.
    f->skeleton.frame.speed = f->speed * 2.0f / full_speed(f) + 0.5f;
}

void aroana_brain(MuseumFish* f, PlayState* play) { funa_brain_with(f, play, kAroanaBrain); }

void aroana_motion(MuseumFish* f, PlayState* play) {
    const bool slow = f->behaviour == &aroana_turn_away || f->behaviour == &aroana_hover || f->turn_rate > 3639;
    math_decay_f32(&f->speed, 1.0f - f->params.drag, slow ? 0.001f : 0.02f);
    math_decay_f32(&f->accel, 0.5f, 0.01f);
    ugui_motion_integrate(f, play, 1.0f);
}

void aroana_new_cruise(MuseumFish* f, PlayState*) {
    ugui_pick_cruise(f, {20.0f, 10.0f, 3640, 30.0f, 20.0f, false, nullptr});
    // Only a sixteenth of the climb angle is used, so the fish tilts gently towards its depth:
    // 1600 gives 100.
    f->pitch_target =
        static_cast<int16_t>(museum_fish_climb_angle(f->params.depth + f->depth_offset - f->position.y, f->speed) >> 4);
    f->accel = 0.0f;
    f->behaviour = &aroana_cruise;
}

void aroana_cruise(MuseumFish* f, PlayState* play) {
    if (f->wiggle <= 3640) {
        // With little wiggle left, the fish gains speed only near the start of its timer: with
        // timer_start 60, while timer is 51 or more.
        if (f->timer > f->timer_start - 10) {
            math_ease_f32_simple(&f->accel, 0.25f, 0.2f, 0.5f);
            math_ease_f32_simple(&f->speed, f->target_speed, 0.025321f, f->accel * 0.5f);
        }
    } else {
        // The division is between integers, so the value rises in steps: a wiggle of 5460 gives
        // 1820 / 364 = 5, hence 0.04.
        math_ease_f32_simple(&f->accel, static_cast<float>((f->wiggle - 3640) / 364) * 0.002f + 0.03f, 0.25f, 0.02f);
        math_ease_f32_simple(&f->speed, f->target_speed, 0.105573f, f->accel * 0.5f);
    }
    math_ease_angle(&f->wiggle, 0, 0.012741f, 68, 22);
    f->wiggle_phase = static_cast<int16_t>(
        f->wiggle_phase + static_cast<int32_t>((f->speed * 4.0f / full_speed(f) + 6.0f) * kFishDegree));
    // Yaw goes first because bend follows the turn_rate this call returns.
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.054258f, 682, 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.025996f, 682, 45);
    // Both must have died down, as a large wiggle would still drive the speed up again.
    if (f->speed < 0.01f && f->wiggle < 182) {
        rest(f, play);
    } else {
        museum_fish_glance_off_wall(f);
    }
}

void aroana_start_turn_away(MuseumFish* f, PlayState*) {
    funa_turn_away_setup(f, 0x2000, 55.0f, 2.5f, 2.0f, 2.0f, false);
    // Set after the setup so that this value stands: a cruise speed of 1 and a burst speed of 2
    // give 1.4.
    f->target_speed = f->params.burst_speed * 0.2f + f->params.cruise_speed;
    f->behaviour = &aroana_turn_away;
}

void aroana_turn_away(MuseumFish* f, PlayState* play) {
    if (std::abs(f->turn_rate) > 4551) {
        math_ease_f32_simple(&f->accel, 0.1f, 0.15f, 0.1f);
        math_ease_f32_simple(&f->speed, f->target_speed, 0.051317f, f->accel * 0.5f);
    }
    // The extra speed of the turn fades as the target sinks back to the cruise speed.
    math_ease_f32_simple(&f->target_speed, std::fmax(f->params.cruise_speed, 0.0f), 0.15f, 0.2f);
    math_ease_angle(&f->wiggle, 0, 0.159104f, 455, 45);
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.105573f,
                                                        static_cast<int16_t>(f->turn_limit / 2), 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.069395f, 227, 22);
    if (museum_fish_angle_gap(f->yaw, f->yaw_target) < 364 && f->speed < 0.1f) {
        // A positive counter buys another move before the fish rests. It is lowered after the
        // start call, so it is the value that call leaves that loses one.
        if (f->counter < 1) {
            rest(f, play);
        } else {
            if (museum_fish_wall_ahead(f))
                aroana_start_turn_away(f, play);
            else
                aroana_new_cruise(f, play);
            f->counter = static_cast<int16_t>(f->counter - 1);
        }
    }
}

void aroana_start_hover(MuseumFish* f, PlayState*) {
    f->accel = 0.0f;
    // The floor keeps a nearly stopped fish creeping: 0.05 becomes 0.2, while 0.5 stays.
    f->target_speed = std::fmax(f->speed, 0.2f);
    f->behaviour = &aroana_hover;
}

void aroana_hover(MuseumFish* f, PlayState* play) {
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.025996f, 227, 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.054258f, 227, 45);
    math_ease_f32_simple(&f->accel, 0.05f, 0.25f, 0.025f);
    math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, f->accel);
    // The draw comes once in 64 frames, and three in four end the hover. The counter belongs to
    // the play state, so hovering fish draw on the same frames.
    if ((play->frame_counter & 63) == 0 && random01() < 0.75f) aroana_start_glide(f, play);
}

void aroana_start_glide(MuseumFish* f, PlayState*) {
    f->target_speed = f->speed;
    f->accel = 0.0f;
    f->behaviour = &aroana_glide;
}

// The target starts at the current speed and decays, drawing the speed down without a jump.
// Nothing in here ends the glide; another behaviour has to be set from outside.
void aroana_glide(MuseumFish* f, PlayState*) {
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.054258f, 455, 45));
    math_ease_angle(&f->bend, f->turn_rate, 0.054258f, 364, 45);
    math_ease_f32_simple(&f->accel, 0.05f, 0.25f, 0.025f);
    math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, f->accel);
    math_decay_f32(&f->target_speed, 0.01f, 0.001f);
}

void aroana_fish_matrix(const MuseumFish* f, float lift) {
    mtxstk_translate(f->position.x, f->position.y + lift, f->position.z, 0);
    mtxstk_rotate_zyx(f->pitch, f->yaw, f->aux_angle, kMtxCompose);
    // The shift follows the rotation, so it runs along the fish's own length, and precedes the
    // scale, so pivot_offset is not scaled.
    mtxstk_translate(0.0f, 0.0f, f->params.pivot_offset, kMtxCompose);
    mtxstk_scale(f->params.scale, f->params.scale, f->params.scale, kMtxCompose);
}

void aroana_draw_with(MuseumFish* f, PlayState* play, float lift, KeyframeJointCallback joint) {
    mtxstk_push();
    aroana_fish_matrix(f, lift);
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    // The pointer f given to the skeleton draw below reaches the joint callback as arg, so a
    // callback passed in must expect a MuseumFish.
    gfx_list_append(graph_list(play->state.graph, kListOpaque), kGfxLoadModelMatrix, gfx_addr32(m), m);
    keyframe_draw_skeleton(play, &f->skeleton, museum_joint_matrices(play, &f->skeleton), joint, nullptr, f);
    mtxstk_pop();
}

void aroana_draw(MuseumFish* f, PlayState* play) { aroana_draw_with(f, play, f->draw_offset.y, &aroana_joint); }

int32_t aroana_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                     RotAngles* rotation, Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    if (joint == 1) {
        mtxstk_scale(1.0f, 1.0f + 0.025f * angle_sin_f32(static_cast<int16_t>(f->fin_phase + f->swim_phase)),
                     1.0f + 0.025f * angle_sin_f32(f->swim_phase), kMtxCompose);
    } else if (joint == 2) {
        // The second joint bends against the turn: from rotation 0, a bend of 1000 gives y -2000
        // and x -250, while a bend of 4000 would give y -8000 and is held at -7281.
        rotation->y = clamp_angle(rotation->y - 2 * f->bend, 7281);
        rotation->x = clamp_angle(rotation->x - (f->bend >> 2), 3640);
        // The two phases are half a turn apart, so one axis swells as the other shrinks: at
        // swim_phase 0, y is 0.95 and z 1.05.
        mtxstk_scale(1.0f, 1.0f + 0.05f * angle_sin_f32(static_cast<int16_t>(f->swim_phase - 0x4000)),
                     1.0f + 0.05f * angle_sin_f32(static_cast<int16_t>(f->swim_phase + 0x4000)), kMtxCompose);
    }
    return 1;
}
