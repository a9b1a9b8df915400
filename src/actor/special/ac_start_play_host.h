// The start-of-play host (profile 174, name id 0xD066): dances to the music, greets by how play
// began and through its questions lets the player set the clock, save, stop, go on into the game
// or restart; when the talk ends the screen fades and the chosen action runs once the music has
// gone quiet.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kStartPlayHostProfile = 174;
inline constexpr uint16_t kStartPlayHostId = 0xD066;
extern const ActorProfile start_play_host_profile;

enum : int32_t {
    kStartGreet = 0,
    kStartStop = 1,
    kStartOutside = 2,
    kStartGoOn = 3,
    kStartRestart = 4,
    kStartDone = 5,
};
inline constexpr int32_t kStartNoProcess = 10;
inline constexpr int32_t kStartDanceAnimation = 118;

struct start_play_host;
using StartPlayProc = void (*)(start_play_host* host, PlayState* play);

struct start_play_host {
    npc_actor npc;
    int32_t talk_process;
    StartPlayProc talk_proc;
    uint32_t busy;
    int32_t think_index;
    float waiting;
    float fade_countdown;
    float music_countdown;
    float greeting_delay;
};
static_assert(sizeof(start_play_host) <= kNpcSlotSize, "the host must fit a villager instance slot");

inline start_play_host* start_play_host_of(Actor* actor) { return reinterpret_cast<start_play_host*>(actor); }

// The card state query of the save step after the travel question: 1 success, -1 failure. On the
// PC the save folder stands for the card, so the program's answers 1; a test may answer -1.
extern int32_t (*start_play_card_query)(void);
int32_t start_play_card_ok(void);

// The greeting and the first talk process of start condition c.
int32_t start_play_greeting(int32_t c);
int32_t start_play_first_process(int32_t c);
// Sets talk process n (0-9; 10 none).
void start_play_set_process(start_play_host* host, int32_t n);
// The own think step at frame factor f: the fade, the think index's step and the music.
void start_play_think(start_play_host* host, PlayState* play, float f);
// The conversation's step at frame factor f; 1 once the text has reached its end.
int32_t start_play_talk_step(start_play_host* host, float f);
// The dance: the talk animation follows the song's beat.
void start_play_dance(start_play_host* host);

void install_start_play_host(void);
