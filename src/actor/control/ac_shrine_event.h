// The shrine event control (profile 155): stands at the event's landmark, talks the player
// through an offering of 50 and walks the player to the offering spot, and publishes
// shrine_event_service_table, the routine of walks, poses and talks of the event's two villagers.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/service_tables.h"

struct NpcEventActor;

inline constexpr int16_t kShrineEventProfile = 155;
inline constexpr int32_t kShrineEventOffering = 50;
inline constexpr int32_t kShrineThinkRecords = 46;

// The event's save slot (type 1, kind 7), filled by the villagers: the set-up word (1 once
// prepared, 2 once the show is over), state bits A and B, the spot and the facing index 0-3.
struct ShrineEventSlot {
    uint16_t setup;
    uint16_t bits_a;
    uint16_t bits_b;
    int16_t x, z, y;
    uint8_t facing;
};
static_assert(sizeof(ShrineEventSlot) <= 44, "the slot must fit an event slot's data area");
inline constexpr uint16_t kShrineServeBit = 0x8000;
ShrineEventSlot* shrine_event_slot(void);

struct ShrineEventControl;
using ShrineEventStep = void (*)(ShrineEventControl* control, PlayState* play);

struct ShrineEventControl {
    Actor actor;
    shrine_event_service_table table;
    ShrineEventStep step_proc;
    int32_t step;
};

// One record of the villagers' routine: wait value, villager procedure 0-12, end value, talk
// kind 0-3 and next value.
struct ShrineThinkRecord {
    uint8_t wait, proc, end, talk_kind, next;
};
extern const ShrineThinkRecord shrine_think_table[kShrineThinkRecords];

extern const ActorProfile shrine_event_profile;

void shrine_event_ct(Actor* actor, PlayState* play);
void shrine_event_dt(Actor* actor, PlayState* play);
void shrine_event_move(Actor* actor, PlayState* play);
// The offering talk's start procedure.
void shrine_event_talk_start(Actor* actor, PlayState* play);

// The table's procedures.
void shrine_event_talk_start_villager(Actor* villager, int32_t flag);
int32_t shrine_event_think_select(Actor* villager);
int32_t shrine_event_place_villager(Actor* villager);
int32_t shrine_event_walk_player(PlayState* play, int32_t index);
int32_t shrine_event_face_player(Actor* villager);

// The message of a talk: mode 0 the base, 1 base + 15 + r, 2 base + 3, 6, 9 or 12 + r by
// (name id - facing index) mod 4 = 1, 2, 3 or 0 (r 0-2).
int32_t shrine_event_talk_message(int32_t mode, int32_t base, uint16_t name_id, int32_t facing, int32_t r);
// The spot index after t (5 after 9, 0 after 4, else t + 1) and its offset from the slot's spot.
int32_t shrine_event_next_spot(int32_t t);
void shrine_event_spot_offset(int32_t index, int16_t* dx, int16_t* dz);
// The villager's talk procedure for this frame (the event villager calls it while it talks).
void shrine_event_villager_talk(NpcEventActor* e);
