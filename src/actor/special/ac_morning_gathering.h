// The two characters of the morning gathering: the leader (profile 233), whom the gathering's
// control makes in the event scene at 8:00 to speak one line and leave, and his partner (237), who
// chats before and after the gathering and gives his own line once the control reaches its talk.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kGatheringLeaderProfile = 233;
inline constexpr int16_t kGatheringPartnerProfile = 237;
inline constexpr uint16_t kGatheringLeaderId = 0xD081;
inline constexpr uint16_t kGatheringPartnerId = 0xD087;

struct gathering_character;
using GatheringProc = void (*)(gathering_character* g, PlayState* play);

struct gathering_character {
    npc_actor npc;
    int32_t mode; // the leader's stage or the partner's mode
    GatheringProc step;
};

inline gathering_character* gathering_of(Actor* actor) { return reinterpret_cast<gathering_character*>(actor); }

extern const ActorProfile gathering_leader_profile;
extern const ActorProfile gathering_partner_profile;

// The leader's stages 0-2 (opening, talk, closing) and the partner's modes 0-4.
void gathering_leader_set_stage(gathering_character* g, int32_t stage);
void gathering_partner_set_mode(gathering_character* g, int32_t mode);
// The partner's first mode at his think start: by the time of day, the gathering slot and the
// control's stage.
int32_t gathering_partner_first_mode(void);
// The talk start callbacks and the talk ends.
void gathering_leader_start(Actor* actor, PlayState* play);
void gathering_chat_start(Actor* actor, PlayState* play);
void gathering_partner_start(Actor* actor, PlayState* play);
int32_t gathering_chat_end(Actor* actor);
int32_t gathering_partner_end(Actor* actor);

void install_morning_gathering(void);
