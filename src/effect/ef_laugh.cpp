// LAUGH: a laughing mark looping its four frames with a continuous sound until it is killed.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

#include <algorithm>

int32_t ef_laugh_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                      int16_t) {
    return ef_spawn(LAUGH, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_laugh_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.0045f, 0.0045f, 0.0045f};
    e->offset = {};
    e->timer = 24;
}

void ef_laugh_move(effect_instance* e, PlayState*) {
    mark_keep_sound(e, 15);
    ef_renew_timer(e, 24);
}

namespace {
// The model frame of a laugh t frames into its loop, -1 for none.
int32_t laugh_frame(float t) {
    const auto step = static_cast<int32_t>(std::clamp(t * 0.5f, 0.0f, 11.0f));
    return step < 2 || step > 9 ? -1 : step / 2 - 1;
}
} // namespace

void ef_laugh_draw(effect_instance* e, PlayState* play) {
    const int32_t frame = laugh_frame(24.0f - e->time_left);
    if (frame < 0) return;
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x80, effect_rgba(255, 255, 255, 255));
    effect_env_colour(list, effect_rgba(0, 0, 255, 255));
    effect_call(list, &effect_mark_models.laugh[frame]);
}
