/*
 * Puts up the yard's collision, offers the talk and draws the model. Construction raises the units
 * marked in the yard map and sets the action procedure; the first move sets the marker item and
 * hands over to the regular move, which runs that procedure on each call. The procedure queues a
 * talk request while the conditions hold, and the start procedure given with it sets the message,
 * camera and window colour.
 */
#include "actor/structure/ac_dump.h"

#include "actor/structure/structure_actor.h"
#include "actor/structure/svc_bg_item.h"
#include "assets/data_file.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_player_lib.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

#include <cstdlib>

namespace {

// Handed on by address, so it stands at namespace scope and outlives the call that passes it.
constexpr uint32_t kDumpTalkColour = demo_window_rgba(185, 60, 40, 255);
constexpr float kDumpUnit = 40.0f;

DumpActor* dump_of(Actor* actor) { return reinterpret_cast<DumpActor*>(actor); }

void dump_action_talk_check(DumpActor* d, PlayState* play) {
    if (dump_may_talk(d, play)) demo_queue_request(7, &d->actor, &dump_talk_start);
}

constexpr DumpActionProc kDumpActions[] = {&dump_action_talk_check};

} // namespace

// Row 0 is the front, towards +z: its zeros in columns 2 and 3 leave an opening at home x - 80 and
// x - 120, while row 5 closes the back.
const int32_t dump_yard[kDumpYardUnits][kDumpYardUnits] = {
    {1, 1, 0, 0, 1, 1}, {1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1},
};

const ActorProfile dump_profile = {
    kDumpProfile,
    kPartStructures,
    kActorDrawMode | kActorMoveAlways | kActorDrawAlways,
    static_cast<int16_t>(kDumpItem),
    3,
    800,
    &dump_ct,
    &dump_dt,
    &dump_first_move,
    &dump_draw,
    nullptr,
};

// The angle limit 8191 is just under 45 degrees, with 65536 to a full turn: 8000 passes, 8192 does
// not. A missing player or an existing talk partner also refuses the talk.
bool dump_may_talk(const DumpActor* d, PlayState* play) {
    auto* self = const_cast<Actor*>(&d->actor);
    if (demo_is_running(7, self)) return false;
    const Actor* player = structure_player(play);
    if (player == nullptr || demo_talk_partner() != nullptr) return false;
    return player->world.pos.z >= d->actor.world.pos.z &&
           std::abs(static_cast<int32_t>(d->actor.angle_to_player)) <= 8191;
}

void dump_talk_start(Actor*, PlayState* play) {
    demo_set_talk_message(kDumpMessage);
    demo_set_talk_voiced(0);
    demo_set_talk_camera(1);
    player_lib_set_status_byte(play, 1);
    demo_set_talker_ready();
    demo_set_talk_window_colour(&kDumpTalkColour);
}

void dump_ct(Actor* actor, PlayState*) {
    DumpActor* d = dump_of(actor);
    d->season = game_clock().season;
    const Vec3f& home = actor->home.pos;
    for (int32_t b = 0; b < kDumpYardUnits; b++)
        for (int32_t a = 0; a < kDumpYardUnits; a++) {
            if (dump_yard[b][a] == 0) continue;
            const Vec3f at{home.x - kDumpUnit * static_cast<float>(a), home.y,
                           home.z - kDumpUnit * static_cast<float>(b)};
            m_collision_bg_raise_unit(&at, 4, 100);
        }
    d->action = 0;
    d->action_proc = kDumpActions[0];
    // The units above are placed from home, which this shift leaves alone. With the draw's further
    // -60 the model lands at home x - 100, midway between column 0 at x and column 5 at x - 200.
    actor->world.pos.x -= kDumpUnit;
}

// Takes back the constructor's shift, so the two amounts must stay equal.
void dump_dt(Actor* actor, PlayState*) { actor->world.pos.x += kDumpUnit; }

void dump_first_move(Actor* actor, PlayState* play) {
    field_set_item_at_pos(kDumpMarker, &actor->home.pos, 0);
    dump_move(actor, play);
    actor->move = &dump_move;
}

void dump_move(Actor* actor, PlayState* play) {
    DumpActor* d = dump_of(actor);
    if (d->action_proc != nullptr) d->action_proc(d, play);
}

void dump_draw(Actor* actor, PlayState* play) {
    DumpActor* d = dump_of(actor);
    GraphContext* graph = play->state.graph;
    structure_service_table* table = service_table_pointers().structure;
    const void* palette = table != nullptr ? table->model_of(kDumpPalette) : nullptr;
    gfx_setup_opaque_prim(graph);
    // The model's origin at the centre of the yard (-60 and -100 world units at scale 0.01).
    mtxstk_translate(-6000.0f, 0.0f, -10000.0f, kMtxCompose);
    const StructureModels* models = structure_models[kDumpProfile];
    if (Q64Mtx* matrix = structure_light_matrix(play)) {
        TwoEndArena* opaque = graph_list(graph, kListOpaque);
        if (palette != nullptr)
            gfx_list_append(opaque, gfx_segment(8, palette, data_file_bytes_at(palette), GfxShows::data));
        gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
        const GfxCommand* list = models != nullptr ? models->model_list[d->season == 3 ? 1 : 0] : nullptr;
        if (list != nullptr) gfx_list_append(opaque, kGfxCallList, gfx_addr32(list), list);
    }
    // Outside the matrix branch, so the shadow is drawn even when no matrix was had.
    if (models != nullptr && models->shadow != nullptr) bg_item_services().draw_shadow(play, models->shadow, 0);
}
