// DUST_BILLOW: the general dust puff, ten motion kinds and four tints by param_b.
#include "effect/ef_assets.h"
#include "effect/ef_puff.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

#include <algorithm>
#include <cmath>

namespace {

// Start values that make works out and hands to the constructor by address.
struct DustStart {
    Vec3f velocity;
    Vec3f accel;
    float scale;
};

constexpr Vec3f kSettle{0.0f, -0.05f, 0.075f};

// Returns velocity and acceleration in the dust's own frame, with z ahead, for make to turn by the
// angle. Position offsets are applied to the caller's position at once and use the angle directly,
// so they must not be turned again.
DustStart dust_start(int16_t kind, Vec3f* position, int16_t angle) {
    const float s = angle_sin_f32(angle), c = angle_cos_f32(angle);
    switch (kind) {
    case 0:
        position->x += s * 15.0f;
        position->z += c * 15.0f;
        position->y -= 15.0f;
        return {{0.0f, 1.0f, 0.5f}, {}, 0.007f};
    case 1: return {{0.0f, 1.0f, -1.5f}, kSettle, 0.01f};
    case 2: return {{0.0f, 1.0f, -1.0f}, kSettle, 0.01f};
    case 3:
    case 5: return {{0.0f, 1.0f, 0.0f}, kSettle, 0.01f};
    case 4: position->y += 5.0f; return {{0.0f, 0.0f, 0.25f}, {0.0f, 0.1f, 0.0f}, 0.015f};
    case 8: return {{0.0f, 1.0f, -2.0f}, kSettle, 0.01f};
    case 9:
        position->x += s * 25.0f;
        position->z += c * 25.0f;
        return {{0.0f, 1.0f, 0.75f}, kSettle, 0.007f};
    // Kinds 6 and 7 land here, differing only in the tint chosen by the draw, as does a kind
    // outside the list.
    default: return {{0.0f, 1.0f, 0.25f}, kSettle, 0.01f};
    }
}

// The four tables are read together, one column per two frames of the 18-frame life. Where both
// textures of a column are the same the blend has no visible effect.
constexpr uint8_t kFirstTexture[10] = {0, 0, 1, 1, 2, 2, 3, 3, 3, 0};
constexpr uint8_t kSecondTexture[10] = {0, 1, 1, 2, 2, 3, 3, 3, 3, 0};
constexpr uint8_t kBlend[10] = {0, 128, 255, 128, 0, 128, 255, 128, 0, 0};
// Opacity holds at 200 up to column 7 and falls to nothing by column 8, so the last two frames are
// invisible.
constexpr uint8_t kAlpha[10] = {255, 200, 200, 200, 200, 200, 200, 200, 0, 0};

} // namespace

const EffectTexture* const effect_dust_textures[4] = {&ef_dust01_0, &ef_dust01_1, &ef_dust01_2, &ef_dust01_3};

int32_t ef_dust_billow_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                            int16_t param_a, int16_t param_b) {
    DustStart start = dust_start(param_b, position, angle);
    const float radians = effect_angle_radians(angle);
    effect_rotate_xz(&start.velocity, radians);
    effect_rotate_xz(&start.accel, radians);
    return ef_spawn(DUST_BILLOW, position, nullptr, play, &start, argument, priority, param_a, param_b);
}

void ef_dust_billow_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    const auto* start = static_cast<const DustStart*>(ct_arg);
    e->velocity = start->velocity;
    e->accel = start->accel;
    e->scale = {start->scale, start->scale, start->scale};
    // The move and draw steps get the elapsed time by subtracting from 18, so this value must
    // change together with theirs.
    e->timer = 18;
}

void ef_dust_billow_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    if (e->param_b == 4) {
        // Replaces the constructor's scale from the first move on, growing from 0.012 to 0.015.
        const float s = effect_lerp_by_frame(static_cast<int16_t>(18 - e->timer), 0, 17, 0.012f, 0.015f);
        e->scale = {s, s, s};
    }
    if (e->param_b == 0 || e->param_b == 9) {
        // Raising to the frame factor keeps the slowing independent of frame rate: a factor of 2
        // gives 0.85, and two steps of 1 multiply to the same.
        const float drag = std::pow(0.85f, f / 2.0f);
        e->velocity.x *= drag;
        e->velocity.y *= drag;
        e->velocity.z *= drag;
    }
    effect_integrate(e, f);
}

void ef_dust_billow_draw(effect_instance* e, PlayState* play) {
    // Position in the tables: with 11 frames left k is 3.5, so columns 3 and 4 are mixed by half,
    // giving a blend of 64 and an alpha of 200.
    const float k = std::clamp((18.0f - e->time_left) / 2.0f, 0.0f, 9.0f);
    const int32_t i = std::min(static_cast<int32_t>(k), 9);
    const int32_t j = i == 9 ? 9 : i + 1;
    const float t = k - static_cast<float>(i);
    // The byte entries widen to int before subtracting, so a falling pair gives a negative
    // difference instead of wrapping.
    const auto blend = static_cast<uint8_t>(static_cast<int32_t>(kBlend[i] + (kBlend[j] - kBlend[i]) * t));
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(kAlpha[i] + (kAlpha[j] - kAlpha[i]) * t));
    uint8_t r = 255, g = 255, b = 255;
    if (e->param_b == 5) r = 230, g = 150, b = 100;
    if (e->param_b == 6) r = 100, g = 100, b = 255;
    if (e->param_b == 7) r = 230, g = 230, b = 100;
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, effect_dust_textures[kFirstTexture[i]]);
    effect_segment(list, 9, effect_dust_textures[kSecondTexture[i]]);
    // The blend travels as the level-of-detail fraction, which mixes the textures in segments 8
    // and 9.
    effect_prim_colour(list, blend, effect_rgba(r, g, b, alpha));
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    effect_call(list, &effect_models.dust_plain);
}
