// The lottery clerk (profile 116, name id 0xD01E): behind the shop counter on lottery days he
// trades five of the month's tickets for a draw on the drum, walks to the prize won, carries it
// to the counter, hands it over and offers another draw.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/shop/lottery_draw.h"
#include "actor/special/special_think.h"

inline constexpr int16_t kLotteryClerkProfile = 116;
inline constexpr uint16_t kLotteryClerkId = 0xD01E;
inline constexpr int32_t kLotteryThinkStates = 25;
extern const ActorProfile lottery_clerk_profile;

// Think states that the rest of the file and its tests name.
enum : int32_t {
    kClerkIdleNear = 0,
    kClerkIdleGone = 1,
    kClerkIdleFar = 2,
    kClerkRechoose = 3,
    kClerkCallOut = 4,
    kClerkPrizeRemark = 5,
    kClerkPrizeAnnounced = 6, // 6, 7, 8 for prizes 0, 1, 2
    kClerkNoPrize = 9,
    kClerkHandOver = 10,
    kClerkDone = 11,
    kClerkAnother = 12,
    kClerkWalkLeg = 13,
    kClerkWalkStart = 14,
    kClerkFinal = 15,
    kClerkPlayerWalk = 16,
    kClerkPlayerWalking = 17,
    kClerkPlayerToCounter = 18,
    kClerkSpin = 19,
    kClerkSpinning = 20,
    kClerkPickUp = 21,
    kClerkGreet = 22,
    kClerkGreetLeave = 23,
    kClerkGreetEnd = 24,
};

struct lottery_clerk_actor {
    npc_actor npc;
    special_think think; // state, step, param {talk index, next state}, talk process
    int32_t next_state;
    int32_t state_after_walk;
    int16_t result;
    int16_t countdown;
    int16_t sequence;
    int16_t step;
    int16_t point;
    int32_t month;
    int32_t prize_unit_x, prize_unit_z;
    int32_t saved_melody;
    lottery_point points[kLotteryPoints];
    float step_clock;
    // Frames left before another press on the goods is taken.
    int16_t press_cooldown;
};
static_assert(sizeof(lottery_clerk_actor) <= kNpcSlotSize, "the clerk must fit a villager instance slot");

inline lottery_clerk_actor* lottery_clerk_of(Actor* actor) { return reinterpret_cast<lottery_clerk_actor*>(actor); }

// The think-state setter of the clerk's table.
void lottery_clerk_set_state(Actor* actor, PlayState* play, int32_t n);
