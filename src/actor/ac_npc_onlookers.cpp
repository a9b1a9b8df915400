// The four spectators of event 56 (profile 234, 0xD082-0xD085) at fixed places: they stand, cheer and pose, and talk by member.
#include "actor/ac_npc_onlookers.h"

#include "actor/npc_spectator.h"

// Supplies the shared spectator code with this group's record and installs it through a chain of
// callbacks: construct passes on own_talk, own_talk passes on own_think, and own_think passes on
// own_action. The casts turn 0x8000 into -32768, since the plain literal does not fit a signed
// 16-bit value.
const NpcSpectatorGroup npc_onlookers_group = {{15512, 15543, 15419, 15450, 15481, 15574},
                                               {static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000),
                                                static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000)},
                                               0xD082,
                                               {{1, 1}, {2, 4}, {1, 1}, {1, 1}},
                                               -1};

namespace {

// The callback carries only actor, play and mode, so the group is named here and again in
// own_talk. Both must name the same record.
void own_action(Actor* actor, PlayState* play, int32_t mode) {
    npc_spectator_action(actor, play, mode, npc_onlookers_group);
}
void own_think(Actor* actor, PlayState*, int32_t mode) { npc_spectator_think(actor, mode, &own_action); }
void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    npc_spectator_talk(actor, play, mode, npc_onlookers_group, &own_think);
}

const npc_ct_record kRecord = {&npc_event_move,         &npc_event_draw,       5,
                               &npc_event_talk_request, &npc_event_talk_start, &npc_event_talk_end};

void construct(Actor* actor, PlayState* play) { npc_event_construct(actor, play, &kRecord, &own_talk); }

} // namespace

const ActorProfile npc_onlookers_profile = npc_event_profile(234, &construct);
