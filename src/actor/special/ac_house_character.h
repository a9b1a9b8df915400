// The house character of the move-in (profile 90, name ids 0xD014-0xD017 by the shop's level):
// leads a new player from the station to the player houses, waits while the player picks one,
// takes an item from the player, tells where a landmark is and walks away. Spawned with argument
// 1 or 2 it only waits for the player and says one line.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_think.h"

inline constexpr int16_t kHouseCharacterProfile = 90;
inline constexpr uint16_t kHouseCharacterId = 0xD014;
inline constexpr int32_t kHouseCharacterStates = 17;
extern const ActorProfile house_character_profile;

struct HouseCharacter;
using HouseTalkProc = void (*)(HouseCharacter* character, PlayState* play);

struct HouseCharacter {
    npc_actor npc;
    special_think think; // state, step, param {talk index, next state}
    int32_t next_state;
    HouseTalkProc talk_proc;
    uint8_t talk_flag;
    int16_t saved_melody;
    int32_t landmark_column, landmark_row;
    uint8_t walk_on;
};
static_assert(sizeof(HouseCharacter) <= kNpcSlotSize, "the house character must fit a villager instance slot");

inline HouseCharacter* house_character_of(Actor* actor) { return reinterpret_cast<HouseCharacter*>(actor); }
void house_character_set_state(Actor* actor, PlayState* play, int32_t n);
// The item talk's steps (the talk process of talk 7): 0 wait for the board, 1 open the pocket
// window, 2 wait for the choice, 3 wait for the hand-over, 4 the landmark's place said; -1 done.
int32_t house_character_item_step(const HouseCharacter* character);
