// SNOWBALL_BURST: a rolled snowball breaking apart in three model stages while it throws three
// or, from size 67 on, eight snow clumps; param_a is its size 0-100.
#include "effect/ef_ground_assets.h"
#include "effect/ef_ground_types.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

#include <algorithm>

// Requests the flying clumps first, then spawns the snowball whose draw step runs through the
// break-up. Without an effect service the clumps are skipped, but the spawn is still attempted.
// The caller's position is copied for each clump, so the scatter does not shift the snowball
// itself.
int32_t ef_snowball_burst_make(Vec3f* position, int32_t priority, int16_t angle, PlayState* play, uint16_t argument,
                               int16_t param_a, int16_t param_b) {
    if (effect_service() != nullptr) {
        const int32_t n = param_a < 67 ? 3 : 8;
        for (int32_t j = n - 1; j >= 0; j--) {
            Vec3f at = *position;
            at.x += random_float_centered() * 20.0f;
            at.y += random_float_centered() * 20.0f;
            at.z += random_float_centered() * 20.0f;
            // The low bits of the last parameter number the clump, counting down from n - 1 to 0.
            ef_request(YUKIDAMA, &at, priority, 0, play, argument, 0, static_cast<int16_t>(0x4000 + j));
        }
    }
    (void)angle;
    return ef_spawn(SNOWBALL_BURST, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_snowball_burst_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 20;
    // Size 50 gives a scale of 0.02. The draw step reads the copy in offset.x.
    const float s = effect_lerp_by_frame(e->param_a, 0, 100, 0.01f, 0.03f);
    e->scale = {s, s, s};
    e->offset.x = s;
}

void ef_snowball_burst_draw(effect_instance* e, PlayState* play) {
    // b advances every two frames and each stage spans three values of b, so a stage lasts six
    // frames. The third stage ends at frame 18, when c becomes 3.
    const auto b = static_cast<int32_t>(std::clamp((20.0f - e->time_left) * 0.5f, 0.0f, 9.0f));
    const int32_t c = b / 3;
    const float s = e->offset.x;
    const auto matrix = [&] {
        mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
        mtxstk_scale(s, s, s, kMtxCompose);
        effect_load_stack_matrix(play);
    };
    gfx_setup_translucent(play->state.graph);
    TwoEndArena* list = effect_translucent(play);
    // Stops c = 3 from indexing past the three stage models.
    if (c < 3) {
        matrix();
        effect_prim_colour(list, 0x80, effect_rgba(255, 255, 255, 255));
        effect_call(list, &effect_ground_models.snowball[c]);
    }
    // On the first two frames after a stage ends, that stage is drawn again at alpha 120, which
    // softens the change. At b = 9 this ghost is all that is drawn.
    if (b == 3 || b == 6 || b == 9) {
        matrix();
        effect_prim_colour(list, 0x80, effect_rgba(255, 255, 255, 120));
        effect_call(list, &effect_ground_models.snowball[c - 1]);
    }
}
