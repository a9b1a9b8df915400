/*
 * Supplies the shared arithmetic and drawing steps of the marks: debug adjustments, billboard
 * placement, pulsing scale, key interpolation and the puff animation. The puff path runs from age
 * to a pair of textures and a blend, then to scale, matrix, segments and colours, and ends in the
 * common puff model. Matrix calls work on one shared stack, so their order decides the result.
 */
#include "effect/ef_mark_util.h"

#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/geometry.h"
#include "static/gamemath/matrix.h"

#include <algorithm>

Vec3f mark_turned(Vec3f v, int16_t angle) {
    vec3_rotate_y_radians(&v, effect_angle_radians(angle));
    return v;
}

Vec3f mark_debug_offset(const Vec3f& o) {
    return {o.x + static_cast<float>(effect_debug_register(3192)),
            o.y + static_cast<float>(effect_debug_register(3193)),
            o.z + static_cast<float>(effect_debug_register(3194))};
}

// The register counts in hundredths: 0 leaves the size alone and 25 gives 1.25.
float mark_debug_scale(void) { return 1.0f + static_cast<float>(effect_debug_register(3195)) / 100.0f; }

void mark_billboard(PlayState* play, const Vec3f& pos) {
    mtxstk_translate(pos.x, pos.y, pos.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
}

void mark_translucent_billboard(PlayState* play, const Vec3f& pos) {
    gfx_setup_translucent(play->state.graph);
    mark_billboard(play, pos);
}

void mark_pulse(effect_instance* e, float m, float hi, float lo, int16_t phase, float z) {
    // Maps sine from -1..1 to lo..hi. Height uses cosine, so it runs a quarter turn apart: at
    // phase 0 the height is at hi while the width is midway.
    e->scale.x = ((angle_sin_f32(phase) + 1.0f) / 2.0f * (hi - lo) + lo) * m;
    e->scale.y = ((angle_cos_f32(phase) + 1.0f) / 2.0f * (hi - lo) + lo) * m;
    e->scale.z = z;
}

float mark_key(const float* keys, int32_t count, float k) {
    // Requires count of at least 1, since clamp needs its upper limit not below its lower one.
    k = std::clamp(k, 0.0f, static_cast<float>(count - 1));
    const auto i = std::min(static_cast<int32_t>(k), count - 1);
    // On the last key j equals i, so nothing past the table is read.
    const int32_t j = std::min(i + 1, count - 1);
    return keys[i] + (keys[j] - keys[i]) * (k - static_cast<float>(i));
}

void mark_keep_sound(const effect_instance* e, uint16_t number) { sound_source_level_start(e, number, &e->pos); }

namespace {
constexpr uint8_t kPuffPairs[13][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2},
                                       {2, 3}, {3, 3}, {3, 4}, {4, 4}, {4, 4}, {4, 4}};
constexpr float kPuffBlend[13] = {0, 0, 0, 127, 255, 127, 0, 127, 255, 127, 0, 0, 0};
} // namespace

MarkPuffFrame mark_puff_frame(float t) {
    // Textures follow the whole part of k while the blend is interpolated: t = 7 gives k = 3.5,
    // textures 0 and 1, and blend 191.
    const float k = std::clamp(t / 2.0f, 0.0f, 12.0f);
    const auto i = static_cast<int32_t>(k);
    return {effect_puff_textures[kPuffPairs[i][0]], effect_puff_textures[kPuffPairs[i][1]],
            mark_byte(mark_key(kPuffBlend, 13, k)), k};
}

void mark_puff_draw(effect_instance* e, PlayState* play, float t, float width, const float heights[5], bool setup) {
    const MarkPuffFrame frame = mark_puff_frame(t);
    const uint8_t g = mark_byte(lerp_by_time(t, 0.0f, 8.0f, 200.0f, 255.0f));
    const uint8_t env = mark_byte(lerp_by_time(t, 0.0f, 8.0f, 0.0f, 255.0f));
    const uint8_t alpha = mark_byte(lerp_by_time(t, 12.0f, 26.0f, 255.0f, 0.0f));
    if (t <= 8.0f) {
        e->scale.x = width;
        // heights needs five entries, one for every two frames up to frame 8.
        e->scale.y = mark_key(heights, 5, std::min(frame.k, 4.0f));
    } else {
        e->scale.x = e->scale.y = lerp_by_time(t, 10.0f, 26.0f, width, 2.0f * width);
    }
    if (setup)
        mark_translucent_billboard(play, e->pos);
    else
        mark_billboard(play, e->pos);
    // Turning before the offset makes the offset follow the rotation.
    mtxstk_rotate_z(e->work[0], kMtxCompose);
    mtxstk_translate(e->offset.x, e->offset.y, e->offset.z, kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    // Both segments must be set before effect_call, because the puff list reads its textures
    // through them.
    effect_segment(list, 8, frame.first);
    effect_segment(list, 9, frame.second);
    effect_prim_colour(list, frame.lod, effect_rgba(255, g, g, alpha));
    effect_env_colour(list, effect_rgba(255, env, env, 255));
    effect_call(list, &effect_mark_models.puff);
}
