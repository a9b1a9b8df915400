// FLOWER_PETAL_BURST asks for five petals of a flower item and four leaves and ends at once;
// FLOWER_PETAL rises tumbling, then sways down for the rest of its 60 frames.
#include "effect/ef_draw.h"
#include "effect/ef_flying.h"
#include "effect/ef_flying_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// Turns one burst request into separate petal and leaf instances that share one piece number: kind
// times 3 plus colour. The petal constructor splits that number, the move step runs a rise and
// then a swaying fall, and the draw step picks model and palette from the two parts. Drawing needs
// a current field, because the colours come from its palettes.
constexpr int16_t kPetalLeaf = 9;
// Drops the fraction of the step and wraps past a full turn in 16 bits.
void petal_turn(int16_t* angle, float step) { *angle = static_cast<int16_t>(*angle + static_cast<int32_t>(step)); }
} // namespace

const void* effect_flower_palette(int32_t colour) {
    // The field keeps its eight item palettes, then the three flower palettes.
    if (field_current == nullptr || colour < 0 || colour > 2) return nullptr;
    return field_current->palettes[8 + colour];
}

// A register value of 50 gives 1.5, and 0 leaves the size unchanged.
float effect_debug_scale(void) { return 1.0f + static_cast<float>(effect_debug_register(3195)) * 0.01f; }

int32_t ef_flower_petal_burst_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                                   int16_t param_a, int16_t param_b) {
    return ef_spawn(FLOWER_PETAL_BURST, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_flower_petal_burst_ct(effect_instance* e, PlayState* play, const void*) {
    const int32_t flower = e->param_a - kFlowerItemFirst;
    // An item outside the nine flowers throws no petals, but the leaves below still come.
    if (flower >= 0 && flower <= 8)
        for (int i = 0; i < 5; i++)
            ef_request(FLOWER_PETAL, &e->pos, e->priority, 0, play, e->argument, static_cast<int16_t>(flower), 5);
    // Piece 9 splits into kind 3, the leaf model, and colour 0, so leaves use the first flower
    // palette whatever the flower's colour.
    for (int i = 0; i < 4; i++) ef_request(FLOWER_PETAL, &e->pos, e->priority, 0, play, e->argument, kPetalLeaf, 5);
    // The burst has nothing to show itself; the requested pieces run on their own timers.
    e->timer = 0;
}

int32_t ef_flower_petal_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                             int16_t param_a, int16_t param_b) {
    return ef_spawn(FLOWER_PETAL, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_flower_petal_ct(effect_instance* e, PlayState*, const void*) {
    // Piece 7, for example, becomes kind 2 and colour 1.
    e->work[0] = static_cast<int16_t>(e->param_a / 3);
    e->work[1] = static_cast<int16_t>(e->param_a % 3);
    e->timer = 60;
    float speed = random_float01() * 0.5f + 3.0f;
    // The burst passes 5 and so keeps the base speed of 3 to 3.5; values 1 to 3 raise it to
    // between 4.5 and 5.25.
    if (e->param_b >= 1 && e->param_b <= 3) speed *= 1.5f;
    effect_random_direction(&e->velocity, speed, 32.0f, 32.0f);
    // Braking in proportion to the upward speed makes the rise last about 20 frames at any
    // strength: 3 loses 0.15 a frame.
    e->accel = {0.0f, -0.05f * e->velocity.y, 0.0f};
    e->offset = {};
    e->work[4] = effect_random_angle();
    e->work[2] = effect_random_angle();
    e->work[3] = effect_random_angle();
    e->work[5] = 0;
    e->scale = {0.009f, 0.009f, 0.009f};
}

void ef_flower_petal_move(effect_instance* e, PlayState* play) {
    const float f = effect_frame_factor(play);
    effect_integrate(e, f);
    // Work[5] is the phase: 0 while rising, 1 while falling. Once upward speed is used up, gravity
    // becomes a fixed 0.05, and the sway starts on the next step.
    if (e->work[5] == 0) {
        petal_turn(&e->work[4], 2560.0f * f);
        petal_turn(&e->work[2], 640.0f * f);
        petal_turn(&e->work[3], 640.0f * f);
        if (e->velocity.y <= 0.0f) {
            e->work[5] = 1;
            e->accel.y = -0.05f;
        }
        return;
    }
    // The sway is an offset added at draw time, so it never builds up in the position. At 2560 a
    // frame one swing takes about 26 frames.
    e->offset.x = 2.0f * angle_sin_f32(e->work[4]);
    e->offset.z = -e->offset.x;
    e->offset.y = 0.0f;
    petal_turn(&e->work[4], 2560.0f * f);
    petal_turn(&e->work[2], 1634.0f * f);
    petal_turn(&e->work[3], 1634.0f * f);
}

void ef_flower_petal_draw(effect_instance* e, PlayState* play) {
    const int32_t kind = e->work[0] >= 0 && e->work[0] <= 3 ? e->work[0] : 3;
    // The pieces are colour-indexed: nothing to draw without the field's palette.
    const void* palette = effect_flower_palette(e->work[1]);
    if (palette == nullptr) return;
    // Fades over the last 20 frames: 10 left gives 127.
    const auto alpha =
        static_cast<uint8_t>(static_cast<int32_t>(lerp_by_time(e->time_left, 0.0f, 20.0f, 0.0f, 255.0f)));
    const float s = effect_debug_scale();
    GraphContext* graph = play->state.graph;
    auto* m = static_cast<Q64Mtx*>(two_end_arena_alloc_tail(graph_list(graph, kListOpaque), sizeof(Q64Mtx)));
    if (m == nullptr) return;
    // The tumble turns about Z first, then about X.
    fmtx_scale_rotate_translate_alt(m, e->scale.x * s, e->scale.y * s, e->scale.z * s, e->work[2], 0, e->work[3],
                                    e->pos.x + e->offset.x, e->pos.y + e->offset.y, e->pos.z + e->offset.z);
    gfx_setup_translucent(graph);
    TwoEndArena* list = effect_translucent(play);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    // The petal models take their palette from segment 8, so it must be set before the model is
    // called.
    effect_segment(list, 8, palette, sizeof field_info::palette_store[0]);
    effect_prim_colour(list, 0xFF, effect_rgba(255, 255, 255, alpha));
    effect_call(list, &effect_flying_models.petal[kind]);
}
