// What the event spectators share: four members at fixed places that stand, cheer with a drawn
// continuous sound and pose, each step for a drawn number of loops, and talk by member.
#pragma once

#include <cstdint>

#include "actor/npc/npc_event_file.h"

// A spectator group: its message bases by villager kind, the facings of its four members, its
// loops per step (low and high, inclusive) and whether odd members hold a tool.
struct NpcSpectatorGroup {
    int32_t message_base[6];
    int16_t facings[4];
    uint16_t first_id;
    int16_t loops[4][2];
    int16_t tool; // -1 none
};

// The talk message before the random offset: the kind's base + 3 x member.
int32_t npc_spectator_message(const NpcSpectatorGroup& group, int32_t kind, int32_t member);
// The file's own processes over a group.
void npc_spectator_talk(Actor* actor, PlayState* play, int32_t mode, const NpcSpectatorGroup& group,
                        NpcOwnActionProc own_think);
void npc_spectator_think(Actor* actor, int32_t mode, NpcOwnActionProc own_action);
void npc_spectator_action(Actor* actor, PlayState* play, int32_t mode, const NpcSpectatorGroup& group);
// The next step drawn: even members stand or cheer, odd ones stand or pose.
uint8_t npc_spectator_next_step(const NpcEventActor* e);

// A spectator file over its group: the own processes bound to the group and the constructor.
template <const NpcSpectatorGroup& G>
struct NpcSpectatorFile {
    static void own_action(Actor* actor, PlayState* play, int32_t mode) { npc_spectator_action(actor, play, mode, G); }
    static void own_think(Actor* actor, PlayState*, int32_t mode) { npc_spectator_think(actor, mode, &own_action); }
    static void own_talk(Actor* actor, PlayState* play, int32_t mode) {
        npc_spectator_talk(actor, play, mode, G, &own_think);
    }
    static constexpr npc_ct_record record = {&npc_event_move,         &npc_event_draw,       5,
                                             &npc_event_talk_request, &npc_event_talk_start, &npc_event_talk_end};
    static void construct(Actor* actor, PlayState* play) { npc_event_construct(actor, play, &record, &own_talk); }
};
