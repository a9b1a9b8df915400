// What the two strolling spectators share: they walk about within 100 units of where they were
// made, turning to a random facing at the end of each walk, one of them pausing now and then.
#pragma once

#include <cstdint>

#include "actor/npc/npc_event_file.h"

// The steps: 0 turn to the new facing, 1 walk, 2 pause turning back to the start facing.
void npc_stroller_turn(NpcEventActor* e, PlayState* play);
void npc_stroller_walk(NpcEventActor* e, PlayState* play);
void npc_stroller_pause(NpcEventActor* e, PlayState* play);

struct NpcStroller {
    int32_t message_base[6];
    NpcEventStep steps[3];
    int16_t tool; // -1 none
    bool pauses;
};

// The next step at the end of a step: 2 pause, 1 walk at once, 0 turn first. The pause is drawn
// against 0.05 (0.3 while an attention event is current), then the new facing.
uint8_t npc_stroller_next(NpcEventActor* e, const NpcStroller& s, bool attention, int16_t* facing);
// Keeps the stroller within 100 units of its start and inside its block (low side at the block's
// origin, high side at origin + 319).
void npc_stroller_keep_near(NpcEventActor* e);
// The same within a given radius; true when the villager was set back.
bool npc_event_keep_within(NpcEventActor* e, float radius);
void npc_stroller_talk(Actor* actor, PlayState* play, int32_t mode, const NpcStroller& s, NpcOwnActionProc own_think);
void npc_stroller_think(Actor* actor, int32_t mode, NpcOwnActionProc own_action);
void npc_stroller_action(Actor* actor, PlayState* play, int32_t mode, const NpcStroller& s);

// A stroller file over its description: the own processes bound to it and the constructor.
template <const NpcStroller& S>
struct NpcStrollerFile {
    static void own_action(Actor* actor, PlayState* play, int32_t mode) { npc_stroller_action(actor, play, mode, S); }
    static void own_think(Actor* actor, PlayState*, int32_t mode) { npc_stroller_think(actor, mode, &own_action); }
    static void own_talk(Actor* actor, PlayState* play, int32_t mode) {
        npc_stroller_talk(actor, play, mode, S, &own_think);
    }
    static constexpr npc_ct_record record = {&npc_event_move,         &npc_event_draw,       5,
                                             &npc_event_talk_request, &npc_event_talk_start, &npc_event_talk_end};
    static void construct(Actor* actor, PlayState* play) { npc_event_construct(actor, play, &record, &own_talk); }
};
