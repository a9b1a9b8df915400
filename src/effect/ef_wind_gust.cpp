// WIND_GUST: streaks of a gust, their texture scrolling, that fade in and out and, after 36 frames,
// send a WIND_LEAF across the view.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_marks.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/camera.h"
#include "game/gfx_setup.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/texanim.h"
#include "static/gamemath/matrix.h"

namespace {
// The streak texture scrolls along the streak, two texels a frame.
const TexAnimScroll kStreakScroll = {8, 0, 32, 32};
const TexAnimEntry kStreakAnimation[] = {{-1, 0, &kStreakScroll}};
} // namespace

int32_t ef_wind_gust_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(WIND_GUST, position, nullptr, play, &angle, argument, priority, param_a, param_b);
}

// Works out once, from the angle and the camera direction of that moment, all that the later calls
// need: work[0] picks the lean and model of the streak, work[1] is the angle handed to the leaf,
// and work[2] marks the leaf as sent.
void ef_wind_gust_ct(effect_instance* e, PlayState* play, const void* ct_arg) {
    const int16_t angle = *static_cast<const int16_t*>(ct_arg);
    e->offset = {0.0f, -3.0f, 24.0f};
    e->timer = 100;
    // The cast wraps the difference into a signed half turn either way, so the range test below
    // also holds across the wrap: 0x7000 against a camera at -0x7000 gives 0xE000, which becomes
    // -0x2000 and counts as within a quarter turn.
    const auto d = static_cast<int16_t>(angle - camera_direction_y(play));
    e->work[1] = static_cast<int16_t>(d - 0x8000);
    e->work[0] = d >= -0x4000 && d <= 0x4000 ? 1 : 0;
    e->work[2] = 0;
    e->scale = {0.063f, 0.021f, 0.021f};
    sound_source_se_start(314, &e->pos);
}

void ef_wind_gust_move(effect_instance* e, PlayState* play) {
    // work[2] limits each gust to one leaf. With no effect service it stays 0, so a later move
    // tries again.
    if (e->work[2] != 0 || 100.0f - e->time_left < 36.0f || effect_service() == nullptr) return;
    const Vec3f at{e->pos.x, e->pos.y - 10.0f, e->pos.z + 10.0f};
    ef_request(WIND_LEAF, &at, e->priority, e->work[1], play, e->argument, 0, 0);
    e->work[2] = 1;
}

void ef_wind_gust_draw(effect_instance* e, PlayState* play) {
    const float t = 100.0f - e->time_left;
    float alpha = 150.0f;
    if (t <= 9.0f) alpha = lerp_by_time(t, 0.0f, 18.0f, 0.0f, 150.0f);
    // The fade-out runs over 18 frames: at t = 89 it is halfway and alpha is 75.
    if (t >= 80.0f) alpha = lerp_by_time(t, 80.0f, 98.0f, 150.0f, 0.0f);
    const float k = effect_size_factor();
    gfx_setup_translucent(play->state.graph);
    texanim_set_segments(play, kStreakAnimation);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    // The billboard goes in before the offset and the tilt, so both act in the camera-facing frame
    // and not along the world's axes.
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_translate(e->offset.x, e->offset.y, e->offset.z, kMtxCompose);
    mtxstk_rotate_z(e->work[0] == 1 ? 0x800 : -0x800, kMtxCompose);
    mtxstk_scale(e->scale.x * k, e->scale.y * k, e->scale.z * k, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, static_cast<uint8_t>(static_cast<int32_t>(alpha))));
    effect_call(list, &effect_ground_models.wind_streak[e->work[0] == 1 ? 1 : 0]);
}
