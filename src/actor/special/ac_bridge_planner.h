// The bridge planner (profile 110, name id 0xD06E), the river visitor of event 113: he stands in
// a river block, greets by the hour and offers to have a bridge built there, which the marker
// build makes of the block's marker on the next day; otherwise he gives one of five tips in turn.
// Once a bridge is planned he gives himself up whenever he is made.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kBridgePlannerProfile = 110;
inline constexpr uint16_t kBridgePlannerId = 0xD06E;
inline constexpr int32_t kBridgePlannerEvent = 113;
inline constexpr int32_t kBridgePlannerSlotKind = 34;
// The events' runtime flag bit: the current player has spoken to him during this visit.
inline constexpr uint8_t kPlannerTalked = 0x20;

// The tip slot (first-set event slot 113, kind 34).
struct planner_tip_slot {
    uint16_t unused;
    uint8_t tip; // 0-4
};

struct bridge_planner {
    npc_actor npc;
    uint8_t process;    // 0 none, 1 the offer, 2 the tip after a repeat greeting
    uint8_t first_talk; // 1 the hour's greeting was given
    planner_tip_slot* tips;
};
static_assert(sizeof(bridge_planner) <= kNpcSlotSize);

inline bridge_planner* bridge_planner_of(Actor* actor) { return reinterpret_cast<bridge_planner*>(actor); }

extern const ActorProfile bridge_planner_profile;

// The greeting of an hour of the clock.
int32_t bridge_planner_greeting(int32_t hour);
// The talk's start: the planned day, the repeat greeting or the hour's greeting.
void bridge_planner_talk_start(Actor* actor, PlayState* play);
// The current talk process's step.
void bridge_planner_step(bridge_planner* p);

void install_bridge_planner(void);
