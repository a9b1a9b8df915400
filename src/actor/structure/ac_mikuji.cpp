// The fortune stand.
#include "actor/structure/ac_seasonal.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// Sets up and draws a still stand over a block of four ground units. The constructor writes the
// collision heights of these units, the move step only hands on to the shared seasonal keep-alive,
// and drawing sends one model list and its shadow. Each offset here belongs to the heights at the
// same index in the next table.
const StructureOffset fortune_stand_units[4] = {{0.0f, 40.0f}, {40.0f, 40.0f}, {0.0f, 80.0f}, {40.0f, 80.0f}};
const StructureUnitHeights fortune_stand_heights[4] = {
    {100, 2, 0, 2, 2, 2, 1},
    {100, 6, 6, 6, 6, 0, 1},
    {100, 2, 2, 0, 2, 2, 1},
    {100, 2, 2, 2, 0, 2, 1},
};

const ActorProfile fortune_stand_profile = {
    kFortuneStandProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kFortuneStandItem),
    3,
    kSeasonalInstanceBytes,
    &fortune_stand_ct,
    &structure_proc_empty,
    &fortune_stand_first_move,
    &fortune_stand_draw,
    nullptr,
};

void fortune_stand_ct(Actor* actor, PlayState*) {
    const Vec3f& home = actor->home.pos;
    for (int32_t i = 0; i < 4; i++) {
        // The offsets are added to home in x and z only: index 3 lands at home.x + 40, home.z +
        // 80, and every unit keeps home.y.
        const Vec3f unit{home.x + fortune_stand_units[i].x, home.y, home.z + fortune_stand_units[i].z};
        m_collision_bg_set_unit_heights(&unit, fortune_stand_heights[i], "ac_mikuji_move",
                                        fortune_stand_units[i].x == 0.0f ? 97 : 101);
    }
}

void fortune_stand_first_move(Actor* actor, PlayState* play) {
    seasonal_first_move(actor, play, kFortuneStandMarker, &fortune_stand_move);
}

void fortune_stand_move(Actor* actor, PlayState* play) { seasonal_keep_alive(actor, play); }

void fortune_stand_draw(Actor*, PlayState* play) {
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = structure_light_matrix(play);
    // Without a matrix nothing is queued, not even the shadow; a null model list below skips only
    // the model.
    if (matrix == nullptr) return;
    gfx_setup_opaque_prim(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const GfxCommand* list = seasonal_models.fortune_stand;
    if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
    seasonal_draw_shadow(play, seasonal_models.fortune_stand_shadow, 0);
}
