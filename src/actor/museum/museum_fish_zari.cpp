/*
 * Steps and draws a crayfish that is in one state at a time: walking, resting, rearing at a wall
 * or flipping backward. zari_move runs the state procedure held in behaviour, then advances the
 * gait phase, applies the tank bounds and settles the height, so a state reads the floor flag left
 * by the step before. Rest leads to walk or flip, walk to rest or rear, and both rear and flip end
 * in rest. The states leave pitch, bend and draw_offset for zari_matrix and zari_joint to pose the
 * model.
 */
#include "actor/museum/museum_fish_zari.h"

#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <cmath>
#include <cstdlib>

namespace {
float random01() { return random_float01(); }
// The cast to 16 bits wraps the difference, which gives the shorter way round: 0x7000 and -0x7000
// differ by 0xE000, which becomes -0x2000 and so 0x2000.
int32_t gap(int32_t a) { return std::abs(static_cast<int32_t>(static_cast<int16_t>(a))); }
void new_timer_only(MuseumFish* f) {
    f->timer = static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
}
float degrees_of(int16_t a) { return static_cast<float>(a) / kFishDegree; }
} // namespace

void zari_init(MuseumFish* f, PlayState*) {
    if (f->model != nullptr) {
        keyframe_skeleton_ct(&f->skeleton, f->model, f->animation, f->joints, f->morph);
        if (f->animation != nullptr) keyframe_set_animation_loop_speed(&f->skeleton, f->animation, nullptr, 1.0f, 0.0f);
    }
    const Vec3f& c = museum_tanks[f->tank].centre;
    f->position = {c.x, 53.0f, c.z};
    f->yaw = f->yaw_target = museum_fish_random_angle();
    new_timer_only(f);
    f->speed = 0.0f;
    f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
    f->draw_offset = {0.0f, 0.0f, 0.0f};
    f->swim_kind = 5;
    f->behaviour = &zari_walk;
}

void zari_walk_start(MuseumFish* f) { f->behaviour = &zari_walk; }
void zari_rest_start(MuseumFish* f) { f->behaviour = &zari_rest; }

void zari_rear_start(MuseumFish* f) {
    f->behaviour = &zari_rear;
    if (f->flags & kFishWalls)
        f->yaw_target = static_cast<int16_t>(f->yaw == f->wall_dir ? f->wall_dir - 0x4000 : f->wall_dir + 0x4000);
    new_timer_only(f);
}

void zari_flip_start(MuseumFish* f) {
    f->speed = 0.0f;
    f->target_speed = -1.2f;
    zari_gait_speed(f) = 0;
    f->velocity.y = 0.25f;
    f->behaviour = &zari_flip;
}

float zari_floor(const MuseumFish* f) {
    const Vec3f& c = museum_tanks[f->tank].centre;
    // The larger of the two axis distances counts, so lines of equal height are squares around the
    // centre: 40 units off on x and 10 on z give 58 - 6 = 52.
    return 58.0f - 0.15f * std::fmax(std::fabs(f->position.x - c.x), std::fabs(f->position.z - c.z));
}

void zari_move(MuseumFish* f, PlayState* play) {
    math_ease_f32(&f->speed, f->target_speed, 0.1f, 0.2f, 0.01f);
    f->behaviour(f, play);
    f->bob_phase = static_cast<int16_t>(f->bob_phase + zari_gait_speed(f));
    museum_fish_update_pivot(f);
    museum_fish_tank_bounds(f, play);
    const float h = zari_floor(f);
    f->flags &= ~kZariOnFloor;
    // Not held to the floor while flipping, until it falls back below it.
    if (f->position.y < h || f->behaviour != &zari_flip) {
        f->flags |= kZariOnFloor;
        f->position.y = h;
    }
}

void zari_walk(MuseumFish* f, PlayState*) {
    f->timer = static_cast<int16_t>(f->timer - 1);
    museum_fish_animate(f);
    // The phase gain follows the wanted speed, not the eased one: a target of 0.5 gives 16 degrees
    // a step, a target of 0 runs the phase backward at 3.
    const int16_t gait =
        f->target_speed <= 0.0f ? museum_fish_degrees(-3.0f) : museum_fish_degrees(30.0f * f->target_speed + 1.0f);
    math_ease_angle(&zari_gait_speed(f), gait, 0.1339746f, 0x16, 0x5B);
    const float sb = angle_sin_f32(f->bob_phase);
    const auto target = static_cast<int16_t>(f->yaw_target + static_cast<int32_t>(museum_fish_degrees(3.0f) * sb));
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, target, 0.0513167f, 0xB6, 0x5B));
    math_ease_angle(&f->bend, f->turn_rate, 0.1339746f, 0xB6, 0x5B);
    math_ease_angle(&f->pitch, museum_fish_degrees(2.5f * sb + 2.5f), 0.1339746f, 0xB6, 0x5B);
    // It steps during one half of the gait, or while it faces its goal.
    if (f->bob_phase > 0 || gap(f->yaw_target - f->yaw) < 0x71C) {
        const float d = (0.5f * std::fabs(sb) + 0.5f) * f->speed;
        f->position.x += angle_sin_f32(f->yaw) * d;
        f->position.z += angle_cos_f32(f->yaw) * d;
    }
    // The wall code below still runs after this and may replace the rest with a rear or set a new
    // target speed.
    if (f->timer < 0) {
        f->target_speed = 0.0f;
        new_timer_only(f);
        zari_rest_start(f);
    }
    if (!(f->flags & kFishWalls)) return;
    if (gap(f->yaw - f->wall_dir) < 0x4000) {
        // With the goal within 35 degrees of wall_dir and kFishWallFront clear it rears. Otherwise
        // the goal moves to 95 degrees from wall_dir, on the side where it already lies, or the
        // negative side on a tie.
        if (gap(f->yaw_target - f->wall_dir) < 0x18E3 && !(f->flags & kFishWallFront))
            zari_rear_start(f);
        else
            f->yaw_target = static_cast<int16_t>(
                static_cast<int16_t>(f->yaw_target - f->wall_dir) <= 0 ? f->wall_dir - 0x438E : f->wall_dir + 0x438E);
    } else {
        f->yaw_target = static_cast<int16_t>(f->wall_dir - 0x8000);
        // The lower bound keeps the sum from falling below 0 when burst_speed is negative: cruise
        // 0.3 with a draw of -0.4 gives 0.
        f->target_speed =
            f->params.cruise_speed + std::fmax(random01() * f->params.burst_speed, -f->params.cruise_speed);
    }
}

void zari_rest(MuseumFish* f, PlayState*) {
    f->timer = static_cast<int16_t>(f->timer - 1);
    math_ease_angle(&zari_gait_speed(f), 0, 0.1339746f, 0x16, 0x5B);
    if (f->timer >= 0) return;
    if (museum_fish_wall_ahead(f) && random01() < 0.2f) {
        new_timer_only(f);
        zari_flip_start(f);
        return;
    }
    new_timer_only(f);
    f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
    f->yaw_target = static_cast<int16_t>(
        f->yaw_target + static_cast<int32_t>(museum_fish_random_centered() * 2.0f * f->params.turn_range));
    zari_walk_start(f);
}

void zari_rear(MuseumFish* f, PlayState*) {
    museum_fish_animate(f);
    if (f->timer >= 1) {
        f->timer = static_cast<int16_t>(f->timer - 1);
        if (math_ease_angle(&f->pitch, museum_fish_degrees(-45.0f), 0.0513167f, 0x5B, 9) == 0)
            math_ease_angle(&zari_gait_speed(f), 0x5B, 0.0050126f, 9, 0);
    } else {
        // The turn chosen in zari_rear_start waits for the timer and is made while the body comes
        // down. A pitch of 0 ends the state even if the yaw is still short of its target.
        math_ease_angle(&f->yaw, f->yaw_target, 0.1339746f, 0xE3, 9);
        math_ease_angle(&f->pitch, 0, 0.1339746f, 0x88, 9);
        if (f->pitch == 0) {
            f->draw_offset = {0.0f, 0.0f, 0.0f};
            new_timer_only(f);
            zari_rest_start(f);
        }
    }
    // The body shifts back with the pitch.
    const float b = -(degrees_of(f->pitch) / 90.0f) * 20.0f;
    // At the full -45 degrees b is 10, a shift of 10 units along the heading that affects the draw
    // alone; position stays put.
    f->draw_offset.x = angle_sin_f32(f->yaw) * b;
    f->draw_offset.z = angle_cos_f32(f->yaw) * b;
}

void zari_flip(MuseumFish* f, PlayState*) {
    // Starting from 0.25, the velocity passes below 0 on the 16th step, which switches the pitch
    // from rising to levelling.
    f->velocity.y = (f->velocity.y - 0.015f) * 0.99f;
    f->target_speed *= 0.95f;
    math_ease_f32_simple(&f->speed, f->target_speed, 0.25f, 0.05f);
    f->position.x += angle_sin_f32(f->yaw) * f->speed;
    f->position.z += angle_cos_f32(f->yaw) * f->speed;
    // The sine of the pitch scales the rise and the fall: half the velocity at 30 degrees, while
    // the minimum of 0.1 lets a level body still sink.
    f->position.y += std::fmax(angle_sin_f32(f->pitch), 0.1f) * f->velocity.y;
    if (f->velocity.y > 0.0f) {
        math_ease_angle(&f->pitch, museum_fish_degrees(30.0f), 0.29289323f, 0x555, 0);
    } else {
        math_ease_angle(&f->pitch, 0, 0.0513167f, 0x111, 0x2D);
        // Being level is not enough to land: zari_move must also have set the flag in the step
        // before, when the fall went below zari_floor.
        if (f->pitch == 0 && (f->flags & kZariOnFloor)) {
            f->draw_offset.y = 0.0f;
            new_timer_only(f);
            f->behaviour = &zari_rest;
            return;
        }
    }
    f->draw_offset.y = (degrees_of(f->pitch) / 90.0f) * 20.0f;
}

void zari_draw(MuseumFish* f, PlayState* play) {
    mtxstk_push();
    zari_matrix(f);
    museum_fish_draw_skeleton_here(f, play, &zari_joint);
    mtxstk_pop();
}

void zari_matrix(const MuseumFish* f) {
    mtxstk_translate(f->position.x + f->draw_offset.x, f->position.y + f->draw_offset.y,
                     f->position.z + f->draw_offset.z, 0);
    mtxstk_rotate_zyx(f->pitch, f->yaw, f->aux_angle, kMtxCompose);
    // Composed after the rotation and before the scale, so the offset runs along the body's own
    // axis and is not scaled.
    mtxstk_translate(0.0f, 0.0f, f->params.pivot_offset, kMtxCompose);
    mtxstk_rotate_zyx(-0x4000, static_cast<int16_t>(-0x8000), 0, kMtxCompose);
    mtxstk_scale(f->params.scale, f->params.scale, f->params.scale, kMtxCompose);
}

int32_t zari_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles* r,
                   Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    const float cb = angle_cos_f32(f->bob_phase);
    switch (joint) {
    case 2: r->x = static_cast<int16_t>(r->x + (f->pitch >> 3)); break;
    // Widens the swing about 0x4076 to 2.5 times: 100 past it becomes 250 past it.
    case 3: r->z = static_cast<int16_t>(r->z + static_cast<int32_t>((r->z - 0x4076) * 1.5f)); break;
    case 5:
    case 7:
        r->x =
            static_cast<int16_t>(r->x + static_cast<int32_t>(museum_fish_degrees(3.0f) * angle_sin_f32(f->bob_phase)));
        r->z = static_cast<int16_t>(r->z - static_cast<int32_t>(museum_fish_degrees(5.0f) * cb));
        r->z = static_cast<int16_t>(r->z + static_cast<int32_t>((0.4f * cb + 0.4f) * f->bend));
        break;
    case 8:
        r->z = static_cast<int16_t>(r->z >> 2);
        // Rearing adds the pitch once, flipping three times: at 30 degrees the joint turns a
        // further 90.
        r->z = static_cast<int16_t>(f->pitch < 0 ? r->z + f->pitch : r->z + static_cast<int32_t>(3.0f * f->pitch));
        break;
    default: break;
    }
    return 1;
}
