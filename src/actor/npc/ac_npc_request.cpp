// The request villager: a plain villager file whose talk procedures are the request service's.
#include "actor/npc/ac_npc_request.h"

#include "actor/npc/npc_event_file.h"
#include "game/service_tables.h"

namespace {

// Passes a villager's talk hooks on to the request service, fetching the table afresh on each
// call, so no hook keeps an old pointer. If the table or an entry is absent, the request does
// nothing, the start returns 0 and the end returns 1.
npc_request_service_table* service() { return service_table_pointers().npc_request; }

void talk_request(Actor* actor, PlayState*) {
    if (npc_request_service_table* s = service(); s != nullptr && s->offer != nullptr) s->offer(actor);
}
int32_t talk_start(Actor* actor, PlayState*) {
    npc_request_service_table* s = service();
    return s != nullptr && s->begin != nullptr ? s->begin(actor) : 0;
}
int32_t talk_end(Actor* actor) {
    npc_request_service_table* s = service();
    // Only a result of exactly 1 from the service counts as ended; any other value becomes 0.
    return s == nullptr || s->end == nullptr || s->end(actor) == 1 ? 1 : 0;
}

const npc_ct_record kRecord = {&npc_event_move, &npc_event_draw, 3, &talk_request, &talk_start, &talk_end};

void construct(Actor* actor, PlayState* play) {
    // A failed construction returns here, before load_status can touch the actor.
    if (!npc_event_construct(actor, play, &kRecord, nullptr)) return;
    if (npc_service_table* t = service_table_pointers().npc) t->load_status(actor);
}

} // namespace

const ActorProfile npc_request_profile =
    npc_event_profile(35, &construct, &npc_event_destroy, &npc_event_save, sizeof(npc_actor));
