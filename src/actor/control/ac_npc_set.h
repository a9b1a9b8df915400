// The villager set manager (profile 115): sets the resident villagers whose town positions lie
// in the window round the player's block into the field as villager actors, lets those out of
// sight walk on one unit every 420 frames toward their walk targets, places the participants of
// a villager-placement event and clears the event's landmark block when its scene is entered.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_npc_schedule.h"

inline constexpr int16_t kNpcSetProfile = 115;
inline constexpr uint32_t kNpcSetBytes = 1392;
inline constexpr int32_t kNpcSetVillagers = 15;
inline constexpr float kNpcSetStepFrames = 420.0f;
inline constexpr uint32_t kNpcSetArrivalDelay = 10800;
inline constexpr uint32_t kNpcSetHomeWait = 108000;
inline constexpr int32_t kNpcSetNoEvent = 119;
// The placement event whose participant keeps its own place and outside byte.
inline constexpr int32_t kNpcSetKeepsPlaceEvent = 3;
// Arrival sides recorded in a walk entry: from the block above or below (same column), from the
// left or the right (same row).
inline constexpr uint16_t kArriveFromAbove = 257, kArriveFromBelow = 1, kArriveFromLeft = 769, kArriveFromRight = 513;

struct NpcSetRequest {
    uint16_t id;
    uint16_t name_id;
    int32_t column, row, unit_x, unit_z;
    int32_t index; // -1 free
};

struct NpcSetActor {
    Actor actor;
    int32_t state;
    Vec3f player;
    int32_t field_column, field_row; // the block under the player by the field
    int32_t pos_column, pos_row;     // and by his position
    float inner[4];                  // x min, x max, z min, z max
    float outer[4];
    NpcWalker* walks[kNpcSetVillagers];
    // The villagers' presence records: their schedule slots, whose state word sends a villager
    // home (1 or 2) or lets it walk (0).
    NpcScheduleSlot* presence[kNpcSetVillagers];
    uint8_t block_counts[56];
    uint8_t steps[kNpcSetVillagers][2];
    uint16_t existing, set, held;
    NpcSetRequest requests[kNpcSetVillagers];
    uint8_t* participants;
    int32_t event_type, event_index, event_count;
    Vec3f event_positions[5];
    uint32_t delays[kNpcSetVillagers];
    float walk_timer;
    int32_t participant_count;
};

extern const ActorProfile npc_set_profile;
// The villagers' wait counters (frames at home). A villager's home flag is its record's at-home
// flag: a villager at home is left out of the off-screen walk, and one the set sends home is at
// home to its house.
extern uint32_t npc_walk_wait[kNpcSetVillagers];

void npc_set_ct(Actor* actor, PlayState* play);
void npc_set_dt(Actor* actor, PlayState* play);
void npc_set_move(Actor* actor, PlayState* play);

// The windows round the player's block (wide view: the neighbour blocks too).
void npc_set_windows(NpcSetActor* s);
bool npc_set_in_window(const float window[4], const Vec3f& p);
// Groups 0, 2 or 3 of the current player, group 1, a director or event 0x31 block the set.
bool npc_set_blocked(void);
// The unit a villager is set on in a block (by its walk entry's arrival side, else near its own
// unit); false without one.
bool npc_set_pick_unit(NpcSetActor* s, int32_t villager, int32_t column, int32_t row, int32_t* unit_x, int32_t* unit_z);
void npc_set_first_pass(NpcSetActor* s, PlayState* play);
void npc_set_edge_pass(NpcSetActor* s, PlayState* play);
void npc_set_walk(NpcSetActor* s, PlayState* play);
void npc_set_return_home(NpcSetActor* s);
void npc_set_event_place(NpcSetActor* s);
void npc_set_clear_event_block(NpcSetActor* s);
// A villager sent next to its home block, avoiding two blocks; false when no block takes it.
bool npc_set_send_near_home(NpcSetActor* s, int32_t villager, int32_t avoid_column_1, int32_t avoid_row_1,
                            int32_t avoid_column_2, int32_t avoid_row_2);
// The walk entry's new target: walking home (destination kind 3).
void npc_walk_retarget(NpcWalker* w, int32_t villager);
