// CAR_SHINE: the gleam sweeping over the car structure for 42 steps, popping a CAR_TWINKLE star
// at a random one of sixteen points above it every fourth step; param_a other than 0 makes the
// stars without the gleam.
#include "effect/ef_draw.h"
#include "effect/ef_shine.h"
#include "effect/ef_shine_assets.h"
#include "effect/ef_util.h"
#include "game/gfx_setup.h"
#include "game/m_actor.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {
// (x, y) from the point 50 to the left and 50 to the front of the car.
const int16_t kStarPoints[16][2] = {{0, 30},  {20, 20}, {40, 10}, {-10, 60}, {10, 50}, {30, 40}, {50, 30}, {0, 80},
                                    {20, 70}, {40, 60}, {60, 50}, {30, 90},  {50, 80}, {70, 70}, {90, 60}, {100, 80}};
} // namespace

int32_t ef_car_shine_make(Vec3f* position, int32_t priority, int16_t, PlayState* play, uint16_t argument,
                          int16_t param_a, int16_t param_b) {
    return ef_spawn(CAR_SHINE, position, nullptr, play, nullptr, argument, priority, param_a, param_b);
}

void ef_car_shine_ct(effect_instance* e, PlayState*, const void*) {
    e->timer = 42;
    e->scale = {0.01f, 0.01f, 0.01f};
    e->work[0] = 0;
}

void ef_car_shine_move(effect_instance* e, PlayState* play) {
    if (e->timer % 4 != 0) return;
    const int32_t i = static_cast<int32_t>(random_float01() * 16.0f) & 15;
    const Vec3f at{e->pos.x - 50.0f + kStarPoints[i][0], e->pos.y + kStarPoints[i][1], e->pos.z + 50.0f};
    ef_request(CAR_TWINKLE, &at, e->priority, 0, play, e->argument, 0, 0);
}

void ef_car_shine_draw(effect_instance* e, PlayState* play) {
    if (e->param_a != 0) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_translucent(graph);
    const float k = 1.0f + effect_debug_register(3195) * 0.01f;
    mtxstk_translate(e->pos.x, e->pos.y, e->pos.z, 0);
    mtxstk_scale(e->scale.x * k, e->scale.y * k, e->scale.z * k, kMtxCompose);
    m_actor_lights_translucent(&e->pos, play);
    const int32_t t = e->timer;
    GfxCommand* first =
        gfx_two_tile_scroll(graph, 0, 126 - 3 * t, 294 - 7 * t, 16, 16, 1, 126 - 3 * t, 7 * t - 294, 16, 16);
    if (first == nullptr) return;
    GfxCommand* second =
        gfx_two_tile_scroll(graph, 0, 126 - 3 * t, 126 - 3 * t, 16, 16, 1, 126 - 3 * t, 7 * t - 294, 16, 16);
    if (second == nullptr) return;
    TwoEndArena* list = effect_translucent(play);
    effect_list_segment(list, 8, first, kGfxTwoTileScrollCommands);
    effect_list_segment(list, 9, second, kGfxTwoTileScrollCommands);
    effect_load_stack_matrix(play);
    effect_call(list, &effect_shine_models.car_gleam);
}
