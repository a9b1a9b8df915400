// The event placement primitives: the placement record kept in the calendar's third set of event
// slots for every event character and structure, the searches that choose a block and a unit,
// the makers of a record, the place procedures that make a character when the player comes near,
// the relocation after a withdrawal, the removal of a structure and the return spot of an event
// scene change. Nothing is placed in houses and rooms.
#pragma once

#include <cstdint>

#include "game/common_block.h"
#include "game/m_actor.h"
#include "game/m_event_links.h"
#include "game/service_tables.h"

// What the manager and its placement share: the event type rows, the manager's instance and
// statics, the flags of an active event and the in-field test.
inline constexpr int32_t kEventTypeRows = 70;
inline constexpr int32_t kEventActiveMax = 32;

// Event flags kept by the calendar for an active event.
inline constexpr uint32_t kEvRunning = 1, kEvWithdraw = 2, kEvPlaced = 4, kEvStarted = 16, kEvCancelled = 32,
                          kEvRelocate = 64;

struct EventManagerActor;
struct event_type_record;
// start: 0 failed, 1 started, 2 resumed; finish: 0 failed, else done; place: 0 failed, 1 placed,
// 2 not now, 3 done without marking; withdraw: 0 not yet, else withdrawn.
using EventTypeProc = int32_t (*)(EventManagerActor* manager, event_type_record* record);

struct event_type_record {
    uint64_t type;
    EventTypeProc start;
    EventTypeProc finish;
    EventTypeProc place;
    EventTypeProc withdraw;
    EventTypeProc after_withdraw;
    int32_t last_row, last_column;
};
static_assert(sizeof(event_type_record) == 56);

// The five landmark kinds the manager looks up, in this order.
inline constexpr uint32_t kEventLandmarkKinds[5] = {0x8000, 32, 4, 1, 0x40000000};
struct EventLandmark {
    int32_t row, column, exists;
};

struct EventManagerActor {
    Actor actor;
    int32_t column, row;
    int32_t previous_column, previous_row;
    uint32_t house_rows, house_columns; // rows minus 2, columns
    EventHouseUnit* houses;
    uint32_t house_count;
    int32_t date_key, hour_key, generation;
    int32_t walk_row, walk_column;
    EventLandmark landmarks[5];
    int32_t busy;
    event_manager_service_table service;
    // The player's unit inside his block and whether block and unit are known this frame.
    int32_t unit_x, unit_z, known;
};

// The manager's static data.
struct EventManagerStatics {
    int32_t wide_row, wide_column, wide_quarter;
    int32_t table_size;
    int32_t active_count;
    event_type_record* active[kEventActiveMax];
    uint32_t seed;
    const void* debug[4];
};
extern EventManagerStatics event_manager_statics;

// The event type of a record as the calendar numbers it.
inline int32_t event_record_type(const event_type_record* r) { return static_cast<int32_t>(r->type); }
// The in-field test shared by the placement primitives: false in houses and rooms.
bool event_in_town_field(void);
// The player's quarter inside his block: (unit z > 7) x 2 + (unit x > 7).
inline int32_t event_quarter(int32_t unit_x, int32_t unit_z) { return (unit_z > 7 ? 2 : 0) + (unit_x > 7 ? 1 : 0); }

// Placement kinds (the record's kind byte).
inline constexpr uint8_t kPlaceFromTable = 0, kPlaceSearched = 1, kPlaceAtSpot = 2;
// Slot kinds.
inline constexpr int32_t kSlotMain = 81, kSlotBackup = 119;

// The offset tables.
struct EventOffset {
    int8_t a, b;
};
extern const EventOffset event_quarter_neighbours[4][3]; // (dz, dx)
extern const EventOffset event_spot_table_a[28];         // (dx, dz)
extern const EventOffset event_spot_table_b[28];         // (dx, dz)
extern const EventOffset event_spot_table_c[12];         // (dx, dz)
extern const EventOffset event_neighbour_table_d[16];    // (dz, dx)

struct EventSpot {
    int32_t column, row, unit_x, unit_z;
};

// Searches (salt s); true with the spot filled.
// The random and wander searches skip blocks holding another type's record.
bool event_search_random(const EventManagerActor* m, int32_t type, int32_t salt, int32_t margin, EventSpot* out);
bool event_search_wander(const EventManagerActor* m, int32_t type, int32_t salt, EventSpot* out);
bool event_search_column(const EventManagerActor* m, int32_t salt, EventSpot* out);
// The index of the picked house of the manager's list, or -1.
int32_t event_search_house(const EventManagerActor* m, int32_t salt);
// A free unit of a block (nearest the centre, margin 1).
bool event_free_spot_center(int32_t column, int32_t row, int32_t* unit_x, int32_t* unit_z);

// Record makers: the existing record of (type, slot kind) first; on failure flag 32 and null.
EventPlace* event_place_from_table(EventManagerActor* m, event_type_record* r, int32_t index, uint32_t landmark,
                                   int32_t slot);
EventPlace* event_place_npc_from_table(EventManagerActor* m, event_type_record* r, int32_t index, uint32_t landmark,
                                       int32_t slot);
EventPlace* event_place_random(EventManagerActor* m, event_type_record* r, uint16_t id, int32_t slot, int32_t margin);
EventPlace* event_place_wander(EventManagerActor* m, event_type_record* r, uint16_t id, int32_t slot);
EventPlace* event_place_column(EventManagerActor* m, event_type_record* r, uint16_t id, int32_t slot);
EventPlace* event_place_in_block(EventManagerActor* m, event_type_record* r, uint16_t id, int32_t slot, int32_t column,
                                 int32_t row, int32_t margin);
EventPlace* event_place_at_house(EventManagerActor* m, event_type_record* r, uint16_t item, int32_t slot);
// In the base record's block at the given unit; when tested and no character may stand there,
// the neighbour spot of that unit.
EventPlace* event_place_beside(EventManagerActor* m, event_type_record* r, const EventPlace* base, int32_t unit_x,
                               int32_t unit_z, bool tested, uint16_t id, int32_t slot);
EventPlace* event_place_fixed(EventManagerActor* m, event_type_record* r, int32_t column, int32_t row, int32_t unit_x,
                              int32_t unit_z, uint16_t id, int32_t slot);
EventPlace* event_place_item(EventManagerActor* m, event_type_record* r, uint16_t item, int32_t slot);

// Place procedures: -1 not applicable now, 0 failure, 1 the character was made.
int32_t event_place_npc_search(EventManagerActor* m, event_type_record* r, int32_t slot);
int32_t event_place_npc_near(EventManagerActor* m, event_type_record* r, int32_t slot);
int32_t event_place_npc_exact(EventManagerActor* m, event_type_record* r, int32_t slot);
// The record's block is the player's, or in wide view one of the player's quarter neighbours.
bool event_block_matches(const EventManagerActor* m, int32_t column, int32_t row);

// Relocation after a withdrawal (flag 64); 1 done, 0 failed (flag 32).
int32_t event_relocate_random(EventManagerActor* m, event_type_record* r, int32_t slot);
int32_t event_relocate_wander(EventManagerActor* m, event_type_record* r, int32_t slot);
int32_t event_relocate_house(EventManagerActor* m, event_type_record* r, int32_t slot);

// Neighbour spot of a base unit: true with the unit.
bool event_spot_beside(int32_t column, int32_t row, int32_t* unit_x, int32_t* unit_z);

int32_t event_remove_structure(event_type_record* r, int32_t slot);
// The same for a structure whose place record is gone (the records live for the run, while a town
// saved during its event keeps the structure in its layout): the first unit holding the item in
// the given block (column or row -1: any) is cleared.
int32_t event_remove_structure_item(event_type_record* r, int32_t slot, uint16_t item, int32_t column, int32_t row);
void event_remove_structure_of(int32_t type, int32_t slot);
void event_clear_landmark(const EventManagerActor* m, uint32_t landmark);
void event_clear_unit(const EventPlace* p);
Actor* event_spawn_actor(int16_t profile);
void make_effect(int32_t effect_type);
void event_kill_effect(int32_t effect_type);

// The block of a landmark kind: the manager's for its five kinds, else the town layout's.
bool event_landmark_block(const EventManagerActor* m, uint32_t kind, int32_t* column, int32_t* row);

// The return spot of an event scene change: 1 a free unit found, 0 the player's position kept,
// -1 none found. The position is written in whole units of the world.
int32_t event_return_spot(EventManagerActor* m, int32_t type, uint32_t landmark, int16_t position[3]);

// The debug display's markers over the last records of four families (house-plot stalls, the
// landmark and random visitors, the hunt and the guest, the wander visitor): one shape above
// each record's unit, brighter while the player stands in its block.
enum EventDebugMarker { kDebugStall, kDebugVisitor, kDebugHuntGuest, kDebugWander };
void event_debug_note(EventDebugMarker which, const EventPlace* record);
void event_debug_markers(const EventManagerActor* m, PlayState* play);

// Grouped placements of the landmark group events (types 12-15).
void event_place_group(EventManagerActor* m, event_type_record* r);
void event_remove_group(void);
