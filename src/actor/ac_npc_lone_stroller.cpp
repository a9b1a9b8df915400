// The fireworks watcher who strolls near its spot (profile 25, 0xD027).
#include "actor/ac_npc_lone_stroller.h"

#include "actor/npc_stroller.h"

namespace {

// Binds the shared stroller code to one record of numbers and the turn, walk and pause procedures.
// The constructor passes on own_talk, which passes on own_think, which passes on own_action.
const NpcStroller kStroller = {{5711, 5726, 5696, 5741, 5756, 5771},
                               {{2, &npc_stroller_turn}, {2, &npc_stroller_walk}, {66, &npc_stroller_pause}},
                               41,
                               true};

// The callback signature has no room for the record, so this wrapper and own_talk name kStroller
// themselves; both must use the same one.
void own_action(Actor* actor, PlayState* play, int32_t mode) { npc_stroller_action(actor, play, mode, kStroller); }
void own_think(Actor* actor, PlayState*, int32_t mode) { npc_stroller_think(actor, mode, &own_action); }
void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    npc_stroller_talk(actor, play, mode, kStroller, &own_think);
}

const npc_ct_record kRecord = {&npc_event_move,         &npc_event_draw,       5,
                               &npc_event_talk_request, &npc_event_talk_start, &npc_event_talk_end};

void construct(Actor* actor, PlayState* play) { npc_event_construct(actor, play, &kRecord, &own_talk); }

} // namespace

const ActorProfile npc_lone_stroller_profile = npc_event_profile(25, &construct);
