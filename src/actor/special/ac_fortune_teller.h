// The paid fortune teller (profile 70, name id 0xD00C) of the fortune-teller tent's event: for a
// fee of 50 from the wallet he strings four random words into a saying and draws the current
// player's fortune state (0-5); a player holding a fortune hears it again for free.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

inline constexpr int16_t kFortuneTellerProfile = 70;
inline constexpr uint16_t kFortuneTellerId = 0xD00C;
inline constexpr int32_t kFortuneFee = 50;

struct fortune_teller {
    npc_actor npc;
    int32_t process;
    void (*talk_proc)(fortune_teller* teller, PlayState* play);
    void (*set_process)(fortune_teller* teller, PlayState* play, int32_t n);
    uint8_t told; // 1 once the fee was paid to him
};
inline fortune_teller* fortune_teller_of(Actor* actor) { return reinterpret_cast<fortune_teller*>(actor); }

extern const ActorProfile fortune_teller_profile;
void install_fortune_teller(void);

void fortune_set_process(fortune_teller* teller, PlayState* play, int32_t n);
// The talk's first message: 2434 after he was paid, 2427 for a player holding a fortune, 2416.
void fortune_talk_start(Actor* actor, PlayState* play);
int32_t fortune_talk_ready(Actor* actor, PlayState* play);
// The current player's fortune state (0 without a player).
uint8_t fortune_state(void);
// The draw's result index for e = floor(10 r): max(e, 4) - 4.
int32_t fortune_result_of(float r);
