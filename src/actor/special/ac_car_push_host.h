// The car-push game's host (profile 46, name id 0xD002): stands beside the car of town event 76
// and invites the player to push it. The player takes the push position and presses A: 100
// presses before 1,080 frames run out win an item of shop list 2 (parameter 3 with more than
// 360 frames to spare, else parameter 0). Each player is rewarded once; three are recorded. He
// gives himself up when the car goes.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"
#include "actor/special/special_think.h"

inline constexpr int16_t kCarPushHostProfile = 46;
inline constexpr uint16_t kCarPushHostId = 0xD002;
inline constexpr int32_t kCarPushHostEvent = 76;
inline constexpr int32_t kCarPushTimer = 1080;
inline constexpr int32_t kCarPushLateFrames = 360;

enum : int32_t { kHostWait, kHostBring, kHostExplain, kHostGame, kHostResult, kHostStates };
enum : int32_t {
    kHostTalkAnswer,
    kHostTalkWaitAnswer,
    kHostTalkReward,
    kHostTalkHand,
    kHostTalkRecord,
    kHostTalkTurn,
    kHostTalks
};

struct car_push_host {
    npc_actor npc;
    // The think state (state, step, record index, after-talk state) with the talk process.
    special_think think;
    int16_t saved_melody;
    uint16_t reward;
    uint8_t message_table; // 0 or 1
    uint8_t played;
    int16_t timer;
    uint8_t camera_changed;
    uint8_t held;
    float power;
    uint8_t* game; // the game slot's bytes
    Actor* car;
    float step_accumulator;
};
static_assert(sizeof(car_push_host) <= kNpcSlotSize, "the host must fit a villager instance slot");
inline car_push_host* car_push_host_of(Actor* actor) { return reinterpret_cast<car_push_host*>(actor); }

extern const ActorProfile car_push_host_profile;
void install_car_push_host(void);

// The message of a table (0 or 1) at an index of the host's message tables (0 outside them).
int32_t car_push_host_message(int32_t table, int32_t index);
// Sets think state n (the row's start runs); sets talk process n.
void car_push_host_set_state(Actor* actor, PlayState* play, int32_t n);
void car_push_host_set_talk(Actor* actor, int32_t n);
// The player-started talk's start (the invitation) and the host's own talk's start.
void car_push_host_invitation(Actor* actor, PlayState* play);
void car_push_host_own_talk(Actor* actor, PlayState* play);
// Whether the current player is among the recorded players (its index, or -1).
int32_t car_push_host_recorded(void);
