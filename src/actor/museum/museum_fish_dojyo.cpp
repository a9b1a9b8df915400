// Group 12, the loach: the mid-water design with a pitch that wobbles with the body, dives between
// the bottom and the surface of its band, and rests near the bottom between trips.
#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_midwater.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdlib>

namespace {
float random01() { return random_float01(); }

// The wobble with the pitch's cosine and the loach's eases.
void loach_steer(MuseumFish* f, float per_speed) {
    f->wiggle = museum_fish_degrees(f->speed * per_speed);
    f->wiggle_phase = static_cast<int16_t>(f->wiggle_phase + 0x71C);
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
    if (std::abs(static_cast<int32_t>(f->pitch_target)) > 0xAAA) {
        math_ease_f32_simple(&anim, 3.0f * f->speed + 1.5f, 0.2f, 0.1f);
        math_ease_f32_simple(&f->draw_offset.x, 1.0f, 0.1f, 0.02f);
    } else {
        math_ease_f32_simple(&anim, 1.5f * f->speed + 0.5f, 0.2f, 0.1f);
        math_decay_f32(&f->draw_offset.x, 0.1f, 0.02f);
    }
}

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
        if (f->depth_offset <= 100.0f) {
            f->pitch_target = 0x71C;
        } else {
            f->pitch_target = 0x38E3;
            museum_fish_ripple(f, play);
        }
    } else {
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
    loach_steer(f, 15.0f);
    if (std::abs(static_cast<int32_t>(f->turn_rate)) < 0xB6) midwater_cruise_start(f, play);
}

void dojyo_draw(MuseumFish* f, PlayState* play) {
    const float po = f->params.pivot_offset, c = angle_cos_f32(f->pitch);
    mtxstk_push();
    mtxstk_translate(f->position.x, f->position.y, f->position.z, 0);
    mtxstk_rotate_y(f->yaw, kMtxCompose);
    mtxstk_translate(0.0f, 0.0f, (0.5f * c + std::fabs(c)) * po, kMtxCompose);
    mtxstk_rotate_x(f->pitch, kMtxCompose);
    mtxstk_translate(0.0f, 0.0f, -0.5f * c * po, kMtxCompose);
    mtxstk_scale(f->params.scale, f->params.scale, f->params.scale, kMtxCompose);
    museum_fish_draw_skeleton_here(f, play, &dojyo_joint);
    mtxstk_pop();
}

int32_t dojyo_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles* r,
                    Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    const int32_t b = f->bend;
    if (joint == 1) {
        r->x = museum_fish_clamp_angle(r->x + b, -0x2000, 0x1C71);
        r->y = museum_fish_clamp_angle(r->y + b, -0x1C71, 0x1C71);
    } else if (joint == 2) {
        r->z = museum_fish_clamp_angle(r->z - midwater_pitch_lag(f), -0x1C71, 0x1C71);
        const auto y = static_cast<int32_t>((0.8f * f->draw_offset.x + 1.0f) * static_cast<float>(r->y));
        r->y = museum_fish_clamp_angle(y - b, -0x38E3, 0x38E3);
    }
    return 1;
}
