// The police box officer (profile 71, name id 0xD00D): keeps his post by the police box, plays
// idle animations at certain hours, greets the player coming out of the police box once, and in a
// talk tells of the next announced town event or the number of lost-and-found items. Whatever
// lies on his post when he is made goes to the lost-and-found.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_frame.h"

inline constexpr int16_t kPoliceOfficerProfile = 71;
inline constexpr uint16_t kPoliceOfficerId = 0xD00D;
inline constexpr uint16_t kPoliceRoomField = 0x3004;
extern const ActorProfile police_officer_profile;

struct police_officer_actor;
using PoliceSetProc = void (*)(police_officer_actor* officer, int32_t n);

struct police_officer_actor {
    npc_actor npc;
    SpecialProc talk_proc;
    PoliceSetProc set_talk_proc;
    uint32_t greeted;
};
static_assert(sizeof(police_officer_actor) <= kNpcSlotSize, "the officer must fit a villager instance slot");

inline police_officer_actor* police_officer_of(Actor* actor) { return reinterpret_cast<police_officer_actor*>(actor); }

// The announced town event as the officer tells of it: its state (0 none, 1 coming, 2 between,
// 3 today), type code (74-79, 0 none), date (month x 256 + day) and place (false: not placed):
// the block's column number and its row, told by the row's letter as the town map names the block
// (town_map_block_name).
struct police_event_notice {
    int32_t state;
    int32_t kind;
    uint16_t date;
    bool placed;
    int32_t place_number, place_row;
};
// The announced event as the town event manager has it now.
police_event_notice police_current_notice(void);

// The greeting by the seconds of the day, in the visitor column when asked.
int32_t police_greeting(int32_t day_seconds, bool visitor_column);
// The event message (insert words 2-5 written as it says).
int32_t police_event_message(const police_event_notice& notice, bool player_event_flag);
// The answer message of a menu answer 0-3 (the lost-and-found count into insert word 0).
int32_t police_answer_message(int32_t answer);

void police_officer_normal_greeting(Actor* actor, PlayState* play);
void police_officer_save(Actor* actor, PlayState* play);
int32_t police_officer_talk_ready(Actor* actor, PlayState* play);
