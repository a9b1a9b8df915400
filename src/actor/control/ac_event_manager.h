// The event manager (profile 52): follows the event calendar each frame, runs the start and
// finish procedures of every active event type from event_type_table, places the events'
// characters and structures when the player enters their blocks and withdraws them again, runs
// the date-bound checks, and offers the scene rebuild around the player through
// event_manager_service_table.
#pragma once

#include <cstdint>

#include "game/m_actor.h"
#include "game/m_event_links.h"
#include "game/service_tables.h"

inline constexpr int16_t kEventManagerProfile = 52;
inline constexpr uint32_t kEventManagerBytes = 688;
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
extern event_type_record event_type_table[kEventTypeRows];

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

extern const ActorProfile event_manager_profile;

void event_manager_ct(Actor* actor, PlayState* play);
void event_manager_dt(Actor* actor, PlayState* play);
void event_manager_move(Actor* actor, PlayState* play);
void event_manager_save(Actor* actor, PlayState* play);
void event_manager_init_state(EventManagerActor* m);
// In the town: decides whether to walk and runs the place/withdraw step over the active list.
void event_manager_walk(EventManagerActor* m, PlayState* play);
int32_t event_manager_goto_event_scene(Actor* manager, int32_t event_type, int32_t code, int32_t landmark_kind);

// The running manager (null when none) and its landmark of a kind (null for other kinds or
// when the town has none).
EventManagerActor* event_manager_current(void);
const EventLandmark* event_manager_landmark(const EventManagerActor* m, uint32_t kind);
// The event type of a record as the calendar numbers it.
inline int32_t event_record_type(const event_type_record* r) { return static_cast<int32_t>(r->type); }
// The seed's step after a walk: 9 x ((second | 1) + (seed & 0xD5FE46CF)) + 2 x seed.
uint32_t event_seed_step(uint32_t seed, int32_t second);
// The seed at construction: minute x 16 + second x K[second & 7].
uint32_t event_seed_initial(int32_t minute, int32_t second);
// The in-field test shared by the placement primitives: false in houses and rooms.
bool event_in_town_field(void);
// The player's quarter inside his block: (unit z > 7) x 2 + (unit x > 7).
inline int32_t event_quarter(int32_t unit_x, int32_t unit_z) { return (unit_z > 7 ? 2 : 0) + (unit_x > 7 ? 1 : 0); }
