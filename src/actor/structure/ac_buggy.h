// The fortune-teller tent (profile 93, item 0x5827): a walk-in event structure whose door opens
// while event flag 5, which its town event sets, is set; closed, it answers a press toward it
// with a short talk.
#pragma once

#include "actor/structure/structure_actor.h"

inline constexpr int16_t kTentProfile = 93;
inline constexpr uint16_t kTentItem = 0x5827;
inline constexpr uint16_t kTentMarker = 0xF105;
inline constexpr int16_t kTentPalette = 65;
// The event flag the fortune teller's start sets while its event runs.
inline constexpr uint32_t kTentFlag = 5;
inline constexpr int32_t kTentClosed = 0, kTentOpen = 1, kTentClosing = 2, kTentOpening = 3;

extern const ActorProfile tent_profile;

// 2 when the player is within the square root of 480 of the door point (x, z + 60) facing into
// the tent (0x6001-0x9FFF); 1 within the square root of 1,200; else 0 (also without a player).
int32_t tent_door_test(const StructureActor* tent, PlayState* play);
// Seconds of the day below 18,000 or above 64,799.
bool tent_is_night(void);

void tent_ct(Actor* actor, PlayState* play);
void tent_dt(Actor* actor, PlayState* play);
void tent_first_move(Actor* actor, PlayState* play);
void tent_move(Actor* actor, PlayState* play);
void tent_draw(Actor* actor, PlayState* play);
