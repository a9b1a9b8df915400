// GROUND_DUST: dust the player's actions throw forward along dry ground.
#include "effect/ef_assets.h"
#include "effect/ef_puff.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"

#include <cmath>

namespace {

// Throws one dust puff along an angle, slows it, and lets it grow and fade over 30 frames. Make
// turns a forward velocity and a braking acceleration to the angle and hands them over in a
// record; the constructor copies that and picks lifetime and end size from param_b. A timer above
// 30 acts as a start delay, because move waits and draw counts elapsed time from 30.
constexpr EffectPuffStep kDustSteps[15] = {{0, 0, 255}, {0, 0, 255}, {0, 1, 85},  {0, 1, 170}, {1, 1, 255},
                                           {1, 1, 255}, {1, 2, 85},  {1, 2, 170}, {2, 2, 255}, {2, 2, 255},
                                           {2, 3, 85},  {2, 3, 170}, {3, 3, 255}, {3, 3, 255}, {3, 3, 255}};

struct DustRecord {
    Vec3f velocity;
    Vec3f accel;
    float size;
};

} // namespace

int32_t ef_ground_dust_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    float s = 3.5f;
    if (param_b == 1) s = 3.75f;
    if (param_b >= 5 && param_b <= 8) s = 5.5f;
    if (param_b == 9) s = 3.0f;
    // Acceleration along z opposes the throw; both vectors are turned by the same angle, so it
    // keeps braking in any direction.
    DustRecord record{{0.0f, 0.5f, s}, {0.0f, 0.05f, -0.05f}, 0.005f};
    const float radians = effect_angle_radians(angle);
    effect_rotate_xz(&record.velocity, radians);
    effect_rotate_xz(&record.accel, radians);
    return ef_spawn(GROUND_DUST, position, nullptr, play, &record, argument, priority, param_a, param_b);
}

void ef_ground_dust_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const auto* record = static_cast<const DustRecord*>(ct_arg);
    e->scale = {record->size, record->size, record->size};
    e->velocity = record->velocity;
    e->accel = record->accel;
    float end = 0.015f;
    int16_t timer = 30;
    // Values 0 to 4 wait 4, 2, 0, 2 and 4 frames, so in a fan of five the middle puff starts first
    // and the outer ones last.
    switch (e->param_b) {
    case 0: timer = 34; break;
    case 1: end = 0.02f, timer = 32; break;
    case 2: break;
    case 3: timer = 32; break;
    case 4: timer = 34; break;
    case 5:
    case 6: end = 0.02f; break;
    case 7:
    case 8: timer = 36; break;
    default: break;
    }
    // offset.x is only storage here: draw reads it back as the end size.
    e->offset.x = end;
    e->timer = timer;
}

void ef_ground_dust_move(effect_instance* e, PlayState* play) {
    if (e->time_left > 30.0f) return;
    const float f = effect_frame_factor(play);
    // The square roots make a frame factor of 2 multiply by exactly 0.8 and 0.95.
    const float d1 = std::pow(std::sqrt(0.8f), f), d2 = std::pow(std::sqrt(0.95f), f);
    effect_integrate(e, f);
    e->accel.y *= d1;
    e->velocity.x *= d1;
    e->velocity.z *= d1;
    e->velocity.y *= d2;
}

void ef_ground_dust_draw(effect_instance* e, PlayState* play) {
    const float elapsed = 30.0f - e->time_left;
    effect_puff_grow(e, elapsed, 30.0f, 0.005f, e->offset.x);
    // Midway through the fade, at 19 frames elapsed, 187.5 is cut to 187.
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(elapsed, 8.0f, 30.0f, 255.0f, 120.0f)));
    effect_puff_draw(e, play, elapsed, kDustSteps, 14, effect_rgba(255, 255, 255, alpha), &effect_models.dust_plain);
}
