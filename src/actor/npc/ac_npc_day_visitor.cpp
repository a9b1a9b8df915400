// The day-counting visitor: it tells the days since the date of the pending record, marks the
// player it talked with, and a visitor made again after its talk leaves at once; its place goes
// into the event slot of type 115 when it goes.
#include "actor/npc/ac_npc_day_visitor.h"

#include "actor/npc/npc_event_file.h"
#include "game/common_block.h"
#include "game/m_demo.h"
#include "game/m_event.h"

namespace {

bool talked(void) { return (common_data.rt.visitor_flags & kDayVisitorTalked) != 0; }

void start_talk(Actor* actor, PlayState*) {
    const int32_t kind = npc_actor_kind(npc_of(actor));
    demo_set_talk_message(npc_day_visitor_message(kind, talked()) + (talked() ? npc_event_r() : 0));
    npc_event_insert_number(0, npc_day_visitor_days(), 2);
}
void talk_request(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_talk); }

int32_t talk_start(Actor*, PlayState*) {
    event_pending_mark_player(common_data.rt.player_no);
    common_data.rt.visitor_flags |= kDayVisitorTalked;
    demo_set_talker_ready();
    return 1;
}

const npc_ct_record kRecord = {&npc_event_move, &npc_event_draw, 3, &talk_request, &talk_start, &npc_event_talk_end};

void construct(Actor* actor, PlayState* play) {
    if (!npc_event_construct(actor, play, &kRecord, nullptr)) return;
    if (talked()) m_actor_delete_request(actor);
}

void destroy(Actor* actor, PlayState* play) {
    event_slot_c_store_position(115, actor);
    npc_event_destroy(actor, play);
}

} // namespace

int32_t npc_day_visitor_days(void) {
    const int32_t days = event_pending_days();
    return days < 99 ? days : 99;
}

int32_t npc_day_visitor_message(int32_t kind, bool after) { return (after ? 12828 : 12827) + 4 * kind; }

const ActorProfile npc_day_visitor_profile = npc_event_profile(208, &construct, &destroy);
