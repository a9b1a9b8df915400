// The red and white baskets.
#include "actor/structure/ac_seasonal.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

BasketActor* basket_of(Actor* actor) { return reinterpret_cast<BasketActor*>(actor); }

void basket_action_none(Actor*, PlayState*) {}

constexpr SeasonalActionProc kBasketActions[] = {&basket_action_none};

} // namespace

const ActorProfile basket_profile = {
    kBasketProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kBasketRedItem),
    3,
    kSeasonalInstanceBytes,
    &basket_ct,
    &structure_proc_empty,
    &basket_first_move,
    &basket_draw,
    nullptr,
};

void basket_ct(Actor* actor, PlayState*) {
    BasketActor* b = basket_of(actor);
    b->kind = actor->name_id == kBasketWhiteItem ? 1 : 0;
    b->palette = kBasketPalette + b->kind;
    b->action = 0;
    b->action_proc = kBasketActions[0];
    m_collision_bg_raise_unit(&actor->home.pos, 10, 100);
}

void basket_first_move(Actor* actor, PlayState* play) { seasonal_first_move(actor, play, kBasketMarker, &basket_move); }

void basket_move(Actor* actor, PlayState* play) {
    if (!seasonal_keep_alive(actor, play)) return;
    BasketActor* b = basket_of(actor);
    if (b->action_proc != nullptr) b->action_proc(actor, play);
}

void basket_draw(Actor* actor, PlayState* play) {
    BasketActor* b = basket_of(actor);
    GraphContext* graph = play->state.graph;
    structure_service_table* table = service_table_pointers().structure;
    const void* palette = table != nullptr ? table->model_of(static_cast<int16_t>(b->palette)) : nullptr;
    Q64Mtx* matrix = structure_light_matrix(play);
    if (matrix == nullptr) return;
    gfx_setup_opaque(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    if (palette != nullptr) gfx_list_append(opaque, kGfxMoveWordSegment0 | (8 * 4), gfx_addr32(palette), palette);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const GfxCommand* list = seasonal_models.basket[b->kind & 1];
    if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
    seasonal_draw_shadow(play, seasonal_models.basket_shadow, 0);
}
