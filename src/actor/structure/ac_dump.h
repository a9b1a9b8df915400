// The dump (profile 166, item 0x583B): a fenced yard of 6 x 6 units that starts a one-message talk
// when the player comes up to it from the front; its model changes in winter.
#pragma once

#include <cstdint>

#include "game/m_actor.h"

struct PlayState;
struct DumpActor;

inline constexpr int16_t kDumpProfile = 166;
inline constexpr uint16_t kDumpItem = 0x583B;
inline constexpr uint16_t kDumpMarker = 0xF115;
inline constexpr int16_t kDumpPalette = 81;
inline constexpr int32_t kDumpMessage = 4970;
inline constexpr int32_t kDumpYardUnits = 6;

using DumpActionProc = void (*)(DumpActor* dump, PlayState* play);

struct DumpActor {
    Actor actor;
    DumpActionProc action_proc;
    int32_t action;
    // The season at construction: 3 keeps the winter model for this life.
    int32_t season;
};
static_assert(sizeof(DumpActor) <= 800, "the dump must fit its profile's instance");

// Row b lies at home z - 40 b, column a at home x - 40 a; 1 marks a fence unit.
extern const int32_t dump_yard[kDumpYardUnits][kDumpYardUnits];

extern const ActorProfile dump_profile;

// The talk check: a talk is queued when no talk runs, the player is not behind the dump and the
// angle to the player lies within an eighth of a turn of +z.
bool dump_may_talk(const DumpActor* dump, PlayState* play);
// The talk's start procedure (the demo manager runs it).
void dump_talk_start(Actor* actor, PlayState* play);

void dump_ct(Actor* actor, PlayState* play);
void dump_dt(Actor* actor, PlayState* play);
void dump_first_move(Actor* actor, PlayState* play);
void dump_move(Actor* actor, PlayState* play);
void dump_draw(Actor* actor, PlayState* play);
