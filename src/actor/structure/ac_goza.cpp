// The picnic mat: two kinds that are mirror images of each other.
#include "actor/structure/ac_seasonal.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

PicnicMatActor* mat_of(Actor* actor) { return reinterpret_cast<PicnicMatActor*>(actor); }

void mat_action_none(Actor*, PlayState*) {}

constexpr SeasonalActionProc kMatActions[] = {&mat_action_none};

// False means only that no matrix was to be had. A null list still loads the matrix and returns
// true, so a kind without a list in one layer does not stop the caller from going on.
bool mat_call(PlayState* play, GraphList target, const GfxCommand* list) {
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = structure_light_matrix(play);
    if (matrix == nullptr) return false;
    TwoEndArena* l = graph_list(graph, target);
    gfx_list_append(l, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    if (list != nullptr) gfx_list_append(l, kGfxCallList, gfx_addr32(list), list);
    return true;
}

} // namespace

// Row by row from z - 40, each row from x - 40.
const StructureOffset picnic_mat_units[9] = {
    {-40.0f, -40.0f}, {0.0f, -40.0f},  {40.0f, -40.0f}, {-40.0f, 0.0f}, {0.0f, 0.0f},
    {40.0f, 0.0f},    {-40.0f, 40.0f}, {0.0f, 40.0f},   {40.0f, 40.0f},
};

// The first index is the kind, the second the unit in the order of picnic_mat_units. The two units
// with zero heights are opposite corners: entries 0 and 8 for kind 0, at (-40, -40) and (40, 40),
// and entries 2 and 6 for kind 1, at (40, -40) and (-40, 40).
const StructureUnitHeights picnic_mat_heights[2][9] = {
    {
        {100, 0, 0, 0, 0, 0, 0},
        {100, 2, 0, 2, 2, 2, 1},
        {100, 2, 2, 2, 2, 0, 1},
        {100, 2, 0, 2, 2, 2, 1},
        {100, 2, 2, 2, 2, 2, 0},
        {100, 2, 2, 2, 0, 2, 1},
        {100, 2, 2, 0, 2, 2, 1},
        {100, 2, 2, 2, 0, 2, 1},
        {100, 0, 0, 0, 0, 0, 0},
    },
    {
        {100, 2, 0, 2, 2, 2, 1},
        {100, 2, 2, 2, 2, 0, 1},
        {100, 0, 0, 0, 0, 0, 0},
        {100, 2, 2, 0, 2, 2, 1},
        {100, 2, 2, 2, 2, 2, 0},
        {100, 2, 2, 2, 2, 0, 1},
        {100, 0, 0, 0, 0, 0, 0},
        {100, 2, 2, 0, 2, 2, 1},
        {100, 2, 2, 2, 0, 2, 1},
    },
};

const ActorProfile picnic_mat_profile = {
    kPicnicMatProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kPicnicMatItem),
    3,
    kSeasonalInstanceBytes,
    &picnic_mat_ct,
    &structure_proc_empty,
    &picnic_mat_first_move,
    &picnic_mat_draw,
    nullptr,
};

void picnic_mat_ct(Actor* actor, PlayState*) {
    PicnicMatActor* m = mat_of(actor);
    // The low bit of the item picks the kind, so even items are kind 0 and odd ones kind 1. It
    // must be set before the loop below, which uses it as the row of the height table.
    m->kind = actor->name_id & 1;
    m->action_proc = kMatActions[0];
    const Vec3f& at = actor->world.pos;
    for (int32_t i = 0; i < 9; i++) {
        const Vec3f unit{at.x + picnic_mat_units[i].x, at.y, at.z + picnic_mat_units[i].z};
        m_collision_bg_set_unit_heights(&unit, picnic_mat_heights[m->kind][i], "ac_goza_move", 167);
    }
}

void picnic_mat_first_move(Actor* actor, PlayState* play) {
    seasonal_first_move(actor, play, kPicnicMatMarker, &picnic_mat_move);
}

void picnic_mat_move(Actor* actor, PlayState* play) {
    // A false result ends the move here, before the action is read or called.
    if (!seasonal_keep_alive(actor, play)) return;
    PicnicMatActor* m = mat_of(actor);
    if (m->action_proc != nullptr) m->action_proc(actor, play);
}

void picnic_mat_draw(Actor* actor, PlayState* play) {
    // The mask keeps the index within the two entries that each model array holds per kind.
    const int32_t kind = mat_of(actor)->kind & 1;
    GraphContext* graph = play->state.graph;
    gfx_setup_shadow(graph);
    gfx_setup_translucent(graph);
    gfx_setup_opaque_prim(graph);
    // The result is dropped on purpose of order: the translucent call below makes the same matrix
    // request and alone decides whether the shadow follows.
    mat_call(play, kListOpaque, seasonal_models.mat_opaque[kind]);
    if (!mat_call(play, kListTranslucent, seasonal_models.mat_translucent[kind])) return;
    seasonal_draw_shadow(play, seasonal_models.mat_shadow[kind], 0);
}
