// HUFF_STEAM: a puff of steam above a huffy character, a five-texture morph animation.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"
#include "static/gamemath/matrix.h"

#include <algorithm>

namespace {
constexpr float kSteamHeights[5] = {0.00595f, 0.00833f, 0.014161f, 0.00833f, 0.00595f};
} // namespace

int32_t ef_huff_steam_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                           int16_t param_a, int16_t) {
    position->y += 23.0f;
    return ef_spawn(HUFF_STEAM, position, nullptr, play, &param_a, argument, priority, 0, 0);
}

void ef_huff_steam_ct(effect_instance* e, PlayState*, const void* ct_arg) {
    e->work[1] = *static_cast<const int16_t*>(ct_arg);
    e->work[0] = effect_random_direction(nullptr, 1.5f, 16.0f, 0.0f);
    e->offset.z = 10.0f;
    e->timer = 26;
    sound_source_se_start(315, &e->pos);
}

void ef_huff_steam_move(effect_instance* e, PlayState* play) {
    if (mark_age(e, 26.0f) < 4.0f) e->offset.y += effect_frame_factor(play) * 1.5f;
}

void ef_huff_steam_draw(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 26.0f);
    const MarkPuffFrame frame = mark_puff_frame(t);
    const uint8_t g = mark_byte(lerp_by_time(t, 0.0f, 8.0f, 200.0f, 255.0f));
    const uint8_t alpha = mark_byte(lerp_by_time(t, 12.0f, 26.0f, 255.0f, 0.0f));
    const uint8_t env = mark_byte(lerp_by_time(t, 0.0f, 8.0f, 0.0f, 255.0f));
    float x, y;
    if (t <= 8.0f) {
        x = 0.00595f;
        y = mark_key(kSteamHeights, 5, std::min(frame.k, 4.0f));
    } else {
        x = y = lerp_by_time(t, 10.0f, 26.0f, 0.00595f, 0.0119f);
    }
    mark_translucent_billboard(play, e->pos);
    mtxstk_rotate_z(e->work[0], kMtxCompose);
    mtxstk_translate(e->offset.x, e->offset.y, e->offset.z, kMtxCompose);
    mtxstk_scale(x, y, e->scale.z, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_segment(list, 8, frame.first);
    effect_segment(list, 9, frame.second);
    effect_prim_colour(list, frame.lod, effect_rgba(255, g, g, alpha));
    effect_env_colour(list, effect_rgba(255, env, env, 255));
    effect_call(list, &effect_mark_models.puff);
}
