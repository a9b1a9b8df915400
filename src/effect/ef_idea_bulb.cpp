// IDEA_BULB: a light bulb popping up above a character's head that flashes white and then glows
// yellow; its make also requests the glow behind it.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"
#include "game/m_sound.h"

#include <algorithm>

// Spawns the bulb together with its glow, plays one sound on the first move, and colours the bulb
// by its age out of 72 frames. The request for the glow must come before the position is raised:
// IDEA_GLOW's make adds its own 24, so the other order would put the glow 48 up.
int32_t ef_idea_bulb_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    ef_request(IDEA_GLOW, position, priority, angle, play, argument, param_a, param_b);
    position->y += 24.0f;
    return ef_spawn(IDEA_BULB, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_idea_bulb_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 72;
    e->offset = {};
    e->work[0] = 0;
    e->scale = {0.007f, 0.007f, 0.007f};
}

void ef_idea_bulb_move(effect_instance* e, PlayState*) {
    // work[0] latches after the first step, which keeps the sound from restarting on later ones.
    if (e->work[0] != 0) return;
    sound_source_se_start(46, &e->pos);
    e->work[0] = 1;
}

void ef_idea_bulb_draw(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 72.0f);
    const uint8_t alpha = mark_byte(lerp_by_time(t, 64.0f, 72.0f, 255.0f, 0.0f));
    uint32_t prim = effect_rgba(255, 255, 100, alpha), env = effect_rgba(100, 50, 0, 255);
    if (t < 4.0f) {
        // The flash ramps up over 2 frames and holds for 2 more. Age 0 gives primitive (0, 100,
        // 100) on a black environment; from age 2 it is white on yellow, until the glowing colours
        // take over at 4.
        const float u = std::min(std::max(t / 2.0f, 0.0f), 1.0f);
        const uint8_t p = mark_byte(255.0f * u), q = mark_byte(100.0f + 155.0f * u);
        prim = effect_rgba(p, q, q, alpha);
        env = effect_rgba(p, p, 0, 255);
    }
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0x80, prim);
    effect_env_colour(list, env);
    effect_call(list, &effect_mark_models.idea_bulb);
}
