// The food stall (profile 126, items 0x582D and 0x582E): stands on the raised units of its kind
// in its event's block.
#include "actor/structure/event_structures.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

// The row is the kind and the column the unit; the seven values go along with stall_units[kind],
// so the counts must agree.
constexpr int32_t kStallUnitLines[2][7] = {{123, 123, 123, 123, 123, 123, 123}, {129, 129, 129, 129, 129, 129, 129}};

StructureActor* stall(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

// The kind is the item's offset from the first: 0x582D gives 0 and 0x582E gives 1. A kind outside
// that range is still stored, but it raises no units here and stall_draw draws nothing for it,
// since both would index two-entry tables with it.
void stall_ct(Actor* actor, PlayState*) {
    StructureActor* s = stall(actor);
    const int32_t kind = actor->name_id - kStallFirstItem;
    stall_kind(s) = kind;
    if (kind >= 0 && kind < 2)
        event_structure_set_units(actor, stall_units[kind], 7, "ac_yatai_move", kStallUnitLines[kind]);
}

void stall_move(Actor* actor, PlayState* play) { structure_keep_alive(stall(actor), play); }

// Hands over stall_move as the move for the frames after this one.
void stall_first_move(Actor* actor, PlayState* play) {
    structure_first_move(stall(actor), play, kStallMarker, &stall_move);
}

void stall_draw(Actor* actor, PlayState* play) {
    const int32_t kind = stall_kind(stall(actor));
    if (kind < 0 || kind >= 2) return;
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = mtxstk_alloc_fixed(graph);
    // Nothing has been appended yet, so without a matrix the whole stall is skipped for this
    // frame, not just a part of it.
    if (matrix == nullptr) return;
    const EventStructureData& data = event_structure_data[kMemberStall];
    gfx_setup_opaque_prim(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    structure_set_palette(play, kStallPalette);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    event_structure_call(opaque, data.lists[kind][0]);
    event_structure_call(opaque, data.lists[kind][1]);
    event_structure_shadow(play, data.shadow[kind], 0);
}

} // namespace

const ActorProfile stall_profile = {
    kStallProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kStallFirstItem),
    3,
    kBuildingInstanceBytes,
    &stall_ct,
    &structure_proc_empty,
    &stall_first_move,
    &stall_draw,
    nullptr,
};
