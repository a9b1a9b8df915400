// IDEA_GLOW: the glow behind IDEA_BULB that brightens over four frames, grows and fades in 12.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

// Derives size and alpha from the whole-frame timer at each draw, so there is no move and the ct
// leaves the scale unset. The glow is raised by 24, the same height as the bulb.
int32_t ef_idea_glow_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                          int16_t) {
    position->y += 24.0f;
    return ef_spawn(IDEA_GLOW, position, nullptr, play, nullptr, argument, priority, 0, 0);
}

void ef_idea_glow_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 12;
    e->offset = {};
}

void ef_idea_glow_draw(effect_instance* e, PlayState* play) {
    const auto n = static_cast<int16_t>(12 - e->timer);
    const float s = effect_lerp_by_frame(n, 0, 12, 0.014f, 0.0175f);
    e->scale = {s, s, s};
    // Alpha climbs 0, 50, 100, 150 over frames 0 to 3, jumps to 255 at frame 4, then falls evenly
    // to 0 at 12; frame 8 gives about 127.
    const float alpha = n <= 3 ? 50.0f * n : effect_lerp_by_frame(n, 4, 12, 255.0f, 0.0f);
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 100, mark_byte(alpha)));
    effect_call(list, &effect_mark_models.idea_glow);
}
