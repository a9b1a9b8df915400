// The fishing tournament's judge (profile 8, name id 0xD01D): the player shows him a fish from
// the pockets; a tournament fish is measured, and a catch above the standing record becomes the
// record, is logged for today and earns a prize. Other fish get a comment, other items go back.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

inline constexpr int16_t kFishingJudgeProfile = 8;
inline constexpr uint16_t kFishingJudgeId = 0xD01D;
extern const ActorProfile fishing_judge_profile;

// The tournament's event type: 29 in June, 54 in every other month.
int32_t fishing_tournament_type(int32_t month);

// The data area of the tournament's event slot (type, kind 0).
struct tournament_slot {
    int32_t record_size;
    uint8_t holder[20];
    int16_t judge_x, judge_z;
    uint32_t told; // bit p: town player p heard the rules
};
static_assert(sizeof(tournament_slot) == 32);

struct fishing_judge;
using JudgeTalkProc = void (*)(fishing_judge* j, PlayState* play);

struct fishing_judge {
    npc_actor npc;
    JudgeTalkProc talk_proc;
    void (*set_talk_proc)(fishing_judge* j, PlayState* play, int32_t n);
    int16_t shown_item;
    uint8_t shown_slot;
    int32_t size;
    uint8_t menu_seen;
};
static_assert(sizeof(fishing_judge) <= kNpcSlotSize, "the judge must fit a villager instance slot");

inline fishing_judge* fishing_judge_of(Actor* actor) { return reinterpret_cast<fishing_judge*>(actor); }

// Talk processes that the file and its tests name.
enum : int32_t {
    kJudgeIdle = 0,
    kJudgeHide = 1,
    kJudgePockets = 2,
    kJudgeShown = 3,
    kJudgeGreetingChoice = 4,
    kJudgeKeepOrTake = 5,
    kJudgeHandBack = 6,
    kJudgePrize = 7,
    kJudgeAgain = 8,
    kJudgeMeasure = 9,
};

void install_fishing_judge(void);
