// The guest director (profile 198, kind 3): chooses what a guest's visit to the player's house is
// about (six modes and the item or message it opens with), brings the guest with name id 0xD073,
// holds the restricted-action byte while the guest is there and, once the guest has gone, marks
// what the visit settled. It publishes its record through `director_35` while it lives.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

inline constexpr int16_t kGuestDirectorProfile = 198;
inline constexpr int32_t kGuestDirectorKind = 3;
inline constexpr uint16_t kHouseGuestId = 0xD073;
// The villager id a guest of modes 1-6 is registered as.
inline constexpr uint16_t kHouseGuestVillagerId = 0xD06E;

struct GuestDirector;
using GuestStepProc = void (*)(GuestDirector* director, PlayState* play);

struct GuestDirector {
    Actor actor;
    int32_t step;
    GuestStepProc step_proc;
    Actor* guest;       // cleared by the guest when it leaves
    int32_t guest_done; // set to 1 by the guest
    int32_t mode;       // 0-6
    int32_t message;    // the guest reads it as a 16-bit item
};

extern const ActorProfile guest_director_profile;

// The guest visit of a player (-1 the current one) is the lighthouse week's result for that
// player: 0 none, 1-4 by success and month; its item and the mark that it was given.
int32_t player_guest_state(int32_t player);
int32_t player_guest_message(void);
void player_guest_mark_done(int32_t player);

// The current player's birthday guest: the villager id kept beside the birthday (0 none), and
// whether today is that birthday with an id kept.
uint16_t guest_kept_villager(void);
bool guest_kept_date_today(void);

// Step 0's choice of mode and message (first match wins).
void guest_director_choose(int32_t* mode, int32_t* message);
void guest_director_set_step(GuestDirector* director, PlayState* play, int32_t n);
// The director of kind 3 while one runs, else null.
GuestDirector* guest_director_running(void);

void guest_director_ct(Actor* actor, PlayState* play);
void guest_director_dt(Actor* actor, PlayState* play);
void guest_director_move(Actor* actor, PlayState* play);
