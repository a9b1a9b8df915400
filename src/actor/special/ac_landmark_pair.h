// The landmark pair (profile 151): two visitors beside the town landmark, one on each side, each
// carrying two tools: the ball at its held-tool joint, the basket beside its other hand. In a loop
// each picks a spot near its place, walks there, works three repetitions and finishes with three
// motions that each make an effect, the second tool showing the count; one busy bit per visitor in
// a shared byte marks a running work cycle.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kLandmarkPairProfile = 151;
inline constexpr uint16_t kLandmarkPairId = 0xD054;
inline constexpr int32_t kLandmarkPairRows = 11;
inline constexpr int32_t kLandmarkPairEffect = 91;

struct landmark_pair;
using LandmarkPairProc = void (*)(landmark_pair* v, PlayState* play);

struct landmark_pair {
    npc_actor npc;
    LandmarkPairProc think_step;
    LandmarkPairProc talk_proc;
    int32_t base_message;
    int16_t wait;
    int16_t spot_x, spot_z;
    int16_t place_x, place_z;
    uint8_t row; // 0-10
    uint8_t next_row;
    uint8_t talk_index;
    uint8_t skip;
    uint8_t count;          // the work cycle's count, also the second tool's state
    uint8_t effect_pending; // also the first tool's state
    float step_clock;
    Actor* second_tool;
};

inline landmark_pair* landmark_pair_of(Actor* actor) { return reinterpret_cast<landmark_pair*>(actor); }

extern const ActorProfile landmark_pair_profile;

// The shared busy byte: bit 0 for the visitor whose name id has bit 1 clear, bit 1 for the other.
uint8_t& landmark_pair_busy(void);
// A visitor's own busy bit.
uint8_t landmark_pair_busy_bit(uint16_t name_id);

// Sets row n (numbers outside the table are ignored) and runs its start.
void landmark_pair_set_row(landmark_pair* v, PlayState* play, int32_t n);
// One frame of the think step (the row's step when the think step lets it run).
void landmark_pair_think(landmark_pair* v, PlayState* play);
// The tools made when missing, else their states from the flag and the count.
void landmark_pair_tools(landmark_pair* v, PlayState* play);
void landmark_pair_greeting_start(Actor* actor, PlayState* play);
int32_t landmark_pair_talk_end(Actor* actor);

void install_landmark_pair(void);
