// The villagers' daily schedules: the state tables by kind, the sixteen schedule slots and their
// per-frame step, and the request counters of the villager request controller.
#include "game/m_npc_schedule.h"

#include "game/game.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_field_near.h"
#include "game/m_npc_fields.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

// Each row is a state and the second of the day at which it ends, that second excluded. Here state
// 2 holds until 18000 (5:00), then state 1 until 21600 (6:00). Ends must rise and the last must be
// 86400, because the lookup stops only there.
constexpr NpcScheduleEntry kDaily0[] = {{2, 18000}, {1, 21600}, {0, 43200}, {1, 46800},
                                        {0, 66600}, {1, 75600}, {2, 86400}};
constexpr NpcScheduleEntry kDaily1[] = {{2, 25200}, {1, 28800}, {0, 46800}, {1, 50400},
                                        {0, 79200}, {1, 84600}, {2, 86400}};
constexpr NpcScheduleEntry kDaily2[] = {{2, 28800}, {1, 32400}, {0, 43200}, {1, 50400},
                                        {0, 70200}, {1, 79200}, {2, 86400}};
constexpr NpcScheduleEntry kDaily3[] = {{1, 3600},  {2, 19800}, {1, 23400}, {0, 43200},
                                        {1, 45000}, {0, 82800}, {1, 86400}};
// The day may start in any state: this one opens with state 0 until 14400 (4:00) and has state 2
// from 18000 to 36000, 5:00 to 10:00.
constexpr NpcScheduleEntry kDaily4[] = {{0, 14400}, {1, 18000}, {2, 36000}, {1, 39600}, {0, 54000},
                                        {1, 57600}, {0, 79200}, {1, 82800}, {0, 86400}};
constexpr NpcScheduleEntry kDaily5[] = {{0, 5400},  {1, 9000},  {2, 32400}, {1, 36000}, {0, 46800},
                                        {1, 50400}, {0, 75600}, {1, 79200}, {0, 86400}};
constexpr const NpcScheduleEntry* kDaily[kVillagerKinds] = {kDaily0, kDaily1, kDaily2, kDaily3, kDaily4, kDaily5};

constexpr uint8_t kLandmarkHomeFree[] = {0, 1, 2};
constexpr uint8_t kLandmarkHome[] = {0, 1};
constexpr uint8_t kFree[] = {2};
// Repeated values set the proportions within a list: kMix4 holds 0 three times and 2 seven times,
// and kMix5 the reverse.
constexpr uint8_t kMix3[] = {0, 1, 2, 2};
constexpr uint8_t kMix3b[] = {0, 0, 1, 1, 2};
constexpr uint8_t kMix4[] = {0, 0, 0, 2, 2, 2, 2, 2, 2, 2};
constexpr uint8_t kMix5[] = {0, 0, 0, 0, 0, 0, 0, 2, 2, 2};
constexpr uint8_t kHome[] = {1};

// Each row is a list, its length and the ending second; the length must match the array. For kinds
// 0, 2, 3 and 5 the spans that have a list are the state 0 spans of the daily table, such as 21600
// to 43200 here, so changed times belong in both. Kinds 1 and 4 use one list all day.
constexpr NpcWalkEntry kWalk0[] = {{nullptr, 0, 21600},
                                   {kLandmarkHomeFree, 3, 43200},
                                   {nullptr, 0, 46800},
                                   {kLandmarkHome, 2, 66600},
                                   {nullptr, 0, 86400}};
constexpr NpcWalkEntry kWalk1[] = {{kLandmarkHome, 2, 86400}};
constexpr NpcWalkEntry kWalk2[] = {
    {nullptr, 0, 32400}, {kFree, 1, 43200}, {nullptr, 0, 50400}, {kLandmarkHome, 2, 70200}, {nullptr, 0, 86400}};
constexpr NpcWalkEntry kWalk3[] = {
    {nullptr, 0, 23400}, {kMix3, 4, 43200}, {nullptr, 0, 45000}, {kMix3b, 5, 82800}, {nullptr, 0, 86400}};
constexpr NpcWalkEntry kWalk4[] = {{kMix4, 10, 86400}};
constexpr NpcWalkEntry kWalk5[] = {{kMix5, 10, 5400},  {nullptr, 0, 36000}, {kHome, 1, 46800}, {nullptr, 0, 50400},
                                   {kMix3b, 5, 75600}, {nullptr, 0, 79200}, {kMix5, 10, 86400}};
constexpr const NpcWalkEntry* kWalk[kVillagerKinds] = {kWalk0, kWalk1, kWalk2, kWalk3, kWalk4, kWalk5};

// Gives null for an index out of range, which the public counter functions turn into no action or
// a result of 0.
NpcRequestCounter* counter(int32_t index) {
    return index >= 0 && index < kNpcRequestCounters ? &npc_runtime().counters[index] : nullptr;
}
bool kind_ok(int32_t kind) { return kind >= 0 && kind < kVillagerKinds; }

} // namespace

const NpcCounterLimits npc_counter_limits[6] = {{4000, 12, 15}, {3000, 10, 13}, {4000, 12, 15},
                                                {4000, 10, 13}, {5000, 9, 12},  {5000, 9, 12}};

NpcRuntime& npc_runtime(void) {
    static NpcRuntime runtime{};
    return runtime;
}

// The zero fill has to come first, since the two clears after it write starting values that it
// would erase.
void npc_runtime_clear(void) {
    std::memset(&npc_runtime(), 0, sizeof(NpcRuntime));
    npc_clear_home_slots(npc_runtime().homes, kNpcHomePositions);
    npc_request_counter_clear_all();
}

// Resets what depends on the town but leaves the request counters and both frame accumulators
// running.
void npc_town_runtime_clear(void) {
    npc_clear_home_slots(npc_runtime().homes, kNpcHomePositions);
    for (NpcScheduleSlot& slot : npc_runtime().schedule) slot = NpcScheduleSlot{};
    npc_event_slots_clear_all();
    npc_guest_slots_clear();
}

const NpcScheduleEntry* npc_daily_schedule(int32_t kind) { return kind_ok(kind) ? kDaily[kind] : nullptr; }
const NpcWalkEntry* npc_walk_schedule(int32_t kind) { return kind_ok(kind) ? kWalk[kind] : nullptr; }

// Finds the row that covers a second. With kind 0 at 43200 the row ending at 43200 is already
// over, so the next one, state 1 until 46800, is returned. A second of 86400 or more gives the
// last row.
const NpcScheduleEntry* npc_schedule_entry_at(const NpcScheduleEntry* table, int32_t second) {
    if (table == nullptr) return nullptr;
    while (table->end <= second && table->end < 86400) table++;
    return table;
}

const NpcWalkEntry* npc_walk_entry_at(const NpcWalkEntry* table, int32_t second) {
    if (table == nullptr) return nullptr;
    while (table->end <= second && table->end < 86400) table++;
    return table;
}

// Compares addresses, not contents, so a slot belongs to a place in memory, whichever villager is
// stored there.
NpcScheduleSlot* npc_schedule_slot_of(const uint8_t* record) {
    if (record == nullptr) return nullptr;
    for (NpcScheduleSlot& s : npc_runtime().schedule)
        if (s.record == record) return &s;
    return nullptr;
}

// Only the record pointer is dropped. The old table and state stay in the slot, but the update
// does not step a slot without a record.
void npc_schedule_slot_release(const uint8_t* record) {
    NpcScheduleSlot* slot = npc_schedule_slot_of(record);
    if (slot != nullptr) slot->record = nullptr;
}

// Gives a slot to each resident that has none, so repeated calls add no duplicates and keep
// running overrides. The last slot is left out, as it is kept for a guest.
void npc_schedule_attach_all(void) {
    for (int32_t i = 0; i < kTownVillagers; i++) {
        uint8_t* record = npc_town_record(i);
        const int32_t kind = record[kVidKind];
        if (npc_record_is_free(record) || !kind_ok(kind) || npc_schedule_slot_of(record) != nullptr) continue;
        for (int32_t s = 0; s < kNpcExtraScheduleSlot; s++) {
            NpcScheduleSlot& slot = npc_runtime().schedule[s];
            if (slot.record != nullptr) continue;
            slot = NpcScheduleSlot{record, kDaily[kind], 0, 0, 0, 0};
            break;
        }
    }
    // Zero frames give the new slots their state at once without using up any override time.
    npc_schedule_update(0);
}

// The guest slot holds one record at a time, and the claim fails with null until it is released.
// The slot's state is not set here; it follows at the next update.
NpcScheduleSlot* npc_schedule_guest_claim(uint8_t* record) {
    NpcScheduleSlot& slot = npc_runtime().schedule[kNpcExtraScheduleSlot];
    if (record == nullptr || slot.record != nullptr || !kind_ok(record[kVidKind])) return nullptr;
    slot.record = record;
    slot.table = kDaily[record[kVidKind]];
    slot.countdown = 0;
    return &slot;
}

// While the countdown runs, the override state hides the table's state, which is still kept up to
// date. With countdown 3 and 2 frames a call, two calls show the override (3 to 1, 1 to 0) and the
// third returns to the table.
void npc_schedule_step_slot(NpcScheduleSlot* slot, int32_t second, int32_t frames) {
    if (slot == nullptr || slot->table == nullptr) return;
    slot->table_state = npc_schedule_entry_at(slot->table, second)->state;
    if (slot->countdown <= 0) {
        slot->state = slot->table_state;
        return;
    }
    slot->state = slot->override_state;
    slot->countdown = slot->countdown > frames ? slot->countdown - frames : 0;
}

void npc_schedule_update(int32_t frames) {
    const int32_t second = game_clock().day_seconds;
    NpcScheduleSlot* slots = npc_runtime().schedule;
    // In this case every resident slot is forced to state 0 and its countdown stands still, so an
    // override resumes afterwards. The guest slot below goes on with its own schedule.
    if (event_player_flag_a() || event_is_flagged(49, 1)) {
        for (int32_t i = 0; i < kNpcExtraScheduleSlot; i++) slots[i].state = 0;
    } else {
        for (int32_t i = 0; i < kNpcExtraScheduleSlot; i++)
            if (slots[i].record != nullptr) npc_schedule_step_slot(&slots[i], second, frames);
    }
    if (slots[kNpcExtraScheduleSlot].record != nullptr)
        npc_schedule_step_slot(&slots[kNpcExtraScheduleSlot], second, frames);
}

// Uses an accumulator of its own, separate from the one in npc_talk_records_step, so the two steps
// keep their frame counts apart.
void npc_frame_step(void) {
    if (game_current_state == nullptr) return;
    npc_schedule_update(graph_frame_steps(game_current_state, &npc_runtime().frame_accumulator));
}

void npc_talk_records_step(void) {
    if (game_current_state == nullptr) return;
    npc_request_counter_tick(graph_frame_steps(game_current_state, &npc_runtime().talk_accumulator));
}

// Each call renews the 1000-frame countdown and raises the count up to the upper limit. The timers
// start only when the count lands exactly on the lower limit, so further requests do not restart
// them.
void npc_request_counter_start(int32_t index, int32_t kind) {
    NpcRequestCounter* c = counter(index);
    if (c == nullptr || !kind_ok(kind)) return;
    const NpcCounterLimits& l = npc_counter_limits[kind];
    c->countdown = 1000;
    if (c->count < l.upper) {
        c->count++;
        if (c->count == l.lower) c->timer_a = c->timer_b = l.timer;
    }
}

void npc_request_counter_tick(int32_t frames) {
    const bool outdoors = field_place_state() == 1;
    for (NpcRequestCounter& c : npc_runtime().counters) {
        // Outdoors timer_b follows timer_a, so timer_a can run down to zero. Elsewhere timer_b
        // stands still and timer_a stops once it is 1000 below: from 3000 in both, stepping by one
        // frame, it halts at 2000.
        if (outdoors) c.timer_b = c.timer_a;
        c.countdown = static_cast<uint16_t>(c.countdown > frames ? c.countdown - frames : 0);
        if (c.timer_a != 0 && c.timer_b - 1000 < c.timer_a)
            c.timer_a = static_cast<uint16_t>(c.timer_a > frames ? c.timer_a - frames : 0);
        // A nonzero timer_b marks a timer that was really running. Clearing it makes the expiry
        // happen once, and the count starts again from zero.
        if (c.timer_a == 0 && c.timer_b != 0) {
            c.count = 0;
            c.ready = 1;
            c.timer_b = 0;
        }
    }
}

// Restarts the timers only if the counter was ready, so a timer already under way is not
// lengthened. The counter becomes ready again when the timers expire.
void npc_request_counter_reset(int32_t index, int32_t kind) {
    NpcRequestCounter* c = counter(index);
    if (c == nullptr || !kind_ok(kind)) return;
    if (c->ready) c->timer_a = c->timer_b = npc_counter_limits[kind].timer;
    c->ready = 0;
}

void npc_request_counter_clear_all(void) {
    for (NpcRequestCounter& c : npc_runtime().counters) c = NpcRequestCounter{0, 0, 1, 0, 0};
}

int32_t npc_request_counter_ready(int32_t index) {
    const NpcRequestCounter* c = counter(index);
    return c != nullptr && c->ready == 1;
}

// Returns 2 below the lower limit, 0 from there up to the upper limit, and 1 once the upper limit
// is reached. The numbers do not rise with the count, so compare them for equality.
int32_t npc_request_counter_level(int32_t index, int32_t kind) {
    const NpcRequestCounter* c = counter(index);
    if (c == nullptr || !kind_ok(kind)) return 0;
    if (c->count < npc_counter_limits[kind].lower) return 2;
    return c->count >= npc_counter_limits[kind].upper ? 1 : 0;
}

// True once the count has reached the lower limit, which is when npc_request_counter_level stops
// returning 2.
int32_t npc_request_counter_has_room(int32_t index, int32_t kind) {
    const NpcRequestCounter* c = counter(index);
    return c != nullptr && kind_ok(kind) && c->count >= npc_counter_limits[kind].lower;
}
