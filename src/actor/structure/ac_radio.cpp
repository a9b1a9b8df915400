// The radio (profile 125, item 0x582C): stands on its raised home unit while the player is
// within a block of it and plays a note effect every 36 frame steps.
#include "actor/structure/event_structures.h"

#include "effect/ef_service.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

constexpr int32_t kNoteSteps = 36;
constexpr int32_t kNoteEffect = 32;

radio_actor* radio(Actor* actor) { return reinterpret_cast<radio_actor*>(actor); }

void radio_notes(radio_actor* r, PlayState* play) {
    // Runs once for each frame step due, so the pace of the notes follows the steps and not the
    // number of calls.
    for (int32_t n = graph_frame_steps(&play->state, &r->step_accumulator); n > 0; n--) {
        // The counter is tested before it is raised: from 0 the first note comes on step 37, which
        // then counts itself, so the next comes on step 73, 36 steps later.
        if (r->note_counter >= kNoteSteps) {
            r->note_counter = 0;
            const Vec3f& at = r->actor.world.pos;
            const Vec3f point{at.x + 2.0f, at.y, at.z - 10.0f};
            // The counter is already back at 0, so without the service this note is dropped, not
            // postponed.
            if (effect_service_table* e = service_table_pointers().effect_service)
                e->make(kNoteEffect, &point, 1, 0x6000, play, kRadioItem, 1, 0);
        }
        r->note_counter++;
    }
}

constexpr RadioActionProc kRadioActions[] = {&radio_notes};

void radio_ct(Actor* actor, PlayState*) {
    radio_actor* r = radio(actor);
    r->action = 0;
    r->action_proc = kRadioActions[0];
    r->note_counter = 0;
    r->step_accumulator = 0.0f;
    m_collision_bg_raise_unit(&actor->home.pos, 3, 100);
}

void radio_move(Actor* actor, PlayState* play) {
    // While the test fails the counter and the accumulator stand still, and the notes resume from
    // where they stopped.
    if (!event_structure_near(actor, play)) return;
    radio_actor* r = radio(actor);
    if (r->action_proc != nullptr) r->action_proc(r, play);
}

void radio_first_move(Actor* actor, PlayState* play) {
    field_set_item_at_pos(kRadioMarker, &actor->home.pos, 0);
    radio_move(actor, play);
    // The call above may have asked for the actor's deletion, which leaves the move null; setting
    // radio_move regardless would bring the actor back to life.
    if (actor->move != nullptr) actor->move = &radio_move;
}

void radio_draw(Actor* actor, PlayState* play) {
    GraphContext* graph = play->state.graph;
    Q64Mtx* matrix = mtxstk_alloc_fixed(graph);
    // Without a matrix nothing is appended for this frame, the shadow included.
    if (matrix == nullptr) return;
    gfx_setup_opaque_prim(graph);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    structure_set_palette(play, kRadioPalette);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    const EventStructureData& data = event_structure_data[kMemberRadio];
    event_structure_call(opaque, data.lists[0][0]);
    event_structure_shadow(play, data.shadow[0], 0);
}

} // namespace

const ActorProfile radio_profile = {
    kRadioProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kRadioItem),
    3,
    kRadioInstanceBytes,
    &radio_ct,
    &structure_proc_empty,
    &radio_first_move,
    &radio_draw,
    nullptr,
};
