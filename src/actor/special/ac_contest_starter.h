// The contest starter (profile 122): stands at the landmark holding its tool, waits for the
// contest to begin, answers the start gate, gives the start signal of every heat and watches the
// first side's runner until a runner finishes or the next gate opens.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kContestStarterProfile = 122;
inline constexpr uint16_t kContestStarterId = 0xD02D;
inline constexpr int32_t kContestStarterTool = 44;
inline constexpr int16_t kContestSignalWait = 115;

struct contest_starter;
using ContestStarterProc = void (*)(contest_starter* s, PlayState* play);

struct contest_starter {
    npc_actor npc;
    ContestStarterProc think_step;
    ContestStarterProc talk_proc;
    int32_t base_message;
    int16_t countdown;
    int16_t think_state; // 0-7
    int16_t next_state;
    int16_t talk_index;
    uint8_t skip;
};

inline contest_starter* contest_starter_of(Actor* actor) { return reinterpret_cast<contest_starter*>(actor); }

extern const ActorProfile contest_starter_profile;

// Sets think state n (outside 0-7 ignored) and runs its start.
void contest_starter_set_row(contest_starter* s, PlayState* play, int32_t n);
// One think step as the framework runs it (phase 1 of the own think).
void contest_starter_think(Actor* actor, PlayState* play);
void contest_starter_greeting_start(Actor* actor, PlayState* play);
int32_t contest_starter_talk_end(Actor* actor);

void install_contest_starter(void);
