// The furniture-set giver (profile 239), the wandering visitor of his event: the first time the
// player comes near he starts the talk himself, asks for one item and, when the player hands it
// over, gives a piece of a twelve-piece set the town has not yet had from him. Once all twelve
// have gone out the set starts again. Between talks he alternates two idle animations.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kSetGiverProfile = 239;
inline constexpr uint16_t kSetGiverId = 0xD08D;
inline constexpr int32_t kSetGiverEvent = 108;
inline constexpr uint16_t kSetGiverWanted = 0x2530;
inline constexpr int32_t kSetPieces = 12;
inline constexpr uint32_t kSetGivenBits = 20; // the given bits' offset in the gift slot

extern const uint16_t set_giver_pieces[kSetPieces];

struct set_giver;
using SetGiverProc = void (*)(set_giver* g, PlayState* play);

struct set_giver {
    npc_actor npc;
    int32_t process;
    SetGiverProc talk_proc;
    void (*set_process)(set_giver* g, int32_t n);
    int32_t first_message;
    uint8_t first_process;
    uint8_t* gift_slot;
    uint8_t* talk_slot;
    uint8_t gift_index;
    uint8_t talked;
    SetGiverProc action_step;
    int32_t action;
};

inline set_giver* set_giver_of(Actor* actor) { return reinterpret_cast<set_giver*>(actor); }

extern const ActorProfile set_giver_profile;

// The gift drawn among the pieces whose given bit is clear (all twelve given: the bits are
// cleared first); the index 0-11.
int32_t set_giver_choose_gift(uint8_t* gift_slot);
// Talk process n (0-7; others ignored).
void set_giver_set_process(set_giver* g, int32_t n);
// Starts own action i (0 or 1).
void set_giver_start_action(set_giver* g, int32_t i);
void set_giver_talk_start(Actor* actor, PlayState* play);

void install_set_giver(void);
