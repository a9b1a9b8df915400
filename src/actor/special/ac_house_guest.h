// The house guest (profile 199, name id 0xD073 from its director): stands in front of the current
// player's house, speaks to the player on its own, hands over the present its director's mode
// calls for, then turns away, walks off along the road and deletes itself.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_think.h"

inline constexpr int16_t kHouseGuestProfile = 199;
inline constexpr int32_t kHouseGuestStates = 4;
extern const ActorProfile house_guest_profile;

struct HouseGuest;
using HouseGuestTalkProc = void (*)(HouseGuest* guest, PlayState* play);

struct HouseGuest {
    npc_actor npc;
    special_think think; // state, step, param {talk index, after-talk state}
    HouseGuestTalkProc talk_proc;
    uint8_t talk_selector;
    uint8_t umbrella;
};
static_assert(sizeof(HouseGuest) <= kNpcSlotSize, "the house guest must fit a villager instance slot");

inline HouseGuest* house_guest_of(Actor* actor) { return reinterpret_cast<HouseGuest*>(actor); }

// The standing place in front of house 0-3: x, z and facing.
struct HouseGuestPlace {
    float x, z;
    uint16_t facing;
};
extern const HouseGuestPlace house_guest_places[4];

// The common block's special-characters byte: bits tested and set by the first visits of modes
// 1 and 2.
inline constexpr uint8_t kGuestFirstListABit = 0x02;
inline constexpr uint8_t kGuestFirstListBBit = 0x04;

void house_guest_set_state(Actor* actor, PlayState* play, int32_t n);
// The greeting's message for the director's mode (and picks the talk process); the kind and the
// random value pick mode 0's line.
int32_t house_guest_greeting(HouseGuest* guest, PlayState* play);
// The talk process now running: 0 give the present, 1 wait for the hand-over, 2 nothing.
int32_t house_guest_talk_process(const HouseGuest* guest);

void install_house_guest(void);
