// The special-day announcer (profile 204): made at the landmark on the days of the town's
// special events. He names the day's event and its prize, hands each town player the prize once
// per event kind, marks the day in the player's calendar and, on the two sign-up days, signs the
// player up for the event a week later. On the landmark group days he walks a circuit before the
// landmark, turns towards the point the contest gives, or plays a looping pose.
#pragma once

#include <cstdint>

#include "actor/npc/npc_actor.h"

struct PlayState;

inline constexpr int16_t kAnnouncerProfile = 204;
inline constexpr uint16_t kAnnouncerId = 0xD074;
inline constexpr int16_t kAnnouncerCountdown = 300;

// The event kinds of the announcer beside the 28 of his list.
enum : uint8_t {
    kAnnounceSignupA = 101,
    kAnnounceSignupB = 102,
    kAnnounceKind103 = 103,
    kAnnounceNone = 255,
};

struct EventCharacter;
using AnnouncerProc = void (*)(EventCharacter* e, PlayState* play);

// The announcer's instance: the villager actor and his own fields.
struct EventCharacter {
    npc_actor npc;
    AnnouncerProc main_step;
    int16_t year;
    uint8_t month;
    uint8_t day;
    uint16_t prize;
    int16_t countdown;
    float countdown_steps;
    int16_t front_x, front_z;
    int16_t target_x, target_z;
    uint8_t row;
    uint8_t after_row;
    uint8_t talk_process; // 0-5
    uint8_t skip_offer;
    uint8_t kind;
};

inline EventCharacter* event_character_of(Actor* actor) { return reinterpret_cast<EventCharacter*>(actor); }

extern const ActorProfile event_announcer_profile;

// The message of an event kind with an offset: 13201 + n for kind 27, else 12928 + 10 kind + n.
int32_t announcer_message(int32_t kind, int32_t offset);
// Sets row n (0-14; others ignored): its step, talk offer and after-talk row; runs its start and
// skips the next talk offer.
void announcer_set_row(EventCharacter* e, PlayState* play, int32_t n);
// The point a turning row (6, 8, 10, 12) faces, from the landmark front.
void announcer_turn_target(const EventCharacter* e, int32_t row, int16_t* x, int16_t* z);
// The talk's start: the first message and talk process by the event kind and the player.
void announcer_talk_start(Actor* actor, PlayState* play);
int32_t announcer_talk_ready(Actor* actor, PlayState* play);
int32_t announcer_talk_step(Actor* actor);

void install_event_announcer(void);
