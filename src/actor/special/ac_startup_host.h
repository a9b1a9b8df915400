// The start-up hosts: the character who receives the player when play begins (profile 102: the
// sound, voice and rumble options, who is playing, deleting a player, the clock, a travel town,
// the save and the way into the town) and the first-start host of a new town (profile 101: the
// options, the first save and the new-player scene).
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kFirstStartHostProfile = 101;
inline constexpr int16_t kStartupHostProfile = 102;
inline constexpr uint16_t kFirstStartHostId = 0xD018;
inline constexpr uint16_t kStartupHostId = 0xD01F;
extern const ActorProfile first_start_host_profile;
extern const ActorProfile startup_host_profile;

// Player record members the hosts read and write: the in-town byte (1 while the player is in the
// home town), the last birthday year (u16) and the flags word's birthday-visit bit.
inline constexpr uint32_t kPrInTown = 0x1086;
inline constexpr uint32_t kPrLastBirthdayYear = 0x10A4;
inline constexpr uint32_t kPrFlagsWord = 0x2348;
inline constexpr uint32_t kPrBirthdayDue = 0x400;

// The common block's option bytes: sound, second (voice), rumble.
enum : int32_t { kOptionSound = 0, kOptionVoice = 1, kOptionRumble = 2 };

// The card and travel calls of the conversation. The program's are the save layer's; a test
// may replace one to reach the card's error answers.
struct StartupCardCalls {
    int32_t (*check)(int32_t* out);
    int32_t (*delete_step)(int32_t* out);
    int32_t (*save_step)(int32_t player, int32_t travel_player, int32_t kind, int32_t* out);
    int32_t (*travel_town_index)();
    int32_t (*travel_check_pending)();
    int32_t (*travel_player_count)();
    int32_t (*travel_player_name)(uint8_t* name, int32_t n);
    int32_t (*travel_player_slot)(int32_t n);
    int32_t (*travel_clear)();
};
extern StartupCardCalls startup_card_calls;
StartupCardCalls startup_card_program_calls(void);

struct startup_host;
using StartupStateProc = void (*)(startup_host* host, PlayState* play);

struct startup_host {
    npc_actor npc;
    int32_t state;
    StartupStateProc state_main;
    uint8_t talk_over;
    int32_t player_count;
    int32_t chosen_player;
    int32_t travel_player;
    int32_t message_base;
    int32_t negative_base;
    int32_t travel_count;
    int32_t list_start;
    int32_t more_answer;
    int32_t travel_town;
    uint8_t leave;
};

struct first_start_host {
    npc_actor npc;
    int32_t talk_step;
    uint8_t talk_over;
    float start_countdown;
    float music_countdown;
    float idle_timer;
    // 1 once the save layer refused the first save: the host tells the player and play starts
    // over instead of going on to the new-player scene.
    uint8_t save_refused;
};

inline startup_host* startup_host_of(Actor* actor) { return reinterpret_cast<startup_host*>(actor); }
inline first_start_host* first_start_host_of(Actor* actor) { return reinterpret_cast<first_start_host*>(actor); }

// The archive number of file message n (negative numbers count from the negative base), of the
// host or of villager kind `kind` (0-5, others as 0).
int32_t startup_message_no(const startup_host* host, int32_t n);
int32_t startup_kind_message_no(int32_t kind, int32_t n);
// File message -7: the save was refused.
inline constexpr int32_t kStartupSaveRefusedMessage = -7;
// Sets conversation state n (0-28): stores it and its main, runs its init.
void startup_set_state(startup_host* host, PlayState* play, int32_t n);
// Play starts over after a talk that could not save: the play state closes with the host's wipe
// and goes to the title, the player stopped and every actor saved.
void startup_play_over(PlayState* play);
// The talk-end procedure: the current state's main; 1 once the conversation has ended.
int32_t startup_host_talk_end(Actor* actor);
// The move procedure's leave step: the exit of the current state (23-26); true when accepted.
bool startup_host_leave(startup_host* host, PlayState* play);

// The option answers: the sound option (byte, output mode, OS sound mode), the second option
// (byte, environment level, voice refresh) and the rumble option (a test rumble for answer 0).
void startup_apply_sound_option(int32_t answer);
void startup_apply_voice_option(int32_t answer);
void startup_apply_rumble_option(int32_t answer);

// The villager whose memory of player p has the highest friendship (-1: none remembers it).
int32_t startup_best_friend_villager(int32_t player);
// The birthday rule of a save in state 23 for player p.
bool startup_birthday_due(int32_t player);
// Deletes town player p: letters to its house, its record, house, museum marks, the villagers'
// memories of it and its designs.
void startup_delete_player(int32_t player);

// Exit 0's after-start flag: false for a player with the group-0 event flag whose active errand
// is a delivery of kind 3, 4, 5, 12 or 14. Exit 0's visit gift rule (start event 198).
bool startup_after_start_allowed(void);
bool startup_visit_gift_due(int32_t player);
// What both hosts do at construction: the player held in action 74 (flags 0x80), the fixed
// camera, the sound output mode and environment level from the saved options.
void startup_hold_player(PlayState* play);
void startup_fixed_camera(PlayState* play);
void startup_restore_sound_options(void);

// The first-start host's per-frame think step (frame factor f) and its leave step (true once the
// save request has ended: saved, the player goes to the new-player scene; refused, the host tells
// the player with the start-up host's line and play starts over after that talk).
void first_start_think(first_start_host* host, PlayState* play, float f);
bool first_start_leave(first_start_host* host, PlayState* play);
int32_t first_start_talk_end(Actor* actor);

void install_startup_hosts(void);
