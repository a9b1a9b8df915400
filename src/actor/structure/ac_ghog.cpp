// The ghog: it stands and runs no code after its first frame.
#include "actor/structure/ac_seasonal.h"

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

// The second unit lies 40 further along x, so a ghog at x 100 sets heights at x 100 and x 140.
// Entry i pairs with row i of ghog_heights, and the two tables must keep the same length and
// order.
const StructureOffset ghog_units[2] = {{0.0f, 0.0f}, {40.0f, 0.0f}};
const StructureUnitHeights ghog_heights[2] = {{100, 2, 2, 2, 2, 2, 0}, {100, 2, 2, 2, 2, 2, 0}};

const ActorProfile ghog_profile = {
    kGhogProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kGhogItem),
    3,
    kSeasonalInstanceBytes,
    &ghog_ct,
    &structure_proc_empty,
    &ghog_first_move,
    &ghog_draw,
    nullptr,
};

void ghog_ct(Actor* actor, PlayState*) {
    const Vec3f& at = actor->world.pos;
    for (int32_t i = 0; i < 2; i++) {
        const Vec3f unit{at.x + ghog_units[i].x, at.y, at.z + ghog_units[i].z};
        // The last argument differs per unit, 163 for the first and 164 for the second.
        m_collision_bg_set_unit_heights(&unit, ghog_heights[i], "ac_ghog", 163 + i);
    }
}

void ghog_first_move(Actor* actor, PlayState*) {
    field_set_item_at_pos(kGhogMarker, &actor->home.pos, 0);
    // Putting the empty procedure in place of this one makes the marker a one-time write.
    actor->move = &structure_proc_empty;
}

void ghog_draw(Actor*, PlayState* play) {
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque_prim(graph);
    gfx_setup_shadow(graph);
    // Without a matrix the model lists are skipped, yet the shadow below is still asked for.
    if (Q64Mtx* matrix = structure_light_matrix(play)) {
        TwoEndArena* opaque = graph_list(graph, kListOpaque);
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
        for (const GfxCommand* list : seasonal_models.ghog)
            if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
    }
    seasonal_draw_shadow(play, seasonal_models.ghog_shadow, 1);
}
