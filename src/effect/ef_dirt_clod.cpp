// DIRT_CLOD: a clod thrown out of a hole, a four-frame sprite by ground kind; param_b bit 15 the
// mole-dirt look, bit 14 the small size, the rest the clod kind 0-8.
#include "effect/ef_assets.h"
#include "effect/ef_types.h"
#include "effect/ef_util.h"
#include "static/gamemath/gamemath.h"

int32_t ef_dirt_clod_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(DIRT_CLOD, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

void ef_dirt_clod_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    int16_t a = *static_cast<const int16_t*>(ct_arg);
    const auto bits = static_cast<uint16_t>(e->param_b);
    // Only kinds 0 to 2 use this pitch. With the random terms at zero, b is -60 degrees and d is
    // -3.5; the two minus signs give a rise of about 3.03 and a horizontal speed of 1.75 against
    // the heading.
    const int16_t b = effect_degrees(20.0f * random_float_centered() - 60.0f);
    if (bits & 0x8000) e->work[1] = 1;
    float s = 0.01f;
    if (bits & 0x4000) {
        e->work[2] = 1;
        // Register value 0 gives half the normal size, 0.005; 50 gives the full 0.01.
        s = 0.01f * (0.5f + static_cast<float>(effect_debug_register(3475)) * 0.01f);
    }
    e->scale = {s, s, s};
    const int32_t kind = bits & 0x3FFF;
    const int16_t life = kind == 0 || kind == 3 ? 32 : (kind == 1 || kind == 4 ? 30 : 28);
    e->work[0] = e->timer = life;
    if (kind <= 2) {
        const float c2 = random_float_centered(), c3 = random_float_centered();
        a = static_cast<int16_t>(a + effect_degrees(30.0f + 20.0f * c3));
        const float d = 2.25f * c2 - 3.5f;
        const float cb = angle_cos_f32(b);
        e->velocity = {angle_sin_f32(a) * d * cb, angle_sin_f32(b) * d, angle_cos_f32(a) * d * cb};
    } else if (kind <= 5) {
        // Kinds 3, 4 and 5 turn by 360, 480 and 600 degrees, that is to headings 0, 120 and 240,
        // so three clods made with one angle fly evenly apart.
        a = static_cast<int16_t>(a + effect_degrees(static_cast<float>(kind) * 120.0f));
        e->velocity = {0.4f * angle_sin_f32(a), 1.75f + random_float01(), 0.4f * angle_cos_f32(a)};
    } else if (kind == 8) {
        e->velocity = {0.0f, 2.0f + random_float01(), 0.0f};
    } else {
        e->velocity = {angle_sin_f32(a), 2.0f + random_float01(), angle_cos_f32(a)};
    }
    e->accel = {0.0f, -0.175f, 0.0f};
}

void ef_dirt_clod_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate(e, f);
}

void ef_dirt_clod_draw(effect_instance* e, PlayState* play) {
    // Rows are looks, columns the playing order; the first row is not in number order, and sorting
    // it would change the animation.
    static const EffectTexture* const kFrames[3][4] = {
        {&ef_mogura01_02_tex, &ef_mogura01_03_tex, &ef_mogura01_01_tex, &ef_mogura01_04_tex},
        {&ef_anahori03_01_tex, &ef_anahori03_02_tex, &ef_anahori03_03_tex, &ef_anahori03_04_tex},
        {&ef_anahori02_01_tex, &ef_anahori02_02_tex, &ef_anahori02_03_tex, &ef_anahori02_04_tex},
    };
    // The thresholds count back from the end, so a longer life from the constructor only stretches
    // the first frame.
    const int32_t frame = e->time_left > 18.0f ? 0 : (e->time_left > 14.0f ? 1 : (e->time_left > 10.0f ? 2 : 3));
    // The flag in work[1] wins over param_a. The same index picks the model, so both arrays need
    // the same order of looks.
    const int32_t look = e->work[1] != 0 ? 0 : (e->param_a == 11 || e->param_a == 22 ? 1 : 2);
    effect_push_billboard_matrix(play, &e->pos, &e->scale);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, kFrames[look][frame]);
    effect_call(list, &effect_models.clod[look]);
}
