// COIN_TOSS: a gold or silver coin thrown in an arc into the water of a landmark; it splashes,
// sinks a few units with a wobble and fades out over 300 frames.
#include "effect/ef_coin.h"
#include "effect/ef_coin_assets.h"
#include "effect/ef_control.h"
#include "effect/ef_draw.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_actor.h"
#include "game/m_field_info.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
enum CoinPhase : int16_t { kCoinFlying = 0, kCoinSinking = 1 };

// The water of the block holding landmark kind 4: its base height + 51; 161 without one.
float coin_surface(void) {
    int32_t column, row;
    if (field_find_block_of_kind(&column, &row, 4)) return field_block_base_height(column, row) + 40.0f + 11.0f;
    return 150.0f + 11.0f;
}
// Covers the full turn of 65536 units. The step through int32_t lets the upper half wrap to
// negative angles: 0.75 gives 49152, which is stored as -16384.
int16_t random_angle(void) { return static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f)); }
} // namespace

int32_t ef_coin_toss_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(COIN_TOSS, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_coin_toss_ct(effect_instance* e, PlayState*, const void*) {
    const bool odd = (static_cast<int32_t>(random_float01() * 10.0f) & 1) != 0;
    const float amount = random_float01();
    // The heading is 0x8900 turned by up to 767 units one way or 1023 the other, roughly +4 or -6
    // degrees, with the parity of a random digit choosing the side. Every throw therefore goes
    // nearly the same way.
    const auto yaw = static_cast<int16_t>(
        0x8900 + (odd ? static_cast<int32_t>(amount * 768.0f) : -static_cast<int32_t>(amount * 1024.0f)));
    e->timer = 100;
    e->pos = {e->pos.x + 9.0f, e->pos.y + 11.0f, e->pos.z - 15.0f};
    e->work[0] = kCoinFlying;
    e->work[1] = random_angle();
    e->work[2] = random_angle();
    e->work[3] = random_angle();
    e->work[4] = 0;
    e->velocity = {0.77f * angle_sin_f32(yaw), 5.5f, 0.77f * angle_cos_f32(yaw)};
    e->accel = {0.0f, -0.2f, 0.0f};
    // The offset vector holds two heights here, not a displacement: x is the water surface and y
    // the resting depth 4.5 units below it. The move compares pos.y with both, so they must be set
    // before the first step.
    e->offset.x = coin_surface();
    e->offset.y = e->offset.x - 4.5f;
    sound_source_se_start(0x466, &e->pos);
    e->work[5] = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 2.0f) & 1);
}

void ef_coin_toss_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate(e, f);
    if (e->work[0] == kCoinFlying) {
        // Renewed on each flying step, so the flight does not use up the lifetime; the 300 frames
        // start at the water.
        ef_renew_timer(e, 100);
        e->work[1] = static_cast<int16_t>(e->work[1] + static_cast<int32_t>(3840.0f * f));
        e->work[2] = static_cast<int16_t>(e->work[2] + static_cast<int32_t>(3328.0f * f));
        e->work[3] = static_cast<int16_t>(e->work[3] + static_cast<int32_t>(3584.0f * f));
        if (e->pos.y <= e->offset.x) {
            // A step can carry the coin below the surface, so it is put back first; the sound and
            // the splash then start exactly at water height.
            e->pos.y = e->offset.x;
            sound_source_se_start(0x467, &e->pos);
            e->work[0] = kCoinSinking;
            ef_request(SPLASH_SET, &e->pos, e->priority, 0, play, e->argument, 0, 0);
            e->work[1] = e->work[2] = e->work[3] = 0;
            e->accel = {};
            e->velocity = {0.0f, -0.14f, 0.0f};
            // Both counters are set because they serve different ends: the step loop counts timer
            // down once per sub-step, while time_left falls by the frame factor and drives the
            // fade in the draw.
            e->timer = 300;
            e->time_left = 300.0f;
        }
        return;
    }
    // At the resting depth the coin stops and lies level. The early return keeps the wobble below
    // from tilting it again, while the fade goes on.
    if (e->pos.y <= e->offset.y) {
        e->pos.y = e->offset.y;
        e->velocity = {};
        e->work[1] = e->work[2] = e->work[3] = 0;
        return;
    }
    // The phase turns by 1280 per unit of frame factor, a full circle in about 51. Sine and cosine
    // on two axes, each up to 2048 units or 11.25 degrees, make the tilt travel round the coin
    // instead of rocking on one axis.
    e->work[4] = static_cast<int16_t>(e->work[4] + static_cast<int32_t>(1280.0f * f));
    e->work[1] = static_cast<int16_t>(angle_sin_f32(e->work[4]) * 2048.0f);
    e->work[2] = 0;
    e->work[3] = static_cast<int16_t>(angle_cos_f32(e->work[4]) * 2048.0f);
}

void ef_coin_toss_draw(effect_instance* e, PlayState* play) {
    GraphContext* graph = play->state.graph;
    const bool flying = e->work[0] == kCoinFlying;
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_rotate_zyx(e->work[1], e->work[2], e->work[3], kMtxCompose);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    if (flying) {
        gfx_setup_opaque(graph);
        m_actor_lights_opaque(&e->pos, play);
    } else {
        gfx_setup_translucent(graph);
        m_actor_lights_translucent(&e->pos, play);
    }
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    // Without room for a matrix the coin is left out for this frame, before anything is appended
    // to the list.
    if (m == nullptr) return;
    TwoEndArena* list = graph_list(graph, flying ? kListOpaque : kListTranslucent);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    const EffectPalette* palette = &coin_effect_palettes[e->work[5] & 1];
    effect_segment(list, 8, palette);
    if (!flying) {
        // Alpha falls in a line from 180 to 0 over the sinking phase: with 150 frames left it is
        // 90. It needs time_left to have been restarted at 300 on entering the water.
        const float alpha = lerp_by_time(300.0f - e->time_left, 0.0f, 300.0f, 180.0f, 0.0f);
        effect_prim_colour(list, 0, effect_rgba(255, 255, 255, static_cast<uint8_t>(static_cast<int32_t>(alpha))));
    }
    effect_call(list, &effect_coin_models.coin[e->work[5] & 1]);
}
