// The save attendant (profile 176, name id 0xD06A): holds the camera and the player, asks at once
// whether to save and stop or save and go on, saves the town through the save layer and then
// hands the game to the stop transition or sends the player out in front of their house.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kSaveAttendantProfile = 176;
inline constexpr uint16_t kSaveAttendantId = 0xD06A;
extern const ActorProfile save_attendant_profile;

// Think indexes and the talk process that ends the conversation.
enum : int32_t { kAttendantOffer = 0, kAttendantStop = 1, kAttendantGoOn = 2, kAttendantDone = 3 };
inline constexpr int32_t kAttendantNoProcess = -1;

struct save_attendant;
using AttendantProc = void (*)(save_attendant* attendant, PlayState* play);

struct save_attendant {
    npc_actor npc;
    int32_t talk_process;
    AttendantProc talk_proc;
    uint8_t talk_ended;
    int32_t think_index;
    int32_t save_state;
    uint8_t kept[2];
    uint8_t saved_all;
    uint8_t time_committed;
};
static_assert(sizeof(save_attendant) <= kNpcSlotSize, "the attendant must fit a villager instance slot");

inline save_attendant* save_attendant_of(Actor* actor) { return reinterpret_cast<save_attendant*>(actor); }

// Message line (n, A) of villager kind k, and bases B and C.
int32_t save_attendant_line_a(int32_t kind, int32_t n);
int32_t save_attendant_base_b(int32_t kind);
int32_t save_attendant_base_c(int32_t kind);
// Sets talk process n (0-3, or none).
void save_attendant_set_process(save_attendant* attendant, int32_t n);
// The conversation's step: the talk process; 1 once the talk of the character has ended.
int32_t save_attendant_talk_step(Actor* actor);
// The think step of the current think index.
void save_attendant_think(save_attendant* attendant, PlayState* play);
// The sound setting values of the two common-block settings (0-3).
int32_t save_attendant_sound_value(uint8_t setting);

void install_save_attendant(void);
