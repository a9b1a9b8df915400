/*
 * Drives a drifting body without a skeleton by easing its speed, pitch and yaw toward targets that
 * two states choose. kurage_move calls the state first, then eases, works out the velocity, adds
 * water flow and soft wall pushes, and finally clamps the position and refreshes the wall flags
 * for the next tick. Several shared fields have their own use here: wiggle is the phase of the
 * pulse, swim_phase its step, depth_offset its size, fin_phase the twist angle and turn_limit the
 * twist's step. Drawing reads these values and changes none of them.
 */
#include "actor/museum/museum_fish_kurage.h"

#include "actor/museum/museum_fish_mechanics.h"
#include "actor/museum/museum_fish_midwater.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {
float random01() { return random_float01(); }
void drift_speed(MuseumFish* f) { f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed; }

// The slow twist, the matrix command and the display list into the translucent list.
void draw_part(MuseumFish* f, PlayState* play, const GfxCommand* list) {
    const int16_t t = f->fin_phase;
    // Turning by t, scaling and turning back moves the direction of the stretch around the body
    // while the model itself does not spin. Width and depth change by at most a tenth.
    mtxstk_rotate_y(t, kMtxCompose);
    mtxstk_scale(1.0f + 0.1f * angle_sin_f32(t), 1.0f, 1.0f + 0.1f * angle_cos_f32(t), kMtxCompose);
    mtxstk_rotate_y(static_cast<int16_t>(-t), kMtxCompose);
    TwoEndArena* out = graph_list(play->state.graph, kListTranslucent);
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    gfx_list_append(out, kGfxLoadModelMatrix, gfx_addr32(m), m);
    if (list != nullptr) gfx_list_append(out, kGfxCallList, gfx_addr32(list), list);
}
} // namespace

void kurage_init(MuseumFish* f, PlayState*) {
    f->yaw = f->yaw_target = museum_fish_random_angle();
    f->speed = f->target_speed = f->params.cruise_speed + random01() * f->params.burst_speed;
    f->depth_offset = 0.05f;
    f->pitch = f->pitch_target = museum_fish_degrees(museum_fish_random_centered() * 100.0f);
    f->velocity = {0.0f, 0.0f, 0.0f};
    f->draw_offset = {0.0f, f->speed, 0.0f};
    f->bob_phase = museum_fish_random_angle();
    midwater_pitch_lag(f) = 0;
    f->turn_limit = 0;
    f->bend = 0;
    f->turn_rate = 0;
    f->collider = f->nearest = nullptr;
    f->swim_kind = 3;
    museum_fish_new_timer(f);
    // Stores the first state; kurage_move calls behaviour without a null test.
    kurage_drift_start(f);
}

void kurage_drift_start(MuseumFish* f) {
    museum_fish_new_timer(f);
    f->behaviour = &kurage_drift;
    drift_speed(f);
}

void kurage_wall_turn_start(MuseumFish* f) {
    // The sign of pitch counts because the horizontal velocity follows its sine: with a negative
    // pitch the body travels opposite to its yaw, and the side to turn to swaps. The product needs
    // 32 bits.
    const int32_t side = static_cast<int16_t>(f->yaw - f->wall_dir) * static_cast<int32_t>(f->pitch);
    // 0x6000 is 135 degrees, so the new heading points well away from the wall and not just along
    // it.
    f->yaw_target = static_cast<int16_t>(side > 0 ? f->wall_dir + 0x6000 : f->wall_dir - 0x6000);
    f->target_speed = f->params.cruise_speed + f->params.burst_speed;
    museum_fish_new_timer(f);
    f->behaviour = &kurage_wall_turn;
}

void kurage_drift(MuseumFish* f, PlayState*) {
    if (f->flags & kFishWalls) {
        kurage_wall_turn_start(f);
    } else if (f->timer >= 0) {
        if (f->push_total > f->params.radius * 10.0f) {
            // Pushed by heavier fish: a sideways turn and a steep bell.
            f->push_total = 0.0f;
            // Between 45 and 90 degrees, to a random side.
            const int32_t d = museum_fish_degrees((0.5f + 0.5f * random01()) * 90.0f);
            f->yaw_target = static_cast<int16_t>(random01() >= 0.5f ? f->yaw_target - d : f->yaw_target + d);
            const float rc = museum_fish_random_centered();
            // Stays on the side the target already had: -120 to -60 degrees for zero or less, 60
            // to 120 degrees otherwise.
            f->pitch_target = museum_fish_degrees(f->pitch_target <= 0 ? rc * 60.0f - 90.0f : rc * 60.0f + 90.0f);
            museum_fish_new_timer(f);
            // Both values are halved together, so kurage_move still sees a fresh timer and gives
            // the new push its full 20 ticks.
            f->timer = f->timer_start = static_cast<int16_t>(f->timer >> 1);
            drift_speed(f);
        }
    } else {
        f->yaw_target = museum_fish_random_angle();
        f->pitch_target = museum_fish_clamp_angle(museum_fish_random_angle(), -0x5555, 0x5555);
        const auto flipped = static_cast<int16_t>(f->pitch - 0x8000);
        if (f->pitch > 0x4000 && f->pitch_target < flipped) f->pitch_target = static_cast<int16_t>(f->pitch + 0x7FFF);
        if (f->pitch < -0x4000 && flipped < f->pitch_target) f->pitch_target = static_cast<int16_t>(f->pitch - 0x7FFF);
        museum_fish_new_timer(f);
        drift_speed(f);
    }
}

void kurage_wall_turn(MuseumFish* f, PlayState*) {
    // The turn ends when both angles have landed exactly on their targets. If the timer runs out
    // before that, the fish gets another full push and keeps the same targets.
    if (f->pitch == f->pitch_target && f->yaw == f->yaw_target) {
        museum_fish_new_timer(f);
        f->behaviour = &kurage_drift;
        drift_speed(f);
    } else if (f->timer < 0) {
        museum_fish_new_timer(f);
        f->target_speed = f->params.cruise_speed + f->params.burst_speed;
    }
}

void kurage_move(MuseumFish* f, PlayState* play) {
    f->behaviour(f, play);
    f->wiggle = static_cast<int16_t>(f->wiggle + f->swim_phase);
    f->fin_phase = static_cast<int16_t>(f->fin_phase + f->turn_limit);
    f->depth_offset = 0.035f;
    // The twist runs at about 8 degrees a tick while another fish is touched and 2 degrees
    // otherwise.
    math_ease_angle(&f->turn_limit, (f->flags & kFishOverlap) ? int16_t{0x5B0} : int16_t{0x16C}, 0.29289323f, 0x5B, 9);
    // Turning depends on speed: at 0.4 this gives 5 degrees, and a quarter of it, 1.25, limits the
    // pitch and yaw steps below. A nearly still fish hardly turns.
    f->turn_rate = museum_fish_degrees(0.2f + 12.0f * f->speed);
    // Acceleration builds up in the first 20 ticks after a new timer, while the target speed
    // already sinks toward 0.05, so a decision acts as a push that fades.
    if (f->timer > f->timer_start - 20) math_ease_f32_simple(&f->accel, 0.1f, 0.5f, 0.02f);
    math_ease_f32_simple(&f->speed, f->target_speed, 0.1f, f->accel);
    math_ease_f32_simple(&f->draw_offset.y, f->target_speed, 0.1f, 0.25f);
    math_ease_f32_simple(&f->target_speed, 0.05f, 0.05f, 0.01f);
    math_ease_angle(&f->swim_phase, museum_fish_degrees(6.5f), 0.0259963f, 0x2D, 0x2D);
    const auto largest = static_cast<int16_t>(f->turn_rate >> 2);
    math_ease_angle(&f->pitch, f->pitch_target, 0.0259963f, largest, 0x2D);
    math_ease_angle(&f->yaw, f->yaw_target, 0.0259963f, largest, 0x2D);
    // Along the bell's direction (pitch 0 points up).
    const float k = (0.1f * angle_sin_f32(f->swim_phase) + 0.9f) * f->speed;
    const float h = k * angle_sin_f32(f->pitch);
    f->velocity = {angle_sin_f32(f->yaw) * h, k * angle_cos_f32(f->pitch), angle_cos_f32(f->yaw) * h};
    Vec3f flow{};
    // Leaves the current in f->drift, which the soft walls then bend, so it has to run before
    // them.
    museum_fish_water_flow(&flow, f, play);
    // Soft walls, floor and surface.
    constexpr float c = 0.01f, fraction = 0.25f, step = 0.2f;
    // The push grows by 0.01 per unit inside the 120 unit margin: with 20 units of room left the
    // goal is 1.0.
    if (f->room_low_x < 120.0f)
        math_ease_f32_simple(&f->drift.x, c * (120.0f - f->room_low_x), fraction, step);
    else if (f->room_high_x < 120.0f)
        math_ease_f32_simple(&f->drift.x, -c * (120.0f - f->room_high_x), fraction, step);
    if (f->room_back < 20.0f)
        math_ease_f32_simple(&f->drift.z, c * (20.0f - f->room_back), fraction, step);
    else if (f->room_front < 20.0f)
        math_ease_f32_simple(&f->drift.z, -c * (20.0f - f->room_front), fraction, step);
    const float r = f->params.radius, low = r + 55.0f, high = 110.0f - r;
    if (f->position.y - low < 10.0f)
        math_ease_f32_simple(&f->drift.y, c * (10.0f - (f->position.y - low)), fraction, step);
    else if (high - f->position.y < 10.0f)
        math_ease_f32_simple(&f->drift.y, -c * (10.0f - (high - f->position.y)), fraction, step);
    f->position.x += f->drift.x + f->velocity.x;
    f->position.y += f->drift.y + f->velocity.y;
    f->position.z += f->drift.z + f->velocity.z;
    f->pivot = f->position;
    museum_fish_tank_bounds(f, play);
    if (f->position.y < low) {
        f->position.y = low;
        // -30 degrees is still mostly upright, so the fish rises off the floor.
        f->pitch_target = -0x1555;
    }
    // The ceiling sinks by 0.2 per unit of distance from the front: 50 units back it is 10 lower.
    // It needs the room_front that museum_fish_tank_bounds has just measured.
    const float top = 110.0f - r - 0.2f * f->room_front;
    if (f->position.y > top) {
        // The bell turns over.
        f->position.y = top;
        // At 120 degrees the vertical part of the velocity is negative, so the fish swims down
        // from the surface.
        f->pitch_target = static_cast<int16_t>(f->pitch_target > 0 ? 0x5555 : -0x5555);
    }
    f->timer = static_cast<int16_t>(f->timer - 1);
}

// The wave swings around 1 and a faster fish is narrower: each unit of speed above 0.1 takes off
// 0.3.
float kurage_pulse(const MuseumFish* f) {
    return angle_sin_f32(f->wiggle) * f->depth_offset + 1.0f - 0.3f * (f->speed - 0.1f);
}

void kurage_matrix(const MuseumFish* f) {
    const float p = kurage_pulse(f), s = f->params.scale;
    mtxstk_translate(f->position.x, f->position.y, f->position.z, 0);
    mtxstk_rotate_zyx(f->pitch, f->yaw, f->aux_angle, kMtxCompose);
    // The height factor balances the two widths and keeps the volume: p = 0.9 gives a height of
    // about 1.23.
    mtxstk_scale(s * p, s / (p * p), s * p, kMtxCompose);
}

void kurage_draw(MuseumFish* f, PlayState* play) {
    mtxstk_push();
    kurage_matrix(f);
    // The inner push and pop remove the bell's twist before the tentacles get theirs; without them
    // it would be applied twice.
    mtxstk_push();
    draw_part(f, play, museum_fish_models.jellyfish_bell);
    mtxstk_pop();
    draw_part(f, play, museum_fish_models.jellyfish_tentacles);
    mtxstk_pop();
}
