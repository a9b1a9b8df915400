// The red and white baskets.
#include "actor/structure/ac_seasonal.h"

#include "assets/data_file.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

TossBasketActor* toss_basket_of(Actor* actor) { return reinterpret_cast<TossBasketActor*>(actor); }

void toss_basket_action_none(Actor*, PlayState*) {}

constexpr SeasonalActionProc kTossBasketActions[] = {&toss_basket_action_none};

} // namespace

const ActorProfile toss_basket_profile = {
    kTossBasketProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kTossBasketRedItem),
    3,
    kSeasonalInstanceBytes,
    &toss_basket_ct,
    &structure_proc_empty,
    &toss_basket_first_move,
    &toss_basket_draw,
    nullptr,
};

void toss_basket_ct(Actor* actor, PlayState*) {
    TossBasketActor* b = toss_basket_of(actor);
    // Only the white item gives kind 1; any other item is treated as red.
    b->kind = actor->name_id == kTossBasketWhiteItem ? 1 : 0;
    // The two palettes lie side by side, so the red basket uses kTossBasketPalette and the white
    // one the next number.
    b->palette = kTossBasketPalette + b->kind;
    b->action = 0;
    b->action_proc = kTossBasketActions[0];
    m_collision_bg_raise_unit(&actor->home.pos, 10, 100);
}

void toss_basket_first_move(Actor* actor, PlayState* play) {
    seasonal_first_move(actor, play, kTossBasketMarker, &toss_basket_move);
}

void toss_basket_move(Actor* actor, PlayState* play) {
    // When this returns false the move ends without running the action.
    if (!seasonal_keep_alive(actor, play)) return;
    TossBasketActor* b = toss_basket_of(actor);
    if (b->action_proc != nullptr) b->action_proc(actor, play);
}

void toss_basket_draw(Actor* actor, PlayState* play) {
    TossBasketActor* b = toss_basket_of(actor);
    GraphContext* graph = play->state.graph;
    structure_service_table* table = service_table_pointers().structure;
    // Without the service table the palette is null. Drawing goes on then, and only the palette
    // segment is left out.
    const void* palette = table != nullptr ? table->model_of(static_cast<int16_t>(b->palette)) : nullptr;
    Q64Mtx* matrix = structure_light_matrix(play);
    // Tested before anything is added to the list, so a basket without a matrix leaves no
    // half-finished commands and no shadow.
    if (matrix == nullptr) return;
    gfx_setup_opaque(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    if (palette != nullptr)
        gfx_list_append(opaque, gfx_segment(8, palette, data_file_bytes_at(palette), GfxShows::data));
    // The matrix, like the palette in segment 8 before it, must precede the call of the model's
    // list, as commands take effect in the order they are added.
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    // The mask keeps the index within the two baskets. The shadow below is the same for both
    // kinds.
    const GfxCommand* list = seasonal_models.basket[b->kind & 1];
    if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
    seasonal_draw_shadow(play, seasonal_models.basket_shadow, 0);
}
