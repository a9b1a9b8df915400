// SCHEME_SPARKLE: the short yellow sparkle of the scheming look, beside the head by the angle
// relative to the camera.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/camera.h"

#include <iterator>

namespace {
// The render mode the sparkle's list takes from segment 8.
const GfxCommand kSparkleRenderMode[2] = {{0xE200001Cu, 0xC8104B50u, 0}, {kGfxEndList, 0, 0}};
} // namespace

int32_t ef_scheme_sparkle_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t, int16_t) {
    // The unsigned wrap makes this a full turn of 0x10000, cut into sixths by the limits below.
    // The two middle sixths, 120 to 240 degrees, use z -14 and the others z 14, while x changes
    // sign just past 0x8000. With angle and camera both 0, the value is exactly 0x8000 and the
    // offset is 13, -3, -14.
    const auto r = static_cast<uint16_t>(angle - camera_direction_y(play) + 0x8000);
    Vec3f offset;
    if (r <= 0x2AAA)
        offset = {6.0f, -8.0f, 14.0f};
    else if (r <= 0x5556)
        offset = {13.0f, -8.0f, 14.0f};
    else if (r <= 0x8000)
        offset = {13.0f, -3.0f, -14.0f};
    else if (r <= 0xAAAA)
        offset = {-13.0f, -3.0f, -14.0f};
    else if (r <= 0xD556)
        offset = {-13.0f, -8.0f, 14.0f};
    else
        offset = {7.0f, -8.0f, 14.0f};
    return ef_spawn(SCHEME_SPARKLE, position, &offset, play, nullptr, argument, priority, 0, 0);
}

void ef_scheme_sparkle_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 30;
    e->scale = {};
}

void ef_scheme_sparkle_move(effect_instance* e, PlayState*) {
    const float t = 30.0f - e->time_left;
    // The size grows to 0.009 by frame 10, stays there until frame 11 because the lerp returns its
    // first value up to its start, and is back at 0 by frame 29. At frame 20 it is 0.0045.
    const float s =
        t < 10.0f ? lerp_by_time(t, 0.0f, 10.0f, 0.0f, 0.009f) : lerp_by_time(t, 11.0f, 29.0f, 0.009f, 0.0f);
    e->scale = {s, s, s};
}

void ef_scheme_sparkle_draw(effect_instance* e, PlayState* play) {
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, 255));
    // The segment has to be set before the model's list is called. The array has static storage,
    // so the list can still refer to it after this draw returns.
    effect_list_segment(list, 8, kSparkleRenderMode, std::size(kSparkleRenderMode));
    effect_call(list, &effect_mark_models.scheme_sparkle);
}
