// FORTUNE: an 80-frame flash with a scrolling two-texture pattern that stretches as it fades.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/texanim.h"

namespace {
// Plays a flash in two stages split at 70 frames left: a 10-frame fade-in at fixed size, then a
// long fade-out while the shape stretches. Move sets the size and draw the colour, both from the
// time left, and the values of the two stages meet at 70, so nothing jumps there.
const TexAnimScroll2 kFortuneScroll = {{{-1, 0, 32, 32}, {1, 7, 32, 32}}};
const TexAnimEntry kFortuneAnimation[] = {{-1, 1, &kFortuneScroll}};
} // namespace

int32_t ef_fortune_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t param_a,
                        int16_t param_b) {
    return ef_spawn(FORTUNE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_fortune_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.01f, 0.01f, 0.01f};
    e->offset = {};
    e->timer = 80;
    sound_source_se_start(1098, &e->pos);
}

void ef_fortune_move(effect_instance* e, PlayState*) {
    if (e->time_left >= 70.0f) {
        e->scale = {0.01f, 0.01f, 0.01f};
        return;
    }
    // Width grows more than height: with 35 frames left they are 0.012 and 0.011.
    e->scale = {lerp_by_time(e->time_left, 0.0f, 70.0f, 0.014f, 0.01f),
                lerp_by_time(e->time_left, 0.0f, 70.0f, 0.012f, 0.01f), 0.01f};
}

void ef_fortune_draw(effect_instance* e, PlayState* play) {
    float blue = 100.0f, alpha;
    if (e->time_left >= 70.0f) {
        // Time runs down, so alpha rises from 0 at 80 to 255 at 70.
        alpha = lerp_by_time(e->time_left, 70.0f, 80.0f, 255.0f, 0.0f);
    } else {
        // Blue climbs as alpha falls, shifting the red towards magenta: 35 left gives blue 177 and
        // alpha 127.
        blue = static_cast<float>(static_cast<int32_t>(lerp_by_time(e->time_left, 0.0f, 70.0f, 255.0f, 100.0f)));
        alpha = lerp_by_time(e->time_left, 0.0f, 70.0f, 0.0f, 255.0f);
    }
    gfx_setup_translucent(play->state.graph);
    // The scrolling texture state has to be in place before the model is called below.
    texanim_set_segments(play, kFortuneAnimation);
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 0, mark_byte(blue), mark_byte(alpha)));
    effect_call(list, &effect_mark_models.fortune);
}
