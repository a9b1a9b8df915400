/*
 * Moves a fish in hops inside its own box in a tank, in place of the shared tank bounds.
 * donko_move applies a pull, sinking and water flow, starts a hop when the timer runs out, and
 * ends with donko_floor, which clamps the fish to the box and lifts it onto the floor. The wall
 * flags, wall_dir and pitch_target that donko_floor leaves behind steer the next step, so it has
 * to stay last. Drawing uses the mid-water matrix with a joint callback that bends the body.
 */
#include "actor/museum/museum_fish_donko.h"

#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_midwater.h"
#include "game/m_lib.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>

namespace {
float random01() { return random_float01(); }
} // namespace

void donko_init(MuseumFish* f, PlayState*) {
    museum_fish_skeleton_ct(f);
    // Replaces the scattered start from museum_fish_start_fish. A height of 60 is under the lowest
    // floor, 70, so the first donko_floor call lifts the fish onto the ground.
    f->position = {450.0f, 60.0f, 180.0f};
    f->speed = 0.0f;
    f->draw_offset = {0.0f, 0.0f, 0.0f};
    f->yaw = f->yaw_target = static_cast<int16_t>(0xC000);
    f->target_speed = f->depth_offset = 0.0f;
    f->velocity.y = 0.0f;
    f->turn_rate = 0;
    f->swim_kind = 0;
    f->swim_phase = museum_fish_random_angle();
    f->fin_phase = museum_fish_random_angle();
    f->timer = static_cast<int16_t>(f->params.timer_base + static_cast<int32_t>(random01() * f->params.timer_range));
}

void donko_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    museum_fish_advance_phases(f);
    float& anim = f->skeleton.frame.speed;
    // For the first steps after a hop the fins jump straight to the faster rate; later they ease
    // down to the gliding one.
    if (f->timer > f->timer_start - 10)
        anim = (3.0f * f->speed + 1.0f) * 0.5f;
    else
        math_ease_f32_simple(&anim, 2.0f * f->speed + 0.125f, 0.2f, 0.1f);
    f->draw_offset.y = 0.0f;
    const Vec3f& c = museum_tanks[f->tank].centre;
    // A weak pull toward its corner, and a slow sinking.
    f->velocity.x = angle_sin_f32(f->yaw) * f->speed - (f->position.x - (c.x + 22.5f)) * 0.002f;
    f->velocity.z = angle_cos_f32(f->yaw) * f->speed - (f->position.z - (c.z - 31.25f)) * 0.002f;
    // Free sinking levels off at -0.95 a step, where the 0.05 gained and the 5 percent lost cancel
    // out.
    f->velocity.y = (f->velocity.y - 0.05f) * 0.95f;
    Vec3f drift{};
    museum_fish_water_flow(&drift, f, play);
    museum_fish_wall_steer(f);
    f->position.x += 0.1f * drift.x + f->velocity.x;
    f->position.z += 0.1f * drift.z + f->velocity.z;
    f->position.y += f->velocity.y;
    f->turn_rate = static_cast<int16_t>(math_ease_angle(&f->yaw, f->yaw_target, 0.06939512f, 0x2AA, 0x2D));
    math_ease_angle(&f->bend, f->turn_rate, 0.054258406f, 0x1C7, 0x2D);
    math_ease_angle(&f->pitch, static_cast<int16_t>(f->pitch_target >> 1), 0.06939512f, 0x2AA, 0x2D);
    const int16_t was = f->timer;
    f->timer = static_cast<int16_t>(f->timer - 1);
    // The old value is tested, so a timer of 0 still glides for one more step and the hop comes at
    // -1.
    if (was < 0) {
        // A hop.
        const auto t = static_cast<int32_t>(random01() * f->params.turn_range);
        bool plus;
        // At a wall the hop turns further to the side the fish already points to, away from
        // wall_dir; in open water the side is random.
        if (f->flags & kFishWalls)
            plus = static_cast<int16_t>(f->yaw - f->wall_dir) > 0;
        else
            plus = random01() > 0.5f;
        f->yaw_target = static_cast<int16_t>(plus ? f->yaw + t : f->yaw - t);
        f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
        museum_fish_new_timer(f);
    } else if (f->timer > f->timer_start - 20) {
        math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, 0.025f);
    } else {
        f->speed *= f->params.drag;
    }
    if ((f->flags & kFishWalls) && f->speed > 0.05f) {
        // Along the wall.
        const auto d = static_cast<int16_t>(f->yaw_target - f->wall_dir);
        // Picks which way to follow the wall. With wall_dir 0x4000 and a target of 0x3000, d is
        // -0x1000 and the fish heads for 0; a target of 0x5000 leads to 0x8000.
        const bool minus = d <= -0xB6 || std::abs(static_cast<int32_t>(d)) >= 0x438E;
        math_ease_angle(&f->yaw_target, static_cast<int16_t>(minus ? f->wall_dir - 0x4000 : f->wall_dir + 0x4000),
                        0.10557282f, 0x1C7, 0x5B);
    }
    donko_floor(f);
}

// The floor is lowest, 70, at the tank centre, 76 at 27.5 units and about 81 at the far x side of
// the box, 45 units out.
float donko_floor_height(float x, float cx) {
    return 76.0f - 6.0f * angle_cos_f32(museum_fish_degrees((x - cx) * 180.0f / 55.0f));
}

void donko_floor(MuseumFish* f) {
    const Vec3f& c = museum_tanks[f->tank].centre;
    const float sy = angle_sin_f32(f->yaw), cy = angle_cos_f32(f->yaw), tail = f->params.tail_offset;
    // A straight body gives k = 0.7 and one bent by a right angle 0.35, so a curled fish reaches
    // less far.
    const float k = 0.7f * (std::fabs(angle_cos_f32(f->bend)) * 0.5f + 0.5f);
    const float tx = tail * (sy * k + 0.3f), tz = tail * (cy * k + 0.3f);
    const Vec3f& p = f->position;
    // The signs differ: an excess above 0 and a room below 0 both mean past the wall. The stored
    // rooms are all distances left, and 0 at a touched wall.
    const float low_excess = c.x - (p.x + tx), high_room = c.x + 45.0f - (p.x - tx);
    const float back_excess = c.z - 45.0f - (p.z + tz), front_room = c.z - 17.5f - (p.z - tz);
    f->room_low_x = -low_excess;
    f->room_high_x = high_room;
    f->room_back = -back_excess;
    f->room_front = front_room;
    // ha and hb tell how far the floor is above the fish, here and one unit ahead. Only the x part
    // of the heading counts, since the wave runs along x.
    float ha = donko_floor_height(f->pivot.x, c.x) - p.y;
    float hb = donko_floor_height(f->pivot.x + sy, c.x) - p.y;
    f->flags &= ~kFishWalls;
    f->wall_dir = 0;
    museum_fish_update_pivot(f);
    int16_t x_dir = 0;
    if (low_excess > 0.0f) {
        f->position.x += low_excess;
        f->flags |= kFishWallLowX;
        f->room_low_x = 0.0f;
        x_dir = static_cast<int16_t>(0xC000);
    } else if (high_room < 0.0f) {
        f->position.x += high_room;
        f->flags |= kFishWallHighX;
        f->room_high_x = 0.0f;
        x_dir = 0x4000;
    }
    const bool side = (f->flags & (kFishWallLowX | kFishWallHighX)) != 0;
    f->wall_dir = x_dir;
    if (back_excess > 0.0f) {
        f->position.z += back_excess;
        f->flags |= kFishWallBack;
        f->room_back = 0.0f;
        // In a corner the direction lies halfway between both walls: low x (-0x4000) and back
        // (0x8000) give 0xA000. Low or high x with the front gives half of x_dir.
        f->wall_dir = static_cast<int16_t>(side ? 0x8000 - (x_dir >> 1) : 0x8000);
    } else if (front_room < 0.0f) {
        f->position.z += front_room;
        f->flags |= kFishWallFront;
        f->room_front = 0.0f;
        f->wall_dir = static_cast<int16_t>(side ? (x_dir >> 1) : 0);
    }
    // The floor rises toward the edges of the box, here and a unit ahead.
    const float m = std::min({f->room_low_x, f->room_high_x, f->room_back, f->room_front});
    // The rise starts 5 units from the nearest wall and reaches 2.5 at the wall itself.
    if (m < 5.0f) ha += (5.0f - m) * 0.5f;
    const float m2 = std::min({f->room_front - cy, f->room_back + cy, f->room_high_x - sy, f->room_low_x + sy});
    if (m2 < 5.0f) hb += (5.0f - m2) * 0.5f;
    f->pitch_target = static_cast<int16_t>(angle_atan2_s16(1.0f, ha - hb));
    // Acts only when the fish is under the floor; above it, the fish keeps sinking.
    if (ha > 0.0f) {
        f->position.y += ha;
        f->velocity.y *= 0.95f;
    }
}

void donko_draw(MuseumFish* f, PlayState* play) {
    mtxstk_push();
    midwater_matrix(f, 1.0f);
    museum_fish_draw_skeleton_here(f, play, &donko_joint);
    mtxstk_pop();
}

int32_t donko_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles* r,
                    Vec3f*) {
    const auto* f = static_cast<const MuseumFish*>(arg);
    const int32_t b = f->bend;
    // Joint 1 leans by half the bend and joint 2 takes the same amount back, so the lean stays in
    // the front while joint 2 swings sideways by twice the bend.
    if (joint == 1) r->x = museum_fish_clamp_angle(r->x + (b >> 1), -0xE38, 0xE38);
    if (joint == 2) {
        r->y = museum_fish_clamp_angle(r->y - 2 * b, -0x2AAA, 0x2AAA);
        r->x = museum_fish_clamp_angle(r->x - (b >> 1), -0xE38, 0xE38);
    }
    return 1;
}
