// JOY_GLOW: a happiness glow behind a character with a scrolling texture, live until killed and
// then fading over 72 frames; its make also starts the JOY_SPARKS emitter.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/texanim.h"

namespace {
// Grows a glow, holds it, then fades it, with the scroll tables here moving its texture at each
// draw. The make also requests the JOY_SPARKS emitter at the same point. The move picks scale and
// alpha by effect state and leaves them in scale and work[0], which the draw uses as they are.
const TexAnimScroll2 kGlowScroll = {{{1, -4, 16, 16}, {0, 0, 16, 16}}};
const TexAnimEntry kGlowAnimation[] = {{-1, 0, &kGlowScroll}};
} // namespace

int32_t ef_joy_glow_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument, int16_t,
                         int16_t) {
    ef_request(JOY_SPARKS, position, priority, angle, play, argument, 0, 0);
    const Vec3f behind{0.0f, 0.0f, -22.0f};
    return ef_spawn(JOY_GLOW, position, &behind, play, nullptr, argument, priority, 0, 0);
}

void ef_joy_glow_ct(effect_instance* e, PlayState*, const void*) {
    e->work[0] = 150;
    e->scale = {};
    e->timer = 22;
}

void ef_joy_glow_move(effect_instance* e, PlayState*) {
    mark_keep_sound(e, 14);
    ef_renew_timer(e, 122);
    switch (e->state) {
    case kEffectRunning: {
        // Full size is reached at frame 21 of the 22, so the switch to the fixed renewed scale
        // shows no jump.
        const float s = lerp_by_time(22.0f - e->time_left, 0.0f, 21.0f, 0.0f, 0.015f);
        e->scale = {s, s, s};
        e->work[0] = 150;
        break;
    }
    case kEffectRenewed:
        e->scale = {0.015f, 0.015f, 0.015f};
        e->work[0] = 150;
        break;
    // The ending keeps its last scale and fades by time alone; 36 frames left gives alpha 75. The
    // 72 here has to match the length of the ending, or the fade would start or stop part-way.
    default: e->work[0] = static_cast<int16_t>(lerp_by_time(72.0f - e->time_left, 0.0f, 72.0f, 150.0f, 0.0f)); break;
    }
}

void ef_joy_glow_draw(effect_instance* e, PlayState* play) {
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    texanim_set_segments(play, kGlowAnimation);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x32, effect_rgba(255, 255, 200, static_cast<uint8_t>(e->work[0])));
    effect_call(list, &effect_mark_models.joy_glow);
}
