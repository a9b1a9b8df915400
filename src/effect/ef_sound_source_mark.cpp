// SOUND_SOURCE_MARK: a mouth (icons 0 and 2) or microphone (1) icon shown at a sound source for
// 2, 1 or 10 frames; other icon numbers are clamped to 0-2.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <algorithm>

namespace {
// Lifetimes in frames, indexed by the clamped icon number.
constexpr int16_t kLife[3] = {2, 1, 10};
// Drawing scales in the same order; the microphone is about half the size of the mouths.
constexpr float kSize[3] = {0.027f, 0.014f, 0.027f};
} // namespace

int32_t ef_sound_source_mark_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                                  int16_t param_a, int16_t param_b) {
    return ef_spawn(SOUND_SOURCE_MARK, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_sound_source_mark_ct(effect_instance* e, PlayState*, const void*) {
    // Only the lookup is clamped here and param_a keeps its raw value: 7 reads entry 2 and lives
    // 10 frames, -1 reads entry 0 and lives 2.
    e->timer = kLife[std::clamp<int16_t>(e->param_a, 0, 2)];
}

void ef_sound_source_mark_draw(effect_instance* e, PlayState* play) {
    // The clamped number is stored back because it indexes both the size table and the icon models
    // below.
    e->param_a = std::clamp<int16_t>(e->param_a, 0, 2);
    const float s = kSize[e->param_a];
    gfx_setup_translucent(play->state.graph);
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    // The billboard matrix goes between translation and scale, so the icon turns to the view about
    // its own position.
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_scale(s, s, s, kMtxCompose);
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x80, effect_rgba(255, 255, 255, 190));
    effect_call(list, &effect_ground_models.sound_icon[e->param_a]);
}
