// The rope contest's participants (profile 162, name ids 0xD060-0xD063): two on each side of the
// contest centre, all moved along x by the slot's shared offset, straining in step with the
// slot's frame counter in one of three animations chosen by how far the rope has moved, drawing
// the pulls in turn, and answering the player with a line.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kRopeParticipantProfile = 162;
inline constexpr uint16_t kRopeParticipantId = 0xD060;

struct rope_participant;
using RopeParticipantProc = void (*)(rope_participant* p, PlayState* play);

struct rope_participant {
    npc_actor npc;
    RopeParticipantProc main_step;
    NpcActorProc row_talk_offer;
    int32_t message_base;
    int16_t side;         // +1 on the plus-x side, -1 on the minus-x side
    uint8_t effect_shown; // effect 30 of this participant is shown
    uint8_t message_choice;
    uint8_t after_talk_row;
    uint8_t row; // 0-3
    uint8_t skip;
};

inline rope_participant* rope_participant_of(Actor* actor) { return reinterpret_cast<rope_participant*>(actor); }
// Participant number n (1-4) and side of a name id.
inline int32_t rope_participant_number(uint16_t name_id) { return name_id - 0xD05F; }
inline int16_t rope_participant_side(uint16_t name_id) { return (name_id & 2) != 0 ? -1 : 1; }

extern const ActorProfile rope_participant_profile;

// Sets row n (outside 0-3 ignored) and runs its start.
void rope_participant_set_row(rope_participant* p, PlayState* play, int32_t n);
// The think start: facing, place and home, then row 0.
void rope_participant_place(rope_participant* p, PlayState* play);
// One think step as the framework runs it (phase 1 of the own think).
void rope_participant_think(Actor* actor, PlayState* play);
void rope_participant_talk_start(Actor* actor, PlayState* play);
int32_t rope_participant_talk_ready(Actor* actor, PlayState* play);
int32_t rope_participant_talk_end(Actor* actor);

void install_rope_participant(void);
