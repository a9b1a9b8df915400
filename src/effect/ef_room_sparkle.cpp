// ROOM_SPARKLE: a short camera-facing sparkle of 5 frames, with param_a 1 a dim light flash.
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_mark_assets.h"
#include "effect/ef_night_assets.h"
#include "effect/ef_shine.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <iterator>

int32_t ef_room_sparkle_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t) {
    return ef_spawn(ROOM_SPARKLE, position, nullptr, play, nullptr, argument, priority, param_a, angle);
}

void ef_room_sparkle_ct(effect_instance* e, PlayState*, const void*) {
    // The cast drops the decimals, so c is a whole number from 3 up, and c / 2 rounds down as
    // well: 7 is passed on with 3.
    if (e->param_a == 1) {
        const auto c = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 7.0f + 3.0f));
        ef_set_light_colour(27u | 27u << 8 | 27u << 16, c, static_cast<int16_t>(c / 2), 1);
    }
    e->timer = 5;
    // Not a speed: velocity.x keeps a random factor between 0.3 and 1 for move, which reads it as
    // k, so sparkles differ in size.
    e->velocity.x = random_float01() * 0.7f + 0.3f;
}

void ef_room_sparkle_move(effect_instance* e, PlayState*) {
    // time_left counts down, so t is the age in frames.
    const float t = 5.0f - e->time_left, k = e->velocity.x;
    // While growing, k scales only the starting size: with k = 0.5 and t = 1 the size is halfway
    // from 0.0025 to 0.01, which is 0.00625.
    const float s =
        t <= 4.0f ? lerp_by_time(t, 0.0f, 2.0f, 0.005f * k, 0.01f) : lerp_by_time(t, 3.0f, 4.0f, 0.01f * k, 0.0f);
    e->scale = {s, s, s};
}

void ef_room_sparkle_draw(effect_instance* e, PlayState* play) {
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_multiply(&play->billboard, kMtxCompose);
    mtxstk_scale(e->scale.x, e->scale.y, e->scale.z, kMtxCompose);
    gfx_setup_translucent(play->state.graph);
    // Loads the composed matrix, so it has to follow the translate, billboard and scale steps.
    effect_load_stack_matrix(play);
    TwoEndArena* list = effect_translucent(play);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, 200));
    effect_list_segment(list, 8, effect_sparkle_render_mode, std::size(effect_sparkle_render_mode));
    effect_call(list, &effect_mark_models.scheme_sparkle);
}
