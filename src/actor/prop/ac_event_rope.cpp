/*
 * Raises the ground under the rope for as long as the actor exists and draws the rope with part of
 * its vertices shifted. The constructor raises three units and the destructor sets them back to 0.
 * Each draw reads the shift from the event slot, applies it to a fresh vertex copy and binds that
 * copy to the segment the display list reads.
 */
#include "actor/prop/ac_event_rope.h"

#include <cstring>
#include <initializer_list>

#include "assets/data_tables.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"

EventRopeModel event_rope_model;

namespace {

constexpr int32_t kEvent14Type = 14, kEvent14Kind = 9;
constexpr uint32_t kKeepAttribute = 100;

// The three units under the rope: its unit's centre and 40 to either side in x.
void raise_units(const Actor* actor, int32_t raise) {
    // The units are worked out from the position again on each call, so the actor must not move
    // between construction and destruction, or the destructor would reset other units.
    Vec3f centre = actor->world.pos;
    field_snap_to_unit_center(&centre);
    for (float dx : {-40.0f, 0.0f, 40.0f}) {
        const Vec3f at{centre.x + dx, centre.y, centre.z};
        m_collision_bg_raise_unit(&at, raise, kKeepAttribute);
    }
}

void rope_ct(Actor* actor, PlayState*) { raise_units(actor, 2); }
void rope_dt(Actor* actor, PlayState*) { raise_units(actor, 0); }
void rope_move(Actor*, PlayState*) {}

// The opaque and shadow lists are separate, so each needs its own load of the current matrix.
void load_matrix(GraphContext* graph, GraphList list) {
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph))
        gfx_list_append(graph_list(graph, list), kGfxLoadModelMatrix, gfx_addr32(m), m);
}

void rope_draw(Actor* actor, PlayState* play) {
    const EventRopeModel& model = event_rope_model;
    if (model.vertices == nullptr || model.list == nullptr) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque_prim(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    const GfxVertex* vertices = model.vertices;
    // Without room for the copy the rope is drawn as modelled.
    if (auto* copy =
            static_cast<GfxVertex*>(two_end_arena_alloc_tail(opaque, sizeof(GfxVertex) * kEventRopeVertices))) {
        // The shift goes into a copy made for this draw, so the shared model stays unchanged and
        // shifts don't add up from frame to frame.
        event_rope_shifted(copy, model.vertices, event_rope_shift());
        vertices = copy;
    }
    mtxstk_set_translate_rotate_yxz(&actor->shape_angle, actor->world.pos.x, actor->world.pos.y, actor->world.pos.z);
    mtxstk_scale(actor->scale.x, actor->scale.y, actor->scale.z, kMtxCompose);
    load_matrix(graph, kListOpaque);
    // Must come before the call below, whose list takes its vertices from segment 8.
    gfx_list_append(opaque, gfx_segment(8, vertices, sizeof(GfxVertex) * kEventRopeVertices, GfxShows::data));
    gfx_list_append(opaque, kGfxCallList, gfx_addr32(model.list), model.list);
    if (model.shadow == nullptr) return;
    gfx_setup_shadow(graph);
    load_matrix(graph, kListShadow);
    gfx_list_append(graph_list(graph, kListShadow), kGfxCallList, gfx_addr32(model.shadow), model.shadow);
}

} // namespace

const ActorProfile event_rope_profile = {kEventRopeProfile, kPartObjects, 0x30u,      0,          0x18A,  sizeof(Actor),
                                         &rope_ct,          &rope_dt,     &rope_move, &rope_draw, nullptr};

// 22 of the 60 vertices move: 12, 2, 2 and 6 from the four groups. The numbers depend on the
// vertex order of the model.
bool event_rope_vertex_moves(int32_t i) {
    return (i >= 16 && i <= 27) || i == 29 || i == 30 || i == 51 || i == 52 || (i >= 54 && i <= 59);
}

int32_t event_rope_shift(void) {
    const uint8_t* slot = event_slot_data(kEvent14Type, kEvent14Kind);
    if (slot == nullptr) return 0;
    float value = 0.0f;
    // The slot is raw bytes, so the float is copied out rather than read through a cast pointer.
    std::memcpy(&value, slot, sizeof value);
    // The cast cuts toward zero: 0.256 gives 25 and -0.256 gives -25.
    return static_cast<int32_t>(value * 100.0f);
}

void event_rope_shifted(GfxVertex* out, const GfxVertex* vertices, int32_t shift) {
    // Copies the vertices whole first, so those that don't move are filled in too; the two arrays
    // must not overlap.
    std::memcpy(out, vertices, sizeof(GfxVertex) * kEventRopeVertices);
    for (int32_t i = 0; i < kEventRopeVertices; i++)
        if (event_rope_vertex_moves(i)) out[i].x = static_cast<int16_t>(out[i].x + shift);
}

void event_rope_data_tables(void) {
    data_type<EventRopeModel>("EventRopeModel", "ref:GfxVertex ref:GfxCommand ref:GfxCommand");
    data_table("event_rope_model", "EventRopeModel", event_rope_model);
}
