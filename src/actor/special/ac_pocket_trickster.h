// The pocket trickster (profile 22, event 49's visitor): he asks for an item from the pockets,
// then swaps a pocket item for a random one or, failing that, dresses the player in his own
// clothing. He hands back the items he refuses and rewards one item with a wrapped present.
// Spoken to again in the block of the last talk he only says a short line.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kTricksterProfile = 22;
inline constexpr int32_t kTricksterEvent = 49;
inline constexpr uint16_t kTricksterClothing = 0x2411;
inline constexpr uint16_t kTricksterRewarded = 0x2806;

struct pocket_trickster;
using TricksterProc = void (*)(pocket_trickster* t, PlayState* play);

struct pocket_trickster {
    npc_actor npc;
    TricksterProc talk_proc;
    uint8_t* slot; // the trick slot: block x and z of the last talk start
    uint16_t reward;
    uint16_t chosen;
};
static_assert(sizeof(pocket_trickster) <= kNpcSlotSize);

inline pocket_trickster* trickster_of(Actor* actor) { return reinterpret_cast<pocket_trickster*>(actor); }

extern const ActorProfile trickster_profile;

// Sets talk process n (0-15).
void trickster_set_process(pocket_trickster* t, int32_t n);
// Whether process n is the current one.
bool trickster_in_process(const pocket_trickster* t, int32_t n);
// Items he refuses and hands back.
bool trickster_refuses(uint16_t item);
// Whether a pocket slot's item may be swapped by the trick.
bool trickster_swappable(const uint8_t* record, int32_t slot);
// The trick: a swap of a candidate pocket item (true), or none (false).
bool trickster_pocket_trick(void);
// The talk's start: the short line in the block of the last talk, else the request.
void trickster_talk_start(Actor* actor, PlayState* play);

void install_pocket_trickster(void);
