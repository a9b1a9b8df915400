// The villagers' runtime state beside their saved records: home positions in world space, the
// schedule state of the time of day, the day's walkers, the request counters, the event-villager
// and guest slots, and the start-of-day sequence.
#pragma once

#include "game/m_npc_record.h"

#include <cstdint>

#include "game/common_block.h"

struct MessageServices;
struct Actor;
struct gfxprint;
struct Vec3f;

inline constexpr int32_t kNpcHomePositions = 17;
inline constexpr int32_t kNpcIslandPosition = 16;
inline constexpr int32_t kNpcScheduleSlots = 16;
inline constexpr int32_t kNpcExtraScheduleSlot = 15;
inline constexpr int32_t kNpcWalkers = 5;
inline constexpr int32_t kNpcRequestCounters = 16;
inline constexpr int32_t kNpcEventSlots = 5;
inline constexpr int32_t kNpcGuestSlots = 3;

struct NpcHomePosition {
    uint16_t villager_id;
    uint16_t second;
    float home[3];
    float current[3];
    uint8_t present;
    uint8_t talk_flags;
    uint8_t errand_header[12];
    uint8_t house[4]; // two bytes, the interior's wall and floor numbers
    uint16_t item_grid;
    uint16_t second_grid;
    uint16_t display_item;
};

// One period of a daily schedule: the state until the end second.
struct NpcScheduleEntry {
    uint8_t state;
    int32_t end;
};
// One period of a walking schedule: its destination choices (none: no walk) until the end second.
struct NpcWalkEntry {
    const uint8_t* choices;
    uint8_t count;
    int32_t end;
};

struct NpcScheduleSlot {
    uint8_t* record;
    const NpcScheduleEntry* table;
    uint8_t state;
    uint8_t override_state;
    uint8_t table_state;
    int32_t countdown;
};

struct NpcWalker {
    uint8_t villager_id[14];
    int32_t slot;
    uint8_t active;
    uint8_t choice;
    uint8_t column;
    uint8_t row;
    uint8_t status[2];
};

struct NpcRequestCounter {
    uint16_t countdown;
    uint8_t count;
    uint8_t ready;
    uint16_t timer_a;
    uint16_t timer_b;
};

struct NpcEventSlot {
    uint16_t name_id;
    uint16_t value;
    uint16_t villager_id;
    uint16_t clothing;
    uint16_t use;
};

struct NpcGuestSlot {
    uint16_t name_id;
    uint16_t villager_id;
    uint16_t clothing;
    uint16_t use;
    uint8_t record[kVillagerRecordBytes];
};

// The villager part of the common runtime data.
struct NpcRuntime {
    NpcHomePosition homes[kNpcHomePositions];
    NpcScheduleSlot schedule[kNpcScheduleSlots];
    NpcWalker walkers[kNpcWalkers];
    uint16_t walker_used;
    int32_t walker_values[20]; // 15 per villager, the landmark block, a chosen home block
    NpcRequestCounter counters[kNpcRequestCounters];
    NpcEventSlot event_slots[kNpcEventSlots];
    NpcGuestSlot guests[kNpcGuestSlots];
    uint8_t leave_excluded_slot; // the slot that may not leave in scene 27
    uint8_t guest_memory_flag;
    uint16_t visited_house_id;
    float frame_accumulator;
    float talk_accumulator;
};
NpcRuntime& npc_runtime(void);
void npc_runtime_clear(void);
// The town's villager records of the common runtime: the home positions, the schedule slots (they
// point at the town's villager records), the event villagers and the guests. Cleared with the rest
// of the runtime of a town the player leaves.
void npc_town_runtime_clear(void);

// Schedule tables by kind 0-5.
const NpcScheduleEntry* npc_daily_schedule(int32_t kind);
const NpcWalkEntry* npc_walk_schedule(int32_t kind);
const NpcScheduleEntry* npc_schedule_entry_at(const NpcScheduleEntry* table, int32_t second);
const NpcWalkEntry* npc_walk_entry_at(const NpcWalkEntry* table, int32_t second);

// A villager's house table row: two bytes, the interior's wall and floor numbers, two item grid
// numbers. The rows come with the game's data (null: the cleared values stay).
// The house rows the homes and the island read: the record module's house table unless a caller
// sets others.
using NpcHouseRowData = NpcHouseRow;
extern const NpcHouseRowData* npc_house_rows;

void npc_clear_home_slots(NpcHomePosition* slots, int32_t n);
void npc_fill_home_positions(void);
// One record's home position (its id, and the centre of its home unit; none without a home).
void npc_home_position_of(NpcHomePosition* home, const uint8_t* record);
void npc_home_heights(void);
void npc_mark_present(void);
void npc_actor_store_position(Actor* actor, NpcHomePosition* home);

NpcScheduleSlot* npc_schedule_slot_of(const uint8_t* record);
void npc_schedule_slot_release(const uint8_t* record);
void npc_schedule_attach_all(void);
NpcScheduleSlot* npc_schedule_guest_claim(uint8_t* record);
// The extra villager's per-kind talk slot: the extra schedule slot with its kind's table.
inline NpcScheduleSlot* npc_set_kind_talker(uint8_t* record) { return npc_schedule_guest_claim(record); }
void npc_schedule_step_slot(NpcScheduleSlot* slot, int32_t second, int32_t frames);
void npc_schedule_update(int32_t frames);
// The environment's per-frame step: the schedule slots by the frame's steps.
void npc_frame_step(void);
// The idle request control's per-frame step: the request counters by the frame's steps.
void npc_talk_records_step(void);

void npc_walkers_start(void);
int32_t npc_walker_restart(NpcWalker* finished);
const NpcWalker* npc_walker_of(const uint8_t* villager_id);
void npc_walker_status(const uint8_t* villager_id, uint8_t* status, uint8_t* state);
int32_t* npc_walker_value_ptr(void);
bool npc_random_free_block(int32_t* column, int32_t* row);

struct NpcCounterLimits {
    uint16_t timer;
    uint8_t lower, upper;
};
extern const NpcCounterLimits npc_counter_limits[6];
void npc_request_counter_start(int32_t index, int32_t kind);
void npc_request_counter_tick(int32_t frames);
void npc_request_counter_reset(int32_t index, int32_t kind);
void npc_request_counter_clear_all(void);
int32_t npc_request_counter_ready(int32_t index);
int32_t npc_request_counter_level(int32_t index, int32_t kind);
int32_t npc_request_counter_has_room(int32_t index, int32_t kind);

int32_t npc_event_slot_set(uint16_t name_id, uint16_t value, uint16_t villager_id, uint16_t clothing);
int32_t npc_event_slot_by_id(uint16_t name_id);
int32_t npc_event_slot_first_free(void);
void npc_event_slot_clear(int32_t index);
void npc_event_slots_clear_all(void);
int32_t npc_guest_slot_by_id(uint16_t name_id);
int32_t npc_guest_slot_first_free(void);
void npc_guest_slot_clear(int32_t index);
void npc_guest_slots_clear(void);
int32_t npc_guest_register_in(uint16_t name_id, uint16_t villager_id, uint16_t clothing);
int32_t npc_guest_register_fresh(uint16_t name_id, uint16_t villager_id, uint16_t clothing);

uint16_t npc_display_item_of(const uint8_t* villager_id);
// In house scenes 6, 31 and 48: the house owner in the first free spawn entry of the scene's block.
void npc_house_owner_setup(int32_t scene);
// The name of the villager whose mailbox unit (left of its door) holds the position.
bool npc_name_at_position(uint8_t* name, const Vec3f* position);
// The first (n 0) or second room layout number of a town villager's house, from its home-position
// record; -1 when the villager has none.
int32_t npc_home_room_layout(uint16_t villager_id, int32_t n);
void npc_pick_display_items(const uint16_t* grids, int32_t base, int32_t count);
// A villager room's set-up from the item layout index of a field make (records numbered from
// the index's first number): each present villager's display item from its home's item grid.
void npc_room_setup_real(const void* layout_index, uint16_t first);

// The ten steps of the start of a day, each its own entry point, and all of them in order.
void npc_day_home_positions(void);
void npc_day_schedules(void);
void npc_day_start(void);
// The villagers' set-up when a field is built: in the town every home takes the ground height under
// it; in the house scenes the owner takes a spawn entry.
void npc_day_setup(int32_t scene);

void npc_schedule_services(MessageServices& s);
// Every villager-life entry point of the game core's table.
void npc_life_services(MessageServices& s);
