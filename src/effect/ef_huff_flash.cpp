// HUFF_FLASH: a red flash that grows and fades behind HUFF_STEAM.
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_mark_types.h"
#include "effect/ef_mark_util.h"
#include "effect/ef_util.h"

// Computes size and alpha afresh from the age at each draw, so the effect needs no move and
// carries no animation state. The scale grows 1.8 times over the 16 frames, and the ct starts it
// at the same 0.0105 as age 0.
int32_t ef_huff_flash_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument, int16_t,
                           int16_t) {
    const Vec3f offset{0.0f, -2.0f, 25.0f};
    return ef_spawn(HUFF_FLASH, position, &offset, play, nullptr, argument, priority, 0, 0);
}

void ef_huff_flash_ct(effect_instance* e, PlayState*, const void*) {
    e->scale = {0.0105f, 0.0105f, 0.0105f};
    e->timer = 16;
}

void ef_huff_flash_draw(effect_instance* e, PlayState* play) {
    const float t = mark_age(e, 16.0f);
    // The fade covers the second half of the life: age 12 gives alpha 75 while the scale has
    // reached 0.0168.
    const uint8_t alpha = mark_byte(lerp_by_time(t, 8.0f, 16.0f, 150.0f, 0.0f));
    const float s = lerp_by_time(t, 0.0f, 16.0f, 0.0105f, 0.0189f);
    e->scale = {s, s, s};
    effect_push_model_matrix(play, &e->pos, &e->scale, &e->offset);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 0, 0, alpha));
    effect_call(list, &effect_mark_models.huff_flash);
}
