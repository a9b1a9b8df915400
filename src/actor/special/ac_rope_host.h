// The rope contest's host (profile 161): lays out the rope beside itself once the contest slot
// exists, starts the pulling, steps aside and stands with its tool to be spoken to; its removal
// ends the contest and takes the rope away.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kRopeHostProfile = 161;
inline constexpr uint16_t kRopeHostId = 0xD05F;
inline constexpr int32_t kRopeHostTool = 45;
inline constexpr int16_t kRopeProfile = 167;

struct rope_host;
using RopeHostProc = void (*)(rope_host* h, PlayState* play);

struct rope_host {
    npc_actor npc;
    RopeHostProc think_step;
    RopeHostProc talk_proc;
    Actor* rope;
    int32_t base_message;
    uint8_t row; // 0-1
    uint8_t next_row;
    uint8_t talk_index;
    uint8_t skip;
};

inline rope_host* rope_host_of(Actor* actor) { return reinterpret_cast<rope_host*>(actor); }

extern const ActorProfile rope_host_profile;

// Sets row n (outside 0-1 ignored) and runs its start.
void rope_host_set_row(rope_host* h, PlayState* play, int32_t n);
// One think step as the framework runs it (phase 1 of the own think).
void rope_host_think(Actor* actor, PlayState* play);
void rope_host_greeting_start(Actor* actor, PlayState* play);
int32_t rope_host_talk_end(Actor* actor);

void install_rope_host(void);
