// The basket (profile 156, items 0x5834 red and 0x5835 white): stands in its event's block.
#include "actor/structure/event_structures.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

// Valid only while the Actor is the first member of StructureActor.
StructureActor* basket(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

void basket_ct(Actor* actor, PlayState*) {
    StructureActor* s = basket(actor);
    // Kind 0 is the red basket and kind 1 the white one; the palettes follow in the same order,
    // 0x5834 - 0x57E8 = 76 and then 77.
    basket_kind(s) = actor->name_id - kBasketFirstItem;
    basket_palette(s) = actor->name_id - 0x57E8;
}

void basket_move(Actor* actor, PlayState* play) { structure_keep_alive(basket(actor), play); }

void basket_first_move(Actor* actor, PlayState* play) {
    // basket_move is handed over here and is not in the profile, so without this call the basket
    // would not reach it.
    structure_first_move(basket(actor), play, kBasketMarker, &basket_move);
}

void basket_draw(Actor* actor, PlayState* play) {
    StructureActor* s = basket(actor);
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    structure_set_palette(play, static_cast<int16_t>(basket_palette(s)));
    // Composed onto the matrix already set up for the actor, so it shifts the model without
    // replacing its place.
    mtxstk_translate(0.0f, 0.0f, 4000.0f, kMtxCompose);
    Q64Mtx* matrix = mtxstk_alloc_fixed(graph);
    // Without a matrix the basket is left out for this frame.
    if (matrix == nullptr) return;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const int32_t kind = basket_kind(s);
    // The kind comes from the item code and indexes the display lists, so a code outside the two
    // baskets draws nothing.
    if (kind >= 0 && kind < 2) event_structure_call(opaque, event_structure_data[kMemberBasket].lists[kind][0]);
}

} // namespace

const ActorProfile basket_profile = {
    kBasketProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kBasketFirstItem),
    3,
    kBuildingInstanceBytes,
    &basket_ct,
    &structure_proc_empty,
    &basket_first_move,
    &basket_draw,
    nullptr,
};
