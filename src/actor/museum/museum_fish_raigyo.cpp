/*
 * Runs big fish that mostly hover, facing along x. A move function eases speed and heading, adds a
 * tenth of the water flow and, when the timer runs out, chooses between holding still and a push
 * forward. A push can feed a body wave through a chain: yaw_goal eases to raigyo_wave_goal, the
 * amplitude eases to yaw_goal, and raigyo_joint turns amplitude and phase into joint angles. So
 * yaw_goal is a wave size here and not a heading. An init function must run first to set the pose
 * and the timer.
 */
#include "actor/museum/museum_fish_raigyo.h"

#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {
float random01() { return random_float01(); }
bool is_pira(const MuseumFish* f) { return f->index == 39; }
bool is_ito(const MuseumFish* f) { return f->index == 21; }
float degrees_of(int16_t a) { return static_cast<float>(a) / kFishDegree; }

// What the three big fish share at the start.
void still_start(MuseumFish* f) {
    f->speed = 0.0f;
    f->draw_offset = {0.0f, 0.0f, 0.0f};
    f->target_speed = 0.0f;
    f->depth_offset = 0.0f;
    f->velocity.y = 0.0f;
    f->turn_rate = 0;
    f->swim_kind = 7;
    f->swim_phase = museum_fish_random_angle();
    f->fin_phase = museum_fish_random_angle();
    raigyo_wave_goal(f) = 0;
    f->wiggle = 0;
    f->yaw_goal = 0;
    raigyo_wave_amplitude(f) = 0;
    f->timer = static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
}

// Speed, velocity, flow and the moves along it.
void glide(MuseumFish* f) {
    math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, 0.02f);
    // A negative speed moves the fish backward without turning it: at yaw 0x4000 and speed -0.1,
    // velocity.x is -0.1.
    f->velocity.x = f->speed * angle_sin_f32(f->yaw);
    f->velocity.z = f->speed * angle_cos_f32(f->yaw);
}
void drift_on(MuseumFish* f, PlayState* play) {
    Vec3f drift{};
    museum_fish_water_flow(&drift, f, play);
    f->position.x += 0.1f * drift.x + f->velocity.x;
    f->position.z += 0.1f * drift.z + f->velocity.z;
}
void square_up(MuseumFish* f) {
    // The sign of the yaw picks +90 or -90 degrees, so the fish stays along the x axis and keeps
    // the side it faces.
    f->yaw_target = static_cast<int16_t>(f->yaw > 0 ? 0x4000 : 0xC000);
    // The fmax keeps the sum from falling below 0 when burst_speed is negative: cruise 0.2, burst
    // -0.5 and a draw of 0.8 give 0.2 - 0.2 = 0.
    f->target_speed = f->params.cruise_speed + std::fmax(random01() * f->params.burst_speed, -f->params.cruise_speed);
}
void hold_still(MuseumFish* f, float speed) {
    f->target_speed = speed;
    // Clearing the goals lets the amplitude fade out and not jump to 0. The zero step also freezes
    // the phase in raigyo_move.
    raigyo_wave_goal(f) = 0;
    raigyo_wave_step(f) = 0;
    f->yaw_goal = 0;
    f->draw_offset.z = 0.0f;
    f->depth_offset = 5.0f * museum_fish_random_centered();
}
int16_t wave_step_pick() { return museum_fish_degrees(3.0f + 2.0f * museum_fish_random_centered()); }
} // namespace

void raigyo_init(MuseumFish* f, PlayState*) {
    f->position.y = f->params.depth;
    museum_fish_skeleton_ct(f);
    if (is_pira(f)) {
        f->position.x += 40.0f;
        f->position.z = 430.0f;
        f->yaw = static_cast<int16_t>(0xC000);
    } else {
        f->position.x -= 40.0f;
        f->position.z = 530.0f;
        f->yaw = 0x4000;
    }
    f->yaw_target = f->yaw;
    still_start(f);
}

// Index 39 starts facing -x, so the high-x side is behind it; the others start facing +x.
// square_up keeps these sides, and the hover rules in raigyo_move rely on that.
float raigyo_room_behind(const MuseumFish* f) { return is_pira(f) ? f->room_high_x : f->room_low_x; }

void raigyo_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    museum_fish_advance_phases(f);
    const float sw = angle_sin_f32(f->swim_phase);
    f->skeleton.frame.speed = is_pira(f) ? 0.5f * (1.0f + 0.2f * sw) : 0.5f * (sw * 0.1f + 0.5f);
    f->draw_offset.y = 0.0f;
    glide(f);
    // Hovering off the back wall.
    const float behind = raigyo_room_behind(f);
    constexpr float kFraction = 0.0253206f;
    // With over 35 behind it the fish slides slowly back, or just loses speed while a tail sweep
    // still wiggles above 10 degrees. Under 5 it edges forward. In between, a wave above 10
    // degrees pushes it: 20 degrees gives 20 x 0.1 / 180 = 0.011. glide has already run, so the
    // new target acts from the next step.
    if (behind > 35.0f) {
        if (f->wiggle <= 0x71C)
            math_ease_f32_simple(&f->target_speed, -0.025f, kFraction, 0.005f);
        else
            math_decay_f32(&f->target_speed, 1.0f - f->params.drag, 0.005f);
    } else if (behind < 5.0f) {
        math_ease_f32_simple(&f->target_speed, is_pira(f) ? 0.025f : 0.04f, kFraction, 0.005f);
    } else if (raigyo_wave_amplitude(f) > 0x71C) {
        math_ease_f32_simple(&f->target_speed, degrees_of(raigyo_wave_amplitude(f)) * 0.1f / 180.0f, kFraction, 0.005f);
    }
    drift_on(f, play);
    f->turn_rate =
        static_cast<int16_t>(math_ease_angle(&f->yaw, museum_fish_wobbled_target(f), 0.054258406f, 0x155, 9));
    math_ease_angle(&f->bend, f->turn_rate, 0.054258406f, 0xE3, 4);
    math_ease_angle(&f->wiggle, 0, kFraction, 0x5B, 9);
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + museum_fish_degrees(3.0f));
    math_ease_f32(&f->position.y, f->params.depth + f->depth_offset, kFraction, 0.15f, 0.05f);
    raigyo_wave_phase(f) = static_cast<int16_t>(raigyo_wave_phase(f) + raigyo_wave_step(f));
    // A body-wave push sets yaw_goal high at once and it then sinks to the wave goal. The
    // amplitude trails behind it, so the wave swells and then dies down.
    math_ease_angle(&f->yaw_goal, raigyo_wave_goal(f), 0.025996268f,
                    static_cast<int16_t>(museum_fish_degrees(0.8f) >> 2), 4);
    // At zero or negative speed the amplitude fades to 0, so the body does not wave while the fish
    // backs up.
    math_ease_angle(&raigyo_wave_amplitude(f), f->speed > 0.0f ? f->yaw_goal : int16_t{0}, 0.025996268f, 0x71, 4);
    math_ease_f32_simple(&f->draw_offset.x, f->draw_offset.z, 0.25f, 0.02f);
    const int16_t was = f->timer;
    f->timer = static_cast<int16_t>(f->timer - 1);
    // The value before the decrement is tested, and it must be below 0: a timer of 3 passes as 3,
    // 2, 1, 0 and acts on the fifth step, at -1.
    if (was < 0) {
        // A push forward is made only with less than 10 behind; farther out the fish holds and
        // drifts back.
        if (behind < 10.0f) {
            square_up(f);
            if (random01() < 0.5f) {
                // A tail sweep.
                raigyo_wave_step(f) = wave_step_pick();
                f->yaw_goal = 0;
                raigyo_wave_goal(f) = 0;
                f->draw_offset.z = 0.0f;
                // The sweep works through wiggle, which sways the heading by way of
                // museum_fish_wobbled_target until it fades, with the wave goals at 0.
                f->wiggle = museum_fish_degrees(45.0f);
                f->wiggle_phase = 0;
            } else {
                // A body-wave push.
                raigyo_wave_step(f) = wave_step_pick();
                f->yaw_goal = is_pira(f) ? museum_fish_degrees(20.0f + 10.0f * random01())
                                         : museum_fish_degrees(15.0f + 5.0f * random01());
                raigyo_wave_goal(f) = museum_fish_degrees(10.0f * random01());
                f->draw_offset.z = museum_fish_random_edge(0.5f);
            }
        } else {
            hold_still(f, -0.01f);
        }
        f->timer =
            static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
    }
    museum_fish_tank_bounds(f, play);
}

void ito_init(MuseumFish* f, PlayState*) {
    f->position.y = f->params.depth;
    museum_fish_skeleton_ct(f);
    f->yaw = f->yaw_target = 0x4000;
    still_start(f);
}

void ito_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    museum_fish_advance_phases(f);
    const float sw = angle_sin_f32(f->swim_phase);
    // Playback swings between 1.2 and 1.8.
    f->skeleton.frame.speed = (0.6f * sw + 3.0f) * 0.5f;
    f->draw_offset.y = 0.2f * sw;
    glide(f);
    // Back toward the middle of the river when one x wall is much nearer than the other.
    if (std::fabs(f->room_low_x - f->room_high_x) > 60.0f)
        math_ease_f32_simple(&f->target_speed, f->room_high_x < f->room_low_x ? -0.1f : 0.1f, 0.0253206f, 0.005f);
    drift_on(f, play);
    // The plain target is used with no wobble, so this fish sways in its joints and not in its
    // course.
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.054258406f, 0x155, 9));
    math_ease_angle(&f->bend, f->turn_rate, 0.054258406f, 0xE3, 4);
    math_ease_f32(&f->position.y, f->params.depth + f->depth_offset, 0.0253206f, 0.15f, 0.05f);
    // At 10 degrees a step a full wave takes about 36 steps.
    raigyo_wave_phase(f) = static_cast<int16_t>(raigyo_wave_phase(f) + 0x71C);
    math_ease_angle(&f->yaw_goal, raigyo_wave_goal(f), 0.025996268f,
                    static_cast<int16_t>(museum_fish_degrees(0.8f) >> 2), 4);
    // Unlike in raigyo_move, the amplitude follows yaw_goal even while the fish moves backward.
    math_ease_angle(&raigyo_wave_amplitude(f), f->yaw_goal, 0.025996268f, 0x71, 4);
    math_ease_f32_simple(&f->draw_offset.x, f->draw_offset.z, 0.25f, 0.001f);
    const int16_t was = f->timer;
    f->timer = static_cast<int16_t>(f->timer - 1);
    if (was < 0) {
        // With 5 or less on the high-x side the fish does not push forward. Holding at -0.1 lets
        // it back away from that side.
        if (random01() < 0.5f || f->room_high_x <= 5.0f) {
            hold_still(f, -0.1f);
        } else {
            square_up(f);
            raigyo_wave_step(f) = wave_step_pick();
            f->yaw_goal = museum_fish_degrees(20.0f + 10.0f * random01());
            raigyo_wave_goal(f) = museum_fish_degrees(10.0f * random01());
            f->draw_offset.z = museum_fish_random_edge(0.06f);
        }
        f->timer =
            static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
    }
    museum_fish_tank_bounds(f, play);
}

void raigyo_draw(MuseumFish* f, PlayState* play) {
    mtxstk_push();
    // draw_offset.y is 0 after raigyo_move and a bob of up to 0.2 either way after ito_move.
    aroana_fish_matrix(f, f->draw_offset.y);
    museum_fish_draw_skeleton_here(f, play, &raigyo_joint);
    mtxstk_pop();
}

int32_t raigyo_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles* r,
                     Vec3f* translation) {
    auto* f = static_cast<MuseumFish*>(arg);
    const int32_t b = f->bend;
    const float amp = raigyo_wave_amplitude(f);
    const int16_t phase = raigyo_wave_phase(f);
    const float k = is_pira(f) ? 0.015f : (is_ito(f) ? 0.025f : 0.02f);
    const float k2 = is_pira(f) ? 0.025f : (is_ito(f) ? 0.05f : 0.035f);
    if (joint == 1) {
        r->x = museum_fish_clamp_angle(r->x + (b >> 1), -0xE38, 0xE38);
        // The wave grows and lags from joint to joint: half the amplitude here, 0.75 a quarter
        // cycle later at joint 2, and all of it half a cycle behind at joint 3 for index 39.
        r->y = museum_fish_clamp_angle(r->y + static_cast<int32_t>(angle_sin_f32(phase) * 0.5f * amp), -0x1555, 0x1555);
        // amp is in raw angle units, so small factors go a long way: an offset of 0.5 at 20
        // degrees (3640) shifts z by up to 0.5 x 0.06 x 3640 = 109.
        translation->z +=
            angle_sin_f32(static_cast<int16_t>(phase - 0x4000)) * f->draw_offset.x * amp * (is_ito(f) ? 1.0f : 0.06f);
        mtxstk_scale(1.0f, 1.0f + k * angle_sin_f32(static_cast<int16_t>(f->swim_phase + f->fin_phase)),
                     1.0f + k * angle_sin_f32(f->swim_phase), kMtxCompose);
    } else if (joint == 2) {
        const auto wave = static_cast<int32_t>(angle_sin_f32(static_cast<int16_t>(phase - 0x4000)) * 0.75f * amp);
        // The bend counts double here, and the half bend joint 1 added on x is taken back below.
        r->y = museum_fish_clamp_angle(r->y + wave - 2 * b, -0x1C71, 0x1C71);
        r->x = museum_fish_clamp_angle(r->x - (b >> 1), -0xE38, 0xE38);
        // Opposite phases make y swell while z shrinks.
        mtxstk_scale(1.0f, 1.0f + k2 * angle_sin_f32(static_cast<int16_t>(f->swim_phase - 0x4000)),
                     1.0f + k2 * angle_sin_f32(static_cast<int16_t>(f->swim_phase + 0x4000)), kMtxCompose);
    } else if (joint == 3 && is_pira(f)) {
        const auto wave = static_cast<int32_t>(angle_sin_f32(static_cast<int16_t>(phase - 0x8000)) * amp);
        r->y = museum_fish_clamp_angle(r->y + wave - b, -0x1555, 0x1555);
    }
    return 1;
}
