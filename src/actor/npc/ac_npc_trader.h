// The trader (profile 21, 0xD020-0xD024): it chases the player in its block, calls out and trades
// in one conversation.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct NpcEventActor;

// The call-out test: the player nearer than 70, less than 20 higher or lower, in the trader's block.
bool npc_trader_may_call_out(const Actor* trader, const Actor* player, PlayState* play);
// One frame of the trade conversation's state machine.
void npc_trader_trade_step(NpcEventActor* e, PlayState* play);
// The swap: one eligible furniture or goods item of the pockets becomes a shop item (board (0, 0)
// 253); false when nothing is eligible or the draw fails.
bool npc_trader_swap(void);
extern const ActorProfile npc_trader_profile;
