// The lost-and-found keeper (profile 76, name id 0xD010): inside the police box's room he keeps
// facing the player, walks or runs after the player over a floor plan of 20 cells, greets on
// arrival, hands a shown lost item to the player who asks for it and sends the player out at the
// exit.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_frame.h"

inline constexpr int16_t kLostKeeperProfile = 76;
inline constexpr uint16_t kLostKeeperId = 0xD010;
inline constexpr int32_t kLostKeeperStates = 9;
inline constexpr uint16_t kLostItemUnitFirst = 0xF128;
inline constexpr uint16_t kLostRoomExit = 0x4081;
extern const ActorProfile lost_keeper_profile;

enum : int32_t {
    kLostKeeperGreet = 0,
    kLostKeeperStand = 1,
    kLostKeeperWalkSame = 2,
    kLostKeeperWalkCells = 3,
    kLostKeeperRunSame = 4,
    kLostKeeperRunCells = 5,
    kLostKeeperTurn = 6,
    kLostKeeperItemAnswer = 7,
    kLostKeeperWait = 8,
};

struct lost_keeper_actor {
    npc_actor npc;
    int32_t state;
    SpecialProc step;
    uint8_t mentioned;
    uint8_t own_cell, next_cell, player_cell;
    int16_t player_angle;
    int16_t chosen_slot;
};
static_assert(sizeof(lost_keeper_actor) <= kNpcSlotSize, "the keeper must fit a villager instance slot");

inline lost_keeper_actor* lost_keeper_of(Actor* actor) { return reinterpret_cast<lost_keeper_actor*>(actor); }

// The cell (row x 4 + column) of a unit of the room.
uint8_t lost_keeper_cell_of_unit(int32_t ux, int32_t uz);
// The next cell from own cell o towards t; `coin` picks the row of the two-way step (0 or 1).
uint8_t lost_keeper_next_cell(uint8_t o, uint8_t t, int32_t coin);
// The state wanted for the player at squared xz distance d: 1 standing, 2/4 walking/running in
// the same cell, 3/5 through cells.
int32_t lost_keeper_desired_state(float d, bool same_cell);

void lost_keeper_set_state(lost_keeper_actor* keeper, PlayState* play, int32_t n);
void lost_keeper_greeting(Actor* actor, PlayState* play);
void lost_keeper_item_talk(Actor* actor, PlayState* play);
void lost_keeper_normal_talk(Actor* actor, PlayState* play);
