// FURNITURE_SMOKE: the smoke or steam rising from furniture and the snow hut; plain, or tinted
// and larger.
#include "effect/ef_assets.h"
#include "effect/ef_puff.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

#include <cmath>

namespace {

// Spawns one puff that rises from a random point on a circle around the given position, growing
// and fading as it goes. The constructor fixes the start point, the upward acceleration and the
// 44-frame life; move integrates and then slows the rise; draw works out size and alpha afresh
// from the time left. param_a is the circle's radius, and param_b 0 picks the plain look.
constexpr EffectPuffStep kSmokeSteps[22] = {
    {0, 0, 0},   {0, 0, 0}, {0, 0, 0},  {0, 0, 0},   {0, 0, 0},   {0, 0, 0}, {0, 1, 64}, {0, 1, 128},
    {0, 1, 192}, {1, 1, 0}, {1, 2, 64}, {1, 2, 128}, {1, 2, 192}, {2, 2, 0}, {2, 3, 64}, {2, 3, 128},
    {2, 3, 192}, {3, 3, 0}, {3, 3, 0},  {3, 3, 0},   {3, 3, 0},   {3, 3, 0}};
// Must equal the timer set in the constructor, or elapsed time in draw would not start at 0.
constexpr float kSmokeFrames = 44.0f;

float reg(int32_t n) { return static_cast<float>(effect_debug_register(n)); }

} // namespace

int32_t ef_furniture_smoke_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                                int16_t param_a, int16_t param_b) {
    return ef_spawn(FURNITURE_SMOKE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_furniture_smoke_ct(effect_instance* e, PlayState*, const void*) {
    const auto r = static_cast<int16_t>(random_u32());
    e->pos.y += 1.0f + reg(3508);
    e->timer = 44;
    const float s = 0.001f + reg(3511) * 0.0001f;
    e->scale = {s, s, s};
    e->velocity = {};
    e->accel = {0.0f, 0.017f + reg(3506) * 0.001f, 0.0f};
    // One angle feeds both sine and cosine, so the puff starts param_a units from the centre in
    // the ground plane.
    e->pos.x += angle_sin_f32(r) * static_cast<float>(e->param_a);
    e->pos.z += angle_cos_f32(r) * static_cast<float>(e->param_a);
}

void ef_furniture_smoke_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    // As a power of the frame factor, the drag does not depend on step length: with the register
    // at 0, factor 2 gives 0.9025, the same as two steps of factor 1.
    const float drag = std::pow(0.95f + reg(3513) * 0.001f, f);
    effect_integrate(e, f);
    e->velocity.y *= drag;
}

void ef_furniture_smoke_draw(effect_instance* e, PlayState* play) {
    const float elapsed = kSmokeFrames - e->time_left;
    const bool plain = e->param_b == 0;
    const float from = plain ? 0.001f + reg(3511) * 0.0001f : 0.001f;
    const float to = plain ? 0.005f + reg(3512) * 0.0001f : 0.01f;
    effect_puff_grow(e, elapsed, kSmokeFrames, from, to);
    // With both registers at 0, alpha halfway (22 frames) is 70 plain and 100 tinted.
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(
        lerp_by_time(elapsed, 0.0f, kSmokeFrames, (plain ? 130.0f : 190.0f) + reg(3509), 10.0f + reg(3510))));
    const uint32_t colour = plain ? effect_rgba(255, 255, 255, alpha) : effect_rgba(255, 200, 130, alpha);
    effect_puff_draw(e, play, elapsed, kSmokeSteps, 21, colour,
                     plain ? &effect_models.dust_plain : &effect_models.dust_tinted);
}
