// The letter fortune teller (profile 132), a visitor of the landmark event: for 50 he draws one
// of four readings, sets the player's fortune from it, hands over an item and writes the reading
// into the player's letters. He greets one way when the player stands before him, another from
// the side, and after each talk turns back towards a point beside his place.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kLetterTellerProfile = 132;
inline constexpr uint16_t kLetterTellerId = 0xD03D;
inline constexpr int32_t kLetterTellerFee = 50;
inline constexpr uint16_t kLetterTellerItem = 0x2513;

struct letter_teller;
using LetterTellerProc = void (*)(letter_teller* t, PlayState* play);

struct letter_teller {
    npc_actor npc;
    int32_t process;
    LetterTellerProc talk_proc;
    int32_t result; // 0-3
    uint8_t facing_check;
};

inline letter_teller* letter_teller_of(Actor* actor) { return reinterpret_cast<letter_teller*>(actor); }

extern const ActorProfile letter_teller_profile;

// Sets talk process n (0 none, 1 the offer, 2 the reading, 3 the letter) and runs its start.
void letter_teller_set_process(letter_teller* t, int32_t n);
// The fortune state a result sets (0, 3, 4 or 5) and its reading message.
int32_t letter_teller_fortune(int32_t result);
int32_t letter_teller_reading(int32_t result);
// Writes the reading of a result as a letter into the current player's first empty letter slot
// (false when there is none, nothing stored).
bool letter_teller_write_letter(int32_t result);
// The greeting: 6412 before him, else 6422.
void letter_teller_greeting(Actor* actor, PlayState* play);

void install_letter_teller(void);
