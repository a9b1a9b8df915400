// TANK_BUBBLE: a bubble rising in a museum aquarium tank, a ring where it reaches the surface.
#include "effect/ef_assets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "game/m_lib.h"
#include "game/play.h"

#include <algorithm>
#include <cmath>

namespace {
// Raises a bubble until it meets this height, then shrinks it there and ages it faster. The
// constructor picks its full size and whether it may leave a ring; the move step has a rising half
// and a surface half, chosen by pos.y. Sway and wobble are angles advanced by move and applied
// only in draw, so they do not alter pos.
constexpr float kTankSurface = 115.0f;
// The tank centres by tank number; only tank 2 holds its bubbles near its centre.
constexpr Vec3f kTankCentres[3] = {{220.0f, 40.0f, 220.0f}, {420.0f, 40.0f, 220.0f}, {220.0f, 40.0f, 460.0f}};
// The first number also indexes kTankCentres, so it must stay within that table.
constexpr int16_t kCurrentTank = 2, kRinglessTank = 4;
} // namespace

int32_t ef_tank_bubble_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    return ef_spawn(TANK_BUBBLE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_tank_bubble_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {};
    e->velocity = {};
    e->accel = {};
    e->velocity.x = random_float_centered() * 0.8f;
    e->velocity.z = random_float_centered() * 0.8f;
    e->accel.y = 0.075f;
    e->work[0] = static_cast<int16_t>(random_u32());
    e->work[1] = 4551;
    e->work[2] = static_cast<int16_t>(random_u32());
    e->work[3] = 2275;
    // Full sizes run from 0.00125 to 0.005, and a bubble needs more than half the maximum to earn
    // a ring.
    e->offset.x = (random_float01() * 0.75f + 0.25f) * 0.005f;
    e->work[4] = e->offset.x > 0.0025f && e->param_a != kRinglessTank ? 1 : 0;
    e->timer = 80;
}

void ef_tank_bubble_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // About 0.293: taking this share twice leaves half, as 0.707 squared is 0.5.
    const float fraction = 1.0f - std::sqrt(0.5f);
    if (e->pos.y >= kTankSurface) {
        if (e->work[4] == 1) {
            // Clearing the flag first limits the bubble to one ring, since this branch runs again
            // on later moves.
            e->work[4] = 0;
            ef_request(WATER_RING, &e->pos, e->priority, 0, play, e->argument, 6, 0);
        }
        math_ease_f32(&e->velocity.y, 0.0f, fraction, 0.5f, 0.05f);
        math_ease_f32(&e->scale.x, 0.0f, fraction, 0.001f, 0.00005f);
        e->scale.y = e->scale.z = e->scale.x;
        // The rising half leaves time_left alone, so this extra subtraction shortens the stay at
        // the surface.
        e->time_left -= f;
        return;
    }
    // Grows from nothing at 80 frames left to full size at 76.
    const float s = effect_lerp_by_frame(static_cast<int16_t>(e->time_left), 76, 80, e->offset.x, 0.0f);
    e->scale = {s, s, s};
    e->velocity.y *= std::pow(std::sqrt(0.84f), f);
    e->work[0] = static_cast<int16_t>(e->work[0] + static_cast<int32_t>(e->work[1] * f));
    e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(e->work[3] * f));
    if (e->param_a == kCurrentTank)
        e->accel.x =
            angle_sin_f32(static_cast<int16_t>(static_cast<int32_t>((80.0f - e->time_left) * 16384.0f))) * 0.05f -
            0.04f;
    math_decay_f32(&e->velocity.x, 0.1f, 0.1f);
    math_decay_f32(&e->velocity.z, 0.1f, 0.1f);
    effect_integrate(e, f);
    if (e->param_a == kCurrentTank) {
        const Vec3f& c = kTankCentres[kCurrentTank];
        // For tank 2 this keeps x within 170 to 270 and z within 410 to 510.
        e->pos.x = std::clamp(e->pos.x, c.x - 50.0f, c.x + 50.0f);
        e->pos.z = std::clamp(e->pos.z, c.z - 50.0f, c.z + 50.0f);
    }
    // Capping at exactly the surface height makes the test at the top of the next move succeed.
    e->pos.y = std::min(e->pos.y, kTankSurface);
}

void ef_tank_bubble_draw(effect_instance* e, PlayState* play) {
    Vec3f screen;
    // A bubble behind the camera (w not above 0) is not drawn, wherever its mirror image falls.
    const float w = math_world_to_screen_mtx(&play->view_projection[0], &e->pos, &screen);
    if (!(w > 0.0f) || !(screen.x > 0.0f && screen.x < 320.0f && screen.y > 0.0f && screen.y < 240.0f)) return;
    const Vec3f at{e->pos.x + angle_cos_f32(e->work[0]), e->pos.y, e->pos.z + angle_sin_f32(e->work[0])};
    // The two factors are a quarter turn apart, so the bubble widens as it flattens: angle 0 gives
    // width 1.0 and height 1.1, 16384 the reverse.
    const float wobble_a = 1.0f + 0.1f * angle_sin_f32(e->work[2]), wobble_b = 1.0f + 0.1f * angle_cos_f32(e->work[2]);
    const Vec3f scale{e->scale.z * wobble_a, e->scale.y * wobble_b, e->scale.z * wobble_a};
    effect_push_billboard_matrix(play, &at, &scale);
    effect_call(effect_translucent(play), &effect_models.bubble);
}
