// The four spectators of event 20 (profile 98, 0xD032-0xD035) at fixed places: they stand, cheer and pose, and talk by member.
#include "actor/ac_npc_spectators.h"

#include "actor/npc_spectator.h"

// Binds the shared spectator code to this group's record, with own_talk, own_think and own_action
// handed on in turn from the constructor. The casts make 0xC000 and 0xE000 the negative values
// -16384 and -8192; 0x2000 and 0x4000 fit without one.
const NpcSpectatorGroup npc_spectators_group = {
    {6445, 6460, 6430, 6475, 6490, 6505},
    {0x2000, static_cast<int16_t>(0xC000), static_cast<int16_t>(0xE000), 0x4000},
    0xD032,
    {{1, 2}, {2, 4}, {1, 1}, {1, 1}},
    46};

namespace {

// Names the group because the callback has no argument for it; own_talk must name the same one.
void own_action(Actor* actor, PlayState* play, int32_t mode) {
    npc_spectator_action(actor, play, mode, npc_spectators_group);
}
void own_think(Actor* actor, PlayState*, int32_t mode) { npc_spectator_think(actor, mode, &own_action); }
void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    npc_spectator_talk(actor, play, mode, npc_spectators_group, &own_think);
}

const npc_ct_record kRecord = {&npc_event_move,         &npc_event_draw,       5,
                               &npc_event_talk_request, &npc_event_talk_start, &npc_event_talk_end};

void construct(Actor* actor, PlayState* play) { npc_event_construct(actor, play, &kRecord, &own_talk); }

} // namespace

const ActorProfile npc_spectators_profile = npc_event_profile(98, &construct);
