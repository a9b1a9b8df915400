/*
 * Chooses spots in the town for events, notes them in slot records and puts characters or
 * structures there. A record maker returns the slot's existing record if there is one; otherwise
 * it finds a spot and opens a record, and cancels the event when that fails. The place procedures
 * run later, when the player comes to the recorded block, and create the character from the
 * record. Searches mix the clock with a salt, to which relocation adds the shared seed that the
 * manager steps after each walk. Removal needs the record too, so a structure leaves the field
 * before its slot is released.
 */
#include "actor/control/ac_event_place.h"

#include "effect/ef_service.h"
#include "game/debug_registers.h"
#include "game/m_clock.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_npc_event.h"
#include "game/m_npc_spot.h"
#include "game/m_police.h"
#include "game/m_snowman.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "port/core/globals.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

EventManagerStatics event_manager_statics = {-1, -1, -1, kEventTypeRows, 0, {}, 0, {}};

// The top four bits of the field id are zero in the town: 0x0003 passes, 0x1000 does not.
bool event_in_town_field(void) { return (field_current_id() & 0xF000) == 0; }

// The three blocks that border each quarter of a block. Here a is the row offset and b the column
// offset, as event_block_matches adds them.
const EventOffset event_quarter_neighbours[4][3] = {
    {{0, -1}, {-1, -1}, {-1, 0}}, {{0, 1}, {-1, 1}, {-1, 0}}, {{0, -1}, {1, -1}, {1, 0}}, {{0, 1}, {1, 1}, {1, 0}}};
// Units to try around the player, earlier entries first. In tables a, b and c the first number is
// added to x and the second to z.
const EventOffset event_spot_table_a[28] = {{0, 1},   {0, -1}, {1, 0},   {-1, 0},  {1, 1},   {-1, 1}, {1, -1},
                                            {-1, -1}, {2, 2},  {-2, 2},  {2, -2},  {-2, -2}, {-1, 2}, {-2, 1},
                                            {1, 2},   {2, 1},  {-1, -2}, {-2, -1}, {1, -2},  {2, -1}, {-3, 0},
                                            {3, 0},   {0, 3},  {0, -3},  {-3, -3}, {3, 3},   {-3, 3}, {3, -3}};
// Differs from table a near the centre: the straight units at distance 2 are tried and the four
// diagonal neighbours are left out.
const EventOffset event_spot_table_b[28] = {{0, 1},  {0, -1}, {1, 0},   {-1, 0},  {0, 2},   {0, -2}, {2, 0},
                                            {-2, 0}, {2, 2},  {-2, 2},  {2, -2},  {-2, -2}, {-1, 2}, {-2, 1},
                                            {1, 2},  {2, 1},  {-1, -2}, {-2, -1}, {1, -2},  {2, -1}, {-3, 1},
                                            {3, -1}, {1, 3},  {-1, -3}, {-3, -1}, {3, 1},   {-1, 3}, {1, -3}};
// Leans towards larger x and z. The near units it lacks, such as (-1, 0), are reached by the ring
// search that follows it.
const EventOffset event_spot_table_c[12] = {{0, 1},  {1, 1},  {1, 0}, {2, 0},  {2, 1}, {2, -1},
                                            {1, -1}, {-1, 1}, {0, 2}, {-1, 2}, {1, 2}, {2, 2}};
// Read the other way round from the tables above: a is added to z and b to x. Its 16 entries let
// the seed's low four bits serve as an index.
const EventOffset event_neighbour_table_d[16] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}, {-1, -1}, {-1, 1},
                                                 {0, 2}, {2, -2}, {-2, 2}, {2, 0}, {-1, 2}, {2, 1}, {-2, -1}, {-1, -2}};

namespace {

// Offsets in x and z with the wanted unit itself first, so a neighbour is used only when that unit
// is taken.
constexpr int32_t kNear3x3[9][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {1, 1}, {-1, 1}, {0, -1}, {1, -1}, {-1, -1}};

int32_t type_of(const event_type_record* r) { return event_record_type(r); }
// The manager does not mark a cancelled event as started or placed, so this is how a failure here
// ends an event's attempt.
void cancel(const event_type_record* r) { event_set_flags(type_of(r), kEvCancelled); }

int32_t clamp15(int32_t v) { return v < 0 ? 0 : v > 15 ? 15 : v; }
bool in_block(int32_t v) { return v >= 0 && v <= 15; }

// Records name the column block_x and the row block_z; this and fill are the two places that
// translate between the names.
EventSpot spot_of(const EventPlace* p) {
    return EventSpot{static_cast<int32_t>(p->block_x), static_cast<int32_t>(p->block_z),
                     static_cast<int32_t>(p->unit_x), static_cast<int32_t>(p->unit_z)};
}

void fill(EventPlace* p, const EventSpot& s, uint16_t id, uint8_t kind) {
    p->block_z = static_cast<uint32_t>(s.row);
    p->block_x = static_cast<uint32_t>(s.column);
    p->unit_z = static_cast<uint32_t>(s.unit_z);
    p->unit_x = static_cast<uint32_t>(s.unit_x);
    // The id is kept as a signed number, so 0x8001 is held as -32767. Readers cast it back to 16
    // unsigned bits before using it as an item or character.
    p->id = static_cast<int16_t>(id);
    p->flags = kind;
    p->spare = 0;
}

// Opens the record and fills it; null (flag 32) when no slot is free.
EventPlace* store(const event_type_record* r, int32_t slot, const EventSpot& s, uint16_t id, uint8_t kind) {
    EventPlace* p = event_slot_c_open(type_of(r), slot);
    if (p == nullptr) {
        cancel(r);
        return nullptr;
    }
    fill(p, s, id, kind);
    return p;
}

bool is_landmark_block(const EventManagerActor* m, int32_t column, int32_t row) {
    for (const EventLandmark& l : m->landmarks)
        if (l.exists && l.column == column && l.row == row) return true;
    return false;
}

// The searches' sums in the console's signed 32-bit arithmetic, made positive.
int32_t abs32(int64_t v) {
    // Sums wrap at 32 bits. The lowest value has no positive partner and becomes the highest, so
    // the remainder taken by the callers is never negative and fits as an index.
    const int32_t w = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    return w == INT32_MIN ? INT32_MAX : (w < 0 ? -w : w);
}

uint16_t* unit_item(int32_t column, int32_t row, int32_t ux, int32_t uz) {
    uint16_t* items = field_block_items(column, row);
    // A block holds 16 rows of 16 units, row by row: x 3, z 2 is entry 2 x 16 + 3 = 35. Units
    // outside 0 to 15 give null instead of a unit of another row.
    return items != nullptr && in_block(ux) && in_block(uz) ? &items[uz * 16 + ux] : nullptr;
}

bool ball_block(int32_t* column, int32_t* row) {
    const Vec3f& b = common_data.rt.ball_position;
    // A position of exactly zero on all axes counts as no ball, so no block is ruled out for it.
    if (b.x == 0.0f && b.y == 0.0f && b.z == 0.0f) return false;
    return field_pos_to_block(column, row, &b);
}

// The random search's tests of one block at a strictness.
bool random_candidate(const EventManagerActor* m, int32_t type, int32_t t, int32_t margin, int32_t column, int32_t row,
                      EventSpot* out) {
    // Strictness 3 applies every test, 2 lets blocks used by other events pass, and 1 also lets
    // excluded blocks pass. Landmark blocks, the need for a free spot and the margin hold at every
    // level.
    if (is_landmark_block(m, column, row)) return false;
    if (t >= 2 && field_block_is_excluded(column, row)) return false;
    if (t == 3 && event_slot_c_place_taken(type, column, row)) return false;
    int32_t ux = 0, uz = 0;
    if (!event_free_spot_center(column, row, &ux, &uz)) return false;
    // Keeps the unit off the block's edge: margin 1 allows 1 to 14, margin 0 allows all 16.
    if (ux < margin || ux >= 16 - margin || uz < margin || uz >= 16 - margin) return false;
    *out = EventSpot{column, row, ux, uz};
    return true;
}

// Stricter than the random test and without levels: the block must exist, must be neither
// excluded, a landmark nor taken, and must not be where the ball lies.
bool wander_candidate(const EventManagerActor* m, int32_t type, int32_t column, int32_t row, EventSpot* out) {
    if (!field_block_exists(column, row) || field_block_is_excluded(column, row)) return false;
    if (is_landmark_block(m, column, row) || event_slot_c_place_taken(type, column, row)) return false;
    int32_t bc = 0, br = 0;
    if (ball_block(&bc, &br) && bc == column && br == row) return false;
    int32_t ux = 0, uz = 0;
    if (!npc_free_spot(&ux, &uz, column, row, 2)) return false;
    *out = EventSpot{column, row, ux, uz};
    return true;
}

bool ground_unit(int32_t column, int32_t row, int32_t* ux, int32_t* uz) {
    // The pick is random and may fall on the border, so it is tried five times. After false the
    // two outputs may still hold a rejected unit.
    for (int32_t i = 0; i < 5; i++)
        if (field_random_unit_of_ground(ux, uz, column, row) && *ux >= 1 && *ux <= 14 && *uz >= 1 && *uz <= 14)
            return true;
    return false;
}

bool house_unit_holds_plot(int32_t column, int32_t row, int32_t ux, int32_t uz) {
    // Looks at the item lying there now, not at the list made at construction, so a plot that has
    // since changed is noticed.
    const uint16_t* item = unit_item(column, row, ux, uz);
    return item != nullptr && event_is_house_plot(*item);
}

EventPlace* backup_of(int32_t type) {
    uint8_t* data = event_slot_data(type, kSlotBackup);
    return reinterpret_cast<EventPlace*>(data);
}

// Reuses the event's backup slot or opens one. With no slot free there is simply no backup, and a
// later placement may choose another plot.
void write_backup(int32_t type, const EventPlace* p) {
    uint8_t* data = event_slot_data(type, kSlotBackup);
    if (data == nullptr) data = event_slot_open(type, kSlotBackup);
    if (data != nullptr) std::memcpy(data, p, sizeof *p);
}

bool player_block(const EventManagerActor* m) { return m->known != 0; }

PlayState* play() { return play_running; }

// Common first step of the place procedures: -1 when not applicable now, else 1 with the record.
int32_t place_applicable(EventManagerActor* m, event_type_record* r, int32_t slot, EventPlace** out) {
    if (!event_in_town_field()) return -1;
    EventPlace* p = event_slot_c_data(type_of(r), slot);
    if (p == nullptr) return -1;
    const int32_t column = static_cast<int32_t>(p->block_x), row = static_cast<int32_t>(p->block_z);
    // The record's block is the one of the last completed walk, so the player has not newly come
    // to it. The manager moves these keys only after the whole pass, which makes the comparison
    // valid.
    if (column == m->walk_column && row == m->walk_row) return -1;
    if (!player_block(m)) return -1;
    // Noted before the block test, so the row tells where the player was last seen even when the
    // record's block is not the one entered.
    r->last_row = m->row;
    r->last_column = m->column;
    if (!event_block_matches(m, column, row)) return -1;
    *out = p;
    return 1;
}

int32_t make_character(const EventPlace* p, int32_t ux, int32_t uz) {
    // Works on a copy: the character may stand beside the recorded unit, and the record must keep
    // its own.
    EventPlace at = *p;
    at.unit_x = static_cast<uint32_t>(ux);
    at.unit_z = static_cast<uint32_t>(uz);
    // The unit is cleared of lying items before the character is made on it.
    event_clear_unit(&at);
    npc_service_table* npc = service_table_pointers().npc;
    // A missing service or a failed creation gives 0, which the manager takes as a request to try
    // again.
    if (npc == nullptr || npc->make_npc == nullptr) return 0;
    return npc->make_npc(play(), static_cast<uint16_t>(p->id), 255, -1, -1, static_cast<int32_t>(p->block_x),
                         static_cast<int32_t>(p->block_z), ux, uz) != 0
               ? 1
               : 0;
}

template <typename Search>
int32_t relocate(event_type_record* r, int32_t slot, Search search) {
    const int32_t type = type_of(r);
    // Without a request there is nothing to do, which counts as success. The flag is cleared
    // before the search, so one request leads to one move.
    if (!event_is_flagged(type, kEvRelocate)) return 1;
    event_clear_flags(type, kEvRelocate);
    EventPlace* p = event_slot_c_data(type, slot);
    if (p == nullptr) return 1;
    const EventSpot old = spot_of(p);
    // Three searches with falling demands: the first must find another block, the second at least
    // another unit, the last may return the old spot. Adding n to the salt makes the three
    // searches differ.
    for (int32_t n = 3; n >= 1; n--) {
        EventSpot s{};
        if (!search(slot + static_cast<uint16_t>(p->id) + type + static_cast<int32_t>(event_manager_statics.seed) + n,
                    &s)) {
            cancel(r);
            return 0;
        }
        const bool other_block = s.column != old.column || s.row != old.row;
        const bool other_unit = s.unit_x != old.unit_x || s.unit_z != old.unit_z;
        if (n == 1 || (n == 3 && other_block) || (n == 2 && (other_block || other_unit))) {
            // Only the spot changes. The id and the kind of placement stay as the record had them.
            fill(p, s, static_cast<uint16_t>(p->id), p->flags);
            return 1;
        }
    }
    return 1;
}

// A unit of the return spot search is free for the player.
bool return_unit_free(int32_t column, int32_t row, int32_t ux, int32_t uz) {
    if (!in_block(ux) || !in_block(uz)) return false;
    if (event_npc_near_entry(ux, uz) != 0) return false;
    // Entry units are refused, so the player does not return onto one. Unit (7, 7) of column 3,
    // row 1 is named here as in event_return_spot.
    if ((column == 3 && row == 1 && ux == 7 && uz == 7) || field_is_entry_unit(column, row, ux, uz)) return false;
    return npc_can_stand_on_unit(column, row, ux, uz) != 0;
}

} // namespace

bool event_free_spot_center(int32_t column, int32_t row, int32_t* unit_x, int32_t* unit_z) {
    return npc_free_spot(unit_x, unit_z, column, row, 1) != 0;
}

bool event_landmark_block(const EventManagerActor* m, uint32_t kind, int32_t* column, int32_t* row) {
    for (int i = 0; i < 5; i++)
        if (kEventLandmarkKinds[i] == kind) {
            // The five kinds in the manager's table are answered from it alone: a missing one
            // gives false without a search of the field. Other kinds are looked up in the field
            // each time.
            if (m == nullptr || !m->landmarks[i].exists) return false;
            *column = m->landmarks[i].column;
            *row = m->landmarks[i].row;
            return true;
        }
    return field_find_block_of_kind(column, row, kind);
}

bool event_search_random(const EventManagerActor* m, int32_t type, int32_t salt, int32_t margin, EventSpot* out) {
    // The candidates are the inner columns and the rows from 2 to the fourth last. A field of 7 by
    // 10 blocks has c = 5 and n = 25, so v = 12 means column 3, row 4.
    const int32_t c = field_block_columns() - 2;
    const int32_t n = c * (field_block_rows() - 5);
    // A field too small for the town rows gives no candidate (and no division by zero).
    if (c <= 0 || n <= 0) return false;
    const RtcDateTime& now = game_clock().now;
    for (int32_t t = 3; t >= 1; t--)
        for (int32_t r = n; r >= 1; r--) {
            // With hour 10, salt 1, 4 March, second 5 and n = 25, the first sum is 30 + 9 + 75 +
            // 12 + 5 = 131, so v = 6: column 2, row 3. The next try is 3 lower, v = 3: column 4,
            // row 2. A whole round fails before the tests are relaxed.
            const int32_t v = abs32(static_cast<int64_t>(now.hour) * 3 + static_cast<int64_t>(salt) * 9 + r * 3 +
                                    now.month * now.day + now.sec) %
                              n;
            if (random_candidate(m, type, t, margin, v % c + 1, v / c + 2, out)) return true;
        }
    return false;
}

bool event_search_wander(const EventManagerActor* m, int32_t type, int32_t salt, EventSpot* out) {
    const int32_t c = field_block_columns() - 2;
    const int32_t n = c * (field_block_rows() - 5);
    if (c <= 0 || n <= 0) return false;
    const RtcDateTime& now = game_clock().now;
    for (int32_t r = n; r >= 1; r--) {
        // Neighbouring tries lie 7 blocks apart, and the salt is subtracted, so the order differs
        // from the random search even for the same event.
        const int32_t v = abs32((static_cast<int64_t>(r) + now.hour) * 7 + now.month * now.day + now.sec -
                                static_cast<int64_t>(salt)) %
                          n;
        if (wander_candidate(m, type, v % c + 1, v / c + 2, out)) return true;
    }
    // When no candidate passed, column 3, row 2 is tried under the same tests. The last resort is
    // a block of kind 0x880, which needs only a free spot.
    if (wander_candidate(m, type, 3, 2, out)) return true;
    int32_t column = 0, row = 0, ux = 0, uz = 0;
    if (field_find_block_of_kind(&column, &row, 0x880) && npc_free_spot(&ux, &uz, column, row, 2)) {
        *out = EventSpot{column, row, ux, uz};
        return true;
    }
    return false;
}

bool event_search_column(const EventManagerActor* m, int32_t salt, EventSpot* out) {
    const int32_t columns = field_block_columns();
    const int32_t span = columns - 2;
    if (span <= 0) return false;
    const RtcDateTime& now = game_clock().now;
    constexpr int32_t kRow = 6;
    // Gives a column from 1 to span. With 7 columns, salt 0, day 4 and second 5, it is 9 % 5 + 1 =
    // 5, and the step is -1 because 5 lies beyond the middle.
    int32_t c = abs32(static_cast<int64_t>(salt) + now.day + now.sec) % span + 1;
    const int32_t step = c > columns / 2 ? -1 : 1;
    int32_t lc = 0, lr = 0;
    // The step points towards the middle: a landmark of this kind in the chosen block moves the
    // column by one, an excluded block by two.
    if (event_landmark_block(m, 0x40000000, &lc, &lr) && lc == c && lr == kRow) c += step;
    if (field_block_is_excluded(c, kRow)) c += 2 * step;
    int32_t ux = 0, uz = 0;
    if (ground_unit(c, kRow, &ux, &uz)) {
        *out = EventSpot{c, kRow, ux, uz};
        return true;
    }
    // There is one try more than there are inner columns, so each is reached. From c = 5 in a
    // field of 7 the order is 2, 1, 5, 4, 3, 2.
    for (int32_t k = columns - 1; k >= 1; k--) {
        const int32_t c2 = (k + c) % span + 1;
        if (field_block_is_excluded(c2, kRow)) continue;
        if (ground_unit(c2, kRow, &ux, &uz)) {
            *out = EventSpot{c2, kRow, ux, uz};
            return true;
        }
    }
    return false;
}

// Returns an index into the manager's house list, or -1 when the list is empty or no listed unit
// holds a usable plot.
int32_t event_search_house(const EventManagerActor* m, int32_t salt) {
    const int32_t n = static_cast<int32_t>(m->house_count);
    if (n <= 0 || m->houses == nullptr) return -1;
    const RtcDateTime& now = game_clock().now;
    for (int32_t k = n; k >= 1; k--) {
        const int32_t index =
            abs32(static_cast<int64_t>(salt) * 3 + now.month * now.hour + now.day + now.sec + n - k) % n;
        const EventHouseUnit& h = m->houses[index];
        if (field_block_is_excluded(h.column, h.row)) continue;
        if (house_unit_holds_plot(h.column, h.row, h.unit_x, h.unit_z)) return index;
    }
    return -1;
}

// ---- Record makers -------------------------------------------------------------------------

EventPlace* event_place_from_table(EventManagerActor* m, event_type_record* r, int32_t index, uint32_t landmark,
                                   int32_t slot) {
    const int32_t type = type_of(r);
    if (!event_in_town_field()) return nullptr;
    // A record already open means the structure was put earlier, so the field is left alone. This
    // makes repeated calls harmless.
    if (EventPlace* p = event_slot_c_data(type, slot)) return p;
    int32_t column = 0, row = 0, ux = 0, uz = 0;
    uint16_t id = 0;
    // For these two kinds the manager's own landmark is used. All others are searched in the field
    // directly.
    const bool from_manager = landmark == 4 || landmark == 0x8000;
    const bool found = from_manager ? event_landmark_block(m, landmark, &column, &row)
                                    : field_find_block_of_kind(&column, &row, landmark);
    if (!found || !event_npc_entry(type, index, &id, &ux, &uz)) {
        cancel(r);
        return nullptr;
    }
    EventPlace* p = store(r, slot, EventSpot{column, row, ux, uz}, id, kPlaceFromTable);
    if (p == nullptr) return nullptr;
    if (!field_town_item_put(id, column, row, ux, uz, 0)) {
        // The record was opened first, so it is given up again when the field refuses the
        // structure. No record then remains for something that does not stand there.
        event_slot_c_release(type, slot);
        cancel(r);
        return nullptr;
    }
    return p;
}

// Only notes the spot; nothing is put on the field. The character appears when a place procedure
// finds the player at this block.
EventPlace* event_place_npc_from_table(EventManagerActor* m, event_type_record* r, int32_t index, uint32_t landmark,
                                       int32_t slot) {
    const int32_t type = type_of(r);
    if (!event_in_town_field()) return nullptr;
    if (EventPlace* p = event_slot_c_data(type, slot)) return p;
    int32_t column = 0, row = 0, ux = 0, uz = 0;
    uint16_t id = 0;
    const bool found = event_landmark_block(m, landmark, &column, &row);
    if (!found || !event_npc_entry(type, index, &id, &ux, &uz)) {
        cancel(r);
        return nullptr;
    }
    return store(r, slot, EventSpot{column, row, ux, uz}, id, kPlaceSearched);
}

EventPlace* event_place_random(EventManagerActor* m, event_type_record* r, uint16_t id, int32_t slot, int32_t margin) {
    const int32_t type = type_of(r);
    if (!event_in_town_field()) return nullptr;
    if (EventPlace* p = event_slot_c_data(type, slot)) return p;
    EventSpot s{};
    // Id, slot and type form the salt, so two slots of one event begin their searches at different
    // blocks.
    if (!event_search_random(m, type, id + slot + type, margin, &s)) {
        cancel(r);
        return nullptr;
    }
    return store(r, slot, s, id, kPlaceSearched);
}

// Suits an event that must keep clear of the ball and of other events' blocks, as this search does
// not relax its tests until its last resort.
EventPlace* event_place_wander(EventManagerActor* m, event_type_record* r, uint16_t id, int32_t slot) {
    const int32_t type = type_of(r);
    if (!event_in_town_field()) return nullptr;
    if (EventPlace* p = event_slot_c_data(type, slot)) return p;
    EventSpot s{};
    if (!event_search_wander(m, type, id + slot + type, &s)) {
        cancel(r);
        return nullptr;
    }
    return store(r, slot, s, id, kPlaceSearched);
}

// The spot lies in row 6, the one row this search covers, on a ground unit off the block's border.
EventPlace* event_place_column(EventManagerActor* m, event_type_record* r, uint16_t id, int32_t slot) {
    const int32_t type = type_of(r);
    if (!event_in_town_field()) return nullptr;
    if (EventPlace* p = event_slot_c_data(type, slot)) return p;
    EventSpot s{};
    if (!event_search_column(m, id + slot + type, &s)) {
        cancel(r);
        return nullptr;
    }
    return store(r, slot, s, id, kPlaceSearched);
}

EventPlace* event_place_in_block(EventManagerActor* m, event_type_record* r, uint16_t id, int32_t slot, int32_t column,
                                 int32_t row, int32_t margin) {
    const int32_t type = type_of(r);
    if (!event_in_town_field()) return nullptr;
    if (EventPlace* p = event_slot_c_data(type, slot)) return p;
    EventSpot s{};
    for (int32_t t = 3; t >= 1; t--) {
        // The given block is the event's own: only the exclusion and the other events' records
        // decide, not its being a landmark.
        if (t >= 2 && field_block_is_excluded(column, row)) continue;
        if (t == 3 && event_slot_c_place_taken(type, column, row)) continue;
        int32_t ux = 0, uz = 0;
        if (!event_free_spot_center(column, row, &ux, &uz)) continue;
        if (ux < margin || ux >= 16 - margin || uz < margin || uz >= 16 - margin) continue;
        s = EventSpot{column, row, ux, uz};
        return store(r, slot, s, id, kPlaceSearched);
    }
    cancel(r);
    return nullptr;
}

EventPlace* event_place_at_house(EventManagerActor* m, event_type_record* r, uint16_t item, int32_t slot) {
    const int32_t type = type_of(r);
    if (!event_in_town_field()) return nullptr;
    EventPlace* p = event_slot_c_data(type, slot);
    // The record is trusted only while its unit still holds a house plot. Otherwise it is released
    // and the steps below look for another.
    if (p != nullptr && !house_unit_holds_plot(static_cast<int32_t>(p->block_x), static_cast<int32_t>(p->block_z),
                                               static_cast<int32_t>(p->unit_x), static_cast<int32_t>(p->unit_z))) {
        event_slot_c_release(type, slot);
        p = nullptr;
    }
    if (p == nullptr) {
        // The backup comes before a new search, so an event whose record was lost returns to the
        // same plot. A backup whose plot is gone is released, which makes room for the one written
        // below.
        if (const EventPlace* b = backup_of(type)) {
            if (house_unit_holds_plot(static_cast<int32_t>(b->block_x), static_cast<int32_t>(b->block_z),
                                      static_cast<int32_t>(b->unit_x), static_cast<int32_t>(b->unit_z))) {
                p = store(r, slot, spot_of(b), item, kPlaceFromTable);
                if (p == nullptr) return nullptr;
            } else {
                event_slot_release(type, kSlotBackup);
            }
        }
    }
    if (p == nullptr) {
        const int32_t index = event_search_house(m, item + slot + type);
        if (index < 0) {
            cancel(r);
            return nullptr;
        }
        const EventHouseUnit& h = m->houses[index];
        p = store(r, slot, EventSpot{h.column, h.row, h.unit_x, h.unit_z}, item, kPlaceFromTable);
        if (p == nullptr) return nullptr;
        // Written only for a newly chosen plot, as one taken from the backup is already noted
        // there.
        write_backup(type, p);
    }
    // Runs for an existing record too, unlike event_place_from_table, so each call puts the
    // structure on its plot again.
    if (!field_town_item_put(item, static_cast<int32_t>(p->block_x), static_cast<int32_t>(p->block_z),
                             static_cast<int32_t>(p->unit_x), static_cast<int32_t>(p->unit_z), 0)) {
        cancel(r);
        return nullptr;
    }
    return p;
}

// Shares the block of another record. With the test on, a unit that cannot be stood on is swapped
// for one nearby; with it off, the given unit is taken as it is.
EventPlace* event_place_beside(EventManagerActor*, event_type_record* r, const EventPlace* base, int32_t unit_x,
                               int32_t unit_z, bool tested, uint16_t id, int32_t slot) {
    const int32_t type = type_of(r);
    if (!event_in_town_field() || base == nullptr) return nullptr;
    if (EventPlace* p = event_slot_c_data(type, slot)) return p;
    const int32_t column = static_cast<int32_t>(base->block_x), row = static_cast<int32_t>(base->block_z);
    int32_t ux = unit_x, uz = unit_z;
    if (tested && !npc_can_stand_on_unit(column, row, ux, uz)) {
        if (!event_spot_beside(column, row, &ux, &uz)) {
            cancel(r);
            return nullptr;
        }
    }
    return store(r, slot, EventSpot{column, row, ux, uz}, id, kPlaceAtSpot);
}

// The block and unit are stored untested, so the caller must pass a spot that suits the event.
EventPlace* event_place_fixed(EventManagerActor*, event_type_record* r, int32_t column, int32_t row, int32_t unit_x,
                              int32_t unit_z, uint16_t id, int32_t slot) {
    const int32_t type = type_of(r);
    if (!event_in_town_field()) return nullptr;
    if (EventPlace* p = event_slot_c_data(type, slot)) return p;
    return store(r, slot, EventSpot{column, row, unit_x, unit_z}, id, kPlaceAtSpot);
}

EventPlace* event_place_item(EventManagerActor* m, event_type_record* r, uint16_t item, int32_t slot) {
    const int32_t type = type_of(r);
    if (!event_in_town_field()) return nullptr;
    if (EventPlace* p = event_slot_c_data(type, slot)) return p;
    EventSpot s{};
    if (!event_search_wander(m, type, item + slot + type, &s)) {
        cancel(r);
        return nullptr;
    }
    EventPlace* p = store(r, slot, s, item, kPlaceAtSpot);
    if (p == nullptr) return nullptr;
    // Reached only when the record is new, so the item is added to the field once and not on every
    // call.
    field_block_add_record(item, s.column, s.row, static_cast<uint8_t>(s.unit_x), static_cast<uint8_t>(s.unit_z), 0, 0);
    return p;
}

// ---- Place procedures ----------------------------------------------------------------------

bool event_block_matches(const EventManagerActor* m, int32_t column, int32_t row) {
    // The player's own block matches in either view. The wide view adds the three blocks next to
    // the player's quarter: from column 2, row 3 in quarter 0 these are (1, 3), (1, 2) and (2, 2),
    // given as column and row.
    if (column == m->column && row == m->row) return true;
    if (pc_wide_view == 0) return false;
    for (const EventOffset& o : event_quarter_neighbours[event_quarter(m->unit_x, m->unit_z)]) {
        const int32_t c = m->column + o.b, r = m->row + o.a;
        // At the edge of the field a neighbour may not exist, so existence is tested before a
        // match is reported.
        if (c == column && r == row && field_block_exists(c, r)) return true;
    }
    return false;
}

int32_t event_place_npc_search(EventManagerActor* m, event_type_record* r, int32_t slot) {
    EventPlace* p = nullptr;
    if (place_applicable(m, r, slot, &p) < 0) return -1;
    int32_t column = static_cast<int32_t>(p->block_x), row = static_cast<int32_t>(p->block_z);
    int32_t ux = static_cast<int32_t>(p->unit_x), uz = static_cast<int32_t>(p->unit_z);
    // The recorded unit can have become blocked since it was chosen. Another unit of the same
    // block is tried first and a new block only after that, and the record is updated so later
    // calls use the new spot.
    if (!npc_can_stand_on_unit(column, row, ux, uz) || field_is_entry_unit(column, row, ux, uz)) {
        if (event_free_spot_center(column, row, &ux, &uz)) {
            p->unit_x = static_cast<uint32_t>(ux);
            p->unit_z = static_cast<uint32_t>(uz);
        } else {
            EventSpot s{};
            const int32_t salt = static_cast<int32_t>(event_manager_statics.seed) + slot + type_of(r);
            if (!event_search_random(m, type_of(r), salt, 1, &s)) {
                cancel(r);
                return 0;
            }
            fill(p, s, static_cast<uint16_t>(p->id), p->flags);
        }
    }
    return make_character(p, static_cast<int32_t>(p->unit_x), static_cast<int32_t>(p->unit_z));
}

int32_t event_place_npc_near(EventManagerActor* m, event_type_record* r, int32_t slot) {
    EventPlace* p = nullptr;
    if (place_applicable(m, r, slot, &p) < 0) return -1;
    const int32_t column = static_cast<int32_t>(p->block_x), row = static_cast<int32_t>(p->block_z);
    // Unlike the search version this leaves the record alone: the character may stand beside the
    // recorded unit, and the next visit starts from that unit again.
    for (const auto& o : kNear3x3) {
        const int32_t ux = static_cast<int32_t>(p->unit_x) + o[0], uz = static_cast<int32_t>(p->unit_z) + o[1];
        if (ux < 1 || ux > 14 || uz < 1 || uz > 14) continue;
        if (npc_can_stand_on_unit(column, row, ux, uz)) return make_character(p, ux, uz);
    }
    int32_t ux = 0, uz = 0;
    if (event_free_spot_center(column, row, &ux, &uz)) return make_character(p, ux, uz);
    // With no unit free the result is -1, not 0: the event stays unplaced but does not hold up the
    // walk, and the next walk that brings the player to this block tries again.
    return -1;
}

int32_t event_place_npc_exact(EventManagerActor* m, event_type_record* r, int32_t slot) {
    EventPlace* p = nullptr;
    if (place_applicable(m, r, slot, &p) < 0) return -1;
    // No test of the unit: the character is made there whatever stands on it, apart from what
    // event_clear_unit removes.
    return make_character(p, static_cast<int32_t>(p->unit_x), static_cast<int32_t>(p->unit_z));
}

// ---- Relocation ----------------------------------------------------------------------------

int32_t event_relocate_random(EventManagerActor* m, event_type_record* r, int32_t slot) {
    // Margin 1 keeps the new spot off the block's border. The salt comes from relocate, which
    // changes it for each of its searches.
    return relocate(r, slot,
                    [&](int32_t salt, EventSpot* s) { return event_search_random(m, type_of(r), salt, 1, s); });
}

int32_t event_relocate_wander(EventManagerActor* m, event_type_record* r, int32_t slot) {
    return relocate(r, slot, [&](int32_t salt, EventSpot* s) { return event_search_wander(m, type_of(r), salt, s); });
}

// Does not look at the relocate flag, so each call with an open record moves the structure.
int32_t event_relocate_house(EventManagerActor* m, event_type_record* r, int32_t slot) {
    const int32_t type = type_of(r);
    EventPlace* p = event_slot_c_data(type, slot);
    if (p == nullptr) return 1;
    const uint16_t item = static_cast<uint16_t>(p->id);
    // Last argument 1 takes the structure away, 0 puts it. It goes first, while the record still
    // tells where it stands.
    field_town_item_put(item, static_cast<int32_t>(p->block_x), static_cast<int32_t>(p->block_z),
                        static_cast<int32_t>(p->unit_x), static_cast<int32_t>(p->unit_z), 1);
    const int32_t index = event_search_house(m, item + slot + type + static_cast<int32_t>(event_manager_statics.seed));
    if (index < 0) {
        cancel(r);
        return 0;
    }
    const EventHouseUnit& h = m->houses[index];
    fill(p, EventSpot{h.column, h.row, h.unit_x, h.unit_z}, item, kPlaceFromTable);
    if (!field_town_item_put(item, h.column, h.row, h.unit_x, h.unit_z, 0)) {
        cancel(r);
        return 0;
    }
    // The backup has to follow the move, or event_place_at_house would later restore the plot just
    // left.
    write_backup(type, p);
    return 1;
}

bool event_spot_beside(int32_t column, int32_t row, int32_t* unit_x, int32_t* unit_z) {
    const auto fits = [&](const EventOffset& d) {
        // Offsets that leave the block are held at its edge: from x 15 an offset of 2 tests x 15.
        // The outputs change only on success, so every try starts from the original unit.
        const int32_t ux = clamp15(*unit_x + d.b), uz = clamp15(*unit_z + d.a);
        if (!npc_can_stand_on_unit(column, row, ux, uz)) return false;
        *unit_x = ux;
        *unit_z = uz;
        return true;
    };
    // The seed picks the first try and the frame counter the second, which varies the side chosen.
    // After that the table is tried in order.
    if (fits(event_neighbour_table_d[event_manager_statics.seed & 15])) return true;
    const uint32_t frames = play() != nullptr ? play()->state.frame_counter : 0;
    if (fits(event_neighbour_table_d[frames % 16])) return true;
    for (int32_t i = 0; i < 15; i++)
        if (fits(event_neighbour_table_d[i])) return true;
    return false;
}

// ---- Removal, clearing and spawning ---------------------------------------------------------

int32_t event_remove_structure(event_type_record* r, int32_t slot) {
    const int32_t type = type_of(r);
    EventPlace* p = event_slot_c_data(type, slot);
    // No record means nothing of this slot stands on the field, which counts as removed.
    if (p == nullptr) return 1;
    if (field_is_ready() && event_in_town_field()) {
        if (!field_town_item_put(static_cast<uint16_t>(p->id), static_cast<int32_t>(p->block_x),
                                 static_cast<int32_t>(p->block_z), static_cast<int32_t>(p->unit_x),
                                 static_cast<int32_t>(p->unit_z), 1)) {
            cancel(r);
            return 0;
        }
        // Released only after the field gave up the structure, as the record holds the position
        // needed for another attempt. Outside the town, or before the field is ready, the record
        // stays and the result is still 1.
        event_slot_c_release(type, slot);
    }
    return 1;
}

int32_t event_remove_structure_item(event_type_record* r, int32_t slot, uint16_t item, int32_t column, int32_t row) {
    // The record is the first choice. Without one the field is searched for the item itself, and a
    // negative column or row stands for any.
    if (event_slot_c_data(type_of(r), slot) != nullptr) return event_remove_structure(r, slot);
    int32_t dx = 0, dz = 0;
    if (!field_footprint_code_offset(item, &dx, &dz) || !field_is_ready() || !event_in_town_field()) return 1;
    const int32_t columns = field_block_columns(), rows = field_block_rows();
    for (int32_t z = 0; z < rows; z++) {
        for (int32_t x = 0; x < columns; x++) {
            if ((column >= 0 && x != column) || (row >= 0 && z != row)) continue;
            const uint16_t* items = field_town_put_items(x, z);
            if (items == nullptr) continue;
            for (int32_t unit = 0; unit < 256; unit++) {
                if (items[unit] != item) continue;
                // The item is found at an offset inside its structure, which is subtracted to get
                // the structure's own unit. Unit 53 is x 5, z 3; with offsets 1 and 1 the
                // structure is at (4, 2). The first one found ends the search.
                if (field_town_item_put(item, x, z, (unit & 15) - dx, (unit >> 4) - dz, 1)) return 1;
                cancel(r);
                return 0;
            }
        }
    }
    // An item that is nowhere on the field counts as removed.
    return 1;
}

// For callers that know only the event type. A refusal by the field leaves the record open and
// does not cancel the event.
void event_remove_structure_of(int32_t type, int32_t slot) {
    EventPlace* p = event_slot_c_data(type, slot);
    if (p == nullptr || !field_is_ready() || !event_in_town_field()) return;
    if (field_town_item_put(static_cast<uint16_t>(p->id), static_cast<int32_t>(p->block_x),
                            static_cast<int32_t>(p->block_z), static_cast<int32_t>(p->unit_x),
                            static_cast<int32_t>(p->unit_z), 1))
        event_slot_c_release(type, slot);
}

void event_clear_landmark(const EventManagerActor* m, uint32_t landmark) {
    if (!event_in_town_field()) return;
    int32_t column = 0, row = 0;
    if (event_landmark_block(m, landmark, &column, &row)) police_collect_block(column, row);
}

void event_clear_unit(const EventPlace* p) {
    const int32_t column = static_cast<int32_t>(p->block_x), row = static_cast<int32_t>(p->block_z);
    const int32_t ux = static_cast<int32_t>(p->unit_x), uz = static_cast<int32_t>(p->unit_z);
    uint16_t* item = unit_item(column, row, ux, uz);
    if (item == nullptr) return;
    // Snowmen have records of their own, so they are offered first, and nothing more is done when
    // one was cleared.
    if (snowman_record_clear_for_item(item)) return;
    if ((*item >= 42 && *item <= 66) || *item == 92) {
        // The lost item is derived from what lies here, so it is handed over before the unit is
        // emptied. Items outside the two ranges stay where they are.
        police_add_lost_item(item_pickup_result(*item));
        *item = 0;
        field_unit_flag_op_in_block(column, row, ux, uz, 1);
    } else if (*item >= 0x0900 && *item <= 0x0920) {
        police_add_lost_item(0x251E);
        *item = 0;
    }
}

Actor* event_spawn_actor(int16_t profile) {
    PlayState* p = play();
    if (p == nullptr || !event_in_town_field()) return nullptr;
    return m_actor_spawn(&p->actors, p, profile, 0, 0, 0, 0, 0, 0, 255, 255, -1, 0, -1, 255, -1);
}

// The effect starts at the player's position, so without a player, or without the effect service,
// nothing is made.
void make_effect(int32_t effect_type) {
    if (!event_in_town_field()) {
        if (pc_verbose) std::printf("[EVENT] make_effect(%d) skipped: not in FG field\n", effect_type);
        return;
    }
    effect_service_table* fx = service_table_pointers().effect_service;
    PlayState* p = play();
    Actor* player = p != nullptr ? player_lib_get_actor(p) : nullptr;
    if (fx == nullptr || fx->make == nullptr || player == nullptr) return;
    // Long-lived: priority 3, and argument -1, which the finish's kill names.
    fx->make(effect_type, &player->world.pos, 3, 0, p, 0xFFFF, 0, 0);
}

void event_kill_effect(int32_t effect_type) {
    effect_service_table* fx = service_table_pointers().effect_service;
    // Names the same 16-bit argument as make_effect, which is how the effect is found. There is no
    // town test here, so an effect can also be ended after the player has left.
    if (fx != nullptr && fx->kill != nullptr) fx->kill(effect_type, 0xFFFF);
}

// ---- Return spot ---------------------------------------------------------------------------

int32_t event_return_spot(EventManagerActor* m, int32_t type, uint32_t landmark, int16_t position[3]) {
    PlayState* p = play();
    Actor* player = p != nullptr ? player_lib_get_actor(p) : nullptr;
    const Vec3f pos = player != nullptr ? player->world.pos : Vec3f{0, 0, 0};
    // The player's own position is the default, so position is filled for every result. Later
    // steps change x and z only, not the height. The result is 1 for a new spot, 0 when none is
    // needed, and -1 when none was found.
    position[0] = static_cast<int16_t>(pos.x);
    position[1] = static_cast<int16_t>(pos.y);
    position[2] = static_cast<int16_t>(pos.z);
    int32_t column = 0, row = 0, ux = 0, uz = 0;
    if (!field_pos_to_block_and_unit(&column, &row, &ux, &uz, &pos)) return 0;
    const bool on_entry = column == 3 && row == 1 && ux == 7 && uz == 7;
    // Away from the entry unit, a new spot is sought only when the player stands in the landmark's
    // block. Types 0x23 and 0x0D use the block of kind 8 when the given landmark is not one of the
    // four listed.
    if (!on_entry) {
        int32_t lc = 0, lr = 0;
        bool found;
        if (landmark == 1 || landmark == 4 || landmark == 32 || landmark == 0x8000)
            found = event_landmark_block(m, landmark, &lc, &lr);
        else if (type == 0x23 || type == 0x0D)
            found = field_find_block_of_kind(&lc, &lr, 8);
        else
            found = false;
        if (!found || lc != column || lr != row) return 0;
    }
    const auto take = [&](int32_t x, int32_t z) {
        if (!return_unit_free(column, row, x, z)) return false;
        // Centre of the unit, at 40 to a unit and 640 to a block: column 3, x 7 gives 1920 + 280 +
        // 20 = 2220.
        position[0] = static_cast<int16_t>(column * 640 + x * 40 + 20);
        position[2] = static_cast<int16_t>(row * 640 + z * 40 + 20);
        return true;
    };
    const int32_t near = event_npc_near_entry(ux, uz);
    const bool player_entry = on_entry || field_is_entry_unit(column, row, ux, uz);
    // The code for a nearby entry chooses the table. A player near none and on no entry unit keeps
    // the present position.
    if (near == 1 || near == 2) {
        for (const EventOffset& o : near == 1 ? event_spot_table_a : event_spot_table_b)
            if (take(ux + o.a, uz + o.b)) return 1;
    } else if (player_entry) {
        for (const EventOffset& o : event_spot_table_c)
            if (take(ux + o.a, uz + o.b)) return 1;
    } else {
        return 0;
    }
    // Rings around the player from near to far, 80 units in all. The side loop leaves out the
    // corners, which the first loop has already tried.
    for (int32_t radius = 1; radius <= 4; radius++) {
        for (int32_t dx = -radius; dx <= radius; dx++)
            if (take(ux + dx, uz - radius) || take(ux + dx, uz + radius)) return 1;
        for (int32_t dz = -radius + 1; dz <= radius - 1; dz++)
            if (take(ux - radius, uz + dz) || take(ux + radius, uz + dz)) return 1;
    }
    int32_t ex = 0, ez = 0;
    // Last resort, with the player's unit passed as one number: (7, 7) is 7 x 16 + 7 = 119. The
    // unit returned is used without the tests that take applies.
    if (fieldgen_exit_unit(&ex, &ez, column, row, uz * 16 + ux)) {
        position[0] = static_cast<int16_t>(column * 640 + ex * 40 + 20);
        position[2] = static_cast<int16_t>(row * 640 + ez * 40 + 20);
        return 1;
    }
    return -1;
}

// ---- Debug markers -------------------------------------------------------------------------

void event_debug_note(EventDebugMarker which, const EventPlace* record) {
    // A null record keeps the previous marker. The pointer itself is stored, so the marker follows
    // later changes of the record; the manager's construction clears all of them.
    if (record != nullptr) event_manager_statics.debug[which] = record;
}

void event_debug_markers(const EventManagerActor* m, PlayState* p) {
    struct Colour {
        uint8_t r, g, b;
    };
    constexpr Colour kColours[4] = {{120, 120, 240}, {250, 120, 120}, {190, 250, 120}, {250, 100, 255}};
    for (int32_t i = 0; i < 4; i++) {
        const auto* record = static_cast<const EventPlace*>(event_manager_statics.debug[i]);
        if (record == nullptr) continue;
        const int32_t column = static_cast<int32_t>(record->block_x), row = static_cast<int32_t>(record->block_z);
        // World position of the unit's centre, computed as in event_return_spot.
        const float x = static_cast<float>(column) * 640.0f + static_cast<float>(record->unit_x) * 40.0f + 20.0f;
        const float z = static_cast<float>(row) * 640.0f + static_cast<float>(record->unit_z) * 40.0f + 20.0f;
        // The fourth marker is drawn 5 higher than the others, so it stays apart from one on the
        // same unit.
        const float y = field_block_base_height(column, row) + (i == 3 ? 65.0f : 60.0f);
        // Seven tenths of the colour with the player in the block, else half.
        const int32_t tenths = m->column == column && m->row == row ? 7 : 5;
        const Colour c = kColours[i];
        // The product is an int, so it does not overflow a byte before the division: 250 gives
        // 1750 / 10 = 175 at seven tenths and 125 at half.
        const auto part = [&](uint8_t v) { return static_cast<uint8_t>(v * tenths / 10); };
        debug_display_add(x, y, z, 1.0f, 1.0f, 1.0f, 0, 0, 0, part(c.r), part(c.g), part(c.b), 128, 0,
                          p != nullptr ? p->state.graph : nullptr);
    }
}

// ---- Grouped placements --------------------------------------------------------------------

void event_place_group(EventManagerActor* m, event_type_record* r) {
    switch (type_of(r)) {
    case 12:
        // The table index also serves as the slot number, and event_remove_group relies on these
        // same numbers to undo the placement.
        for (int32_t i = 5; i <= 8; i++) event_place_from_table(m, r, i, 4, i);
        event_place_npc_from_table(m, r, 9, 4, 9);
        break;
    case 13:
        event_place_from_table(m, r, 5, 4, 5);
        event_place_npc_from_table(m, r, 4, 4, 4);
        event_place_npc_from_table(m, r, 6, 4, 6);
        break;
    case 14:
    case 15: event_place_npc_from_table(m, r, 5, 4, 5); break;
    default: break;
    }
    // Remembered because the removal gets no event record. A type without a case is noted too, and
    // its removal then does nothing.
    event_last_group = type_of(r);
}

void event_remove_group(void) {
    switch (event_last_group) {
    case 12:
        for (int32_t slot : {6, 5, 8, 7}) event_remove_structure_of(12, slot);
        // Slot 9 holds a character, which put nothing on the field when its record was made, so
        // releasing the record is enough. The structures above have to be taken off the field
        // first.
        event_slot_c_release(12, 9);
        break;
    case 13:
        event_remove_structure_of(13, 5);
        event_slot_c_release(13, 4);
        event_slot_c_release(13, 6);
        break;
    case 14:
    case 15: event_slot_c_release(event_last_group, 5); break;
    default: break;
    }
    // Marks the group as gone, so a second call does nothing until another group is placed.
    event_last_group = -1;
}
