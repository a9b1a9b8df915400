// The three sets of event slots, the event structures of the town and the timed records.
#include "game/m_event.h"

#include "game/m_actor.h"
#include "game/m_clock.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_time.h"
#include "game/player_records.h"

#include <cstring>

namespace {

// Set A is reached through event_save_area(), sets B and C through common_data.rt.events. A set
// marks its taken slots in a bit mask, slot i being bit i, so a larger set must still fit its
// mask: B and C store theirs back as 16-bit values.
constexpr int kSlotsA = 5, kSlotsB = 5, kSlotsC = 10;

// The other fields of a slot count for nothing while this bit is clear: a release clears the bit
// and leaves the old type and kind in place.
bool used_a(int i) { return (event_save_area().slot_a_used >> i) & 1; }

// Both type and kind must match, so one event can hold several slots of different kinds. The
// answer is the slot index, or -1.
int find_a(int32_t type, int32_t kind) {
    const EventSaveArea& save = event_save_area();
    for (int i = 0; i < kSlotsA; i++)
        if (used_a(i) && save.slot_a[i].type == type && save.slot_a[i].kind == kind) return i;
    return -1;
}

// The year in which an event that began in begin month began, seen from now.
int32_t begin_year(int32_t begin_month, int32_t end_month) {
    const RtcDateTime& now = game_clock().now;
    // A begin month after the end month means the span crosses New Year. A December to January
    // event seen in January began last year (12 > 1 twice); seen in December, 12 > 12 fails and
    // the current year stands.
    if (begin_month > end_month && begin_month > now.month) return now.year - 1;
    return now.year;
}

int find_b(int32_t type, int32_t kind) {
    const EventRuntime& rt = common_data.rt.events;
    for (int i = 0; i < kSlotsB; i++)
        if (((rt.b_used >> i) & 1) && rt.b[i].type == type && rt.b[i].kind == kind) return i;
    return -1;
}

int find_c(int32_t type, int32_t kind) {
    const EventRuntime& rt = common_data.rt.events;
    for (int i = 0; i < kSlotsC; i++)
        if (((rt.c_used >> i) & 1) && rt.c[i].type == type && rt.c[i].kind == kind) return i;
    return -1;
}

} // namespace

// Opening a type and kind that already has a slot reuses it, but still clears its data and stamps
// its dates anew. To reach existing data without losing it, use event_slot_data_real. Null means
// that no slot could be had.
uint8_t* event_slot_open(int32_t type, int32_t kind) {
    EventSaveArea& save = event_save_area();
    int i = find_a(type, kind);
    if (i < 0)
        for (int j = 0; j < kSlotsA && i < 0; j++)
            if (!used_a(j)) i = j;
    // With the set full, a request of another kind takes over the highest slot of kind 'w'. A 'w'
    // request displaces nothing and fails instead.
    if (i < 0 && kind != 'w')
        for (int j = kSlotsA - 1; j >= 0 && i < 0; j--)
            if (used_a(j) && save.slot_a[j].kind == 'w') i = j;
    if (i < 0) return nullptr;
    event_slot& s = save.slot_a[i];
    s.type = static_cast<uint8_t>(type);
    s.kind = static_cast<uint8_t>(kind);
    const active_event* e = event_entry(type);
    // An event without an entry gets today as both begin and end, so event_slots_validate frees
    // its slot once the date has moved on.
    const uint16_t begin = e != nullptr ? e->begin_date : event_today();
    const uint16_t end = e != nullptr ? e->end_date : event_today();
    // Dates are packed with the month in the high byte and the day in the low byte: 0x0C19 is
    // month 12, day 25. Packed this way, dates of one year compare in calendar order.
    s.begin_day = begin & 0xFF;
    s.begin_month = begin >> 8;
    s.end_day = end & 0xFF;
    s.end_month = end >> 8;
    s.year = static_cast<uint16_t>(begin_year(s.begin_month, s.end_month));
    std::memset(s.data, 0, sizeof s.data);
    save.slot_a_used |= 1u << i;
    return s.data;
}

// The pointer leads into the save area itself, so writes through it change the slot. It is null
// when the pair has no open slot.
uint8_t* event_slot_data_real(int32_t type, int32_t kind) {
    const int i = find_a(type, kind);
    return i < 0 ? nullptr : event_save_area().slot_a[i].data;
}

// Answers 44 when a slot was freed and 0 when there was none to free.
int32_t event_slot_release(int32_t type, int32_t kind) {
    const int i = find_a(type, kind);
    if (i < 0) return 0;
    event_save_area().slot_a_used &= ~(1u << i);
    return 44;
}

// Frees the set A slots whose event is over. A slot stays while its type has flag 1, today lies
// within its stored dates and its stored year is the one in which the current span began. The year
// test catches a slot left over from the same dates of an earlier year.
void event_slots_validate(void) {
    EventSaveArea& save = event_save_area();
    const RtcDateTime& now = game_clock().now;
    const uint16_t today = event_today();
    for (int i = 0; i < kSlotsA; i++) {
        if (!used_a(i)) continue;
        const event_slot& s = save.slot_a[i];
        const uint16_t begin = static_cast<uint16_t>(s.begin_month << 8 | s.begin_day);
        const uint16_t end = static_cast<uint16_t>(s.end_month << 8 | s.end_day);
        bool keep = event_is_flagged_real(s.type, 1) && event_date_within(today, begin, end);
        if (keep) {
            const bool wraps = begin > end;
            // For a span from 0x0C19 to 0x0105, today 0x0102 is not past the end, so the event
            // began last year and the slot must carry now.year - 1. On 0x0C1E the same slot must
            // carry now.year.
            const bool began_last_year = wraps && today <= end;
            keep = s.year == (began_last_year ? now.year - 1 : now.year);
        }
        if (!keep) save.slot_a_used &= ~(1u << i);
    }
}

// Unlike set A, reopening a pair keeps its data, and a full set answers null without displacing
// any slot.
uint8_t* event_slot_b_open(int32_t type, int32_t kind) {
    EventRuntime& rt = common_data.rt.events;
    int i = find_b(type, kind);
    // Taken before the search below changes i, since it decides whether the data is cleared.
    const bool reserved = i < 0;
    for (int j = 0; j < kSlotsB && i < 0; j++)
        if (!((rt.b_used >> j) & 1)) i = j;
    if (i < 0) return nullptr;
    // A slot newly reserved starts cleared: the set keeps what its last user left.
    if (reserved) std::memset(rt.b[i].data, 0, sizeof rt.b[i].data);
    rt.b[i].type = static_cast<uint8_t>(type);
    rt.b[i].kind = static_cast<uint8_t>(kind);
    rt.b_used = static_cast<uint16_t>(rt.b_used | 1u << i);
    return rt.b[i].data;
}

uint8_t* event_slot_b_data(int32_t type, int32_t kind) {
    const int i = find_b(type, kind);
    return i < 0 ? nullptr : common_data.rt.events.b[i].data;
}

// Same answers as for set A: 44 when freed, 0 when not open. The data stays behind until
// event_slot_b_open reserves the slot again.
int32_t event_slot_b_release(int32_t type, int32_t kind) {
    const int i = find_b(type, kind);
    if (i < 0) return 0;
    common_data.rt.events.b_used = static_cast<uint16_t>(common_data.rt.events.b_used & ~(1u << i));
    return 44;
}

// The place is handed out as it stands, even in a newly taken slot, where it still holds what the
// last user left. A new user must fill in the fields it relies on.
EventPlace* event_slot_c_open(int32_t type, int32_t kind) {
    EventRuntime& rt = common_data.rt.events;
    int i = find_c(type, kind);
    for (int j = 0; j < kSlotsC && i < 0; j++)
        if (!((rt.c_used >> j) & 1)) i = j;
    if (i < 0) return nullptr;
    rt.c[i].type = static_cast<uint8_t>(type);
    rt.c[i].kind = static_cast<uint8_t>(kind);
    rt.c_used = static_cast<uint16_t>(rt.c_used | 1u << i);
    return &rt.c[i].place;
}

EventPlace* event_slot_c_data(int32_t type, int32_t kind) {
    const int i = find_c(type, kind);
    return i < 0 ? nullptr : &common_data.rt.events.c[i].place;
}

// Answers 20 when a slot was freed, 0 when none was open.
int32_t event_slot_c_release(int32_t type, int32_t kind) {
    const int i = find_c(type, kind);
    if (i < 0) return 0;
    common_data.rt.events.c_used = static_cast<uint16_t>(common_data.rt.events.c_used & ~(1u << i));
    return 20;
}

// Looks for the first slot of this type whose place id is the actor's name id and, if bit 0 of its
// flags is set, records where the actor stands. The event flag and the event_state fields at the
// end are set in any case, even for a null actor or when no slot matched.
void event_slot_c_store_position(int32_t type, Actor* actor) {
    EventRuntime& rt = common_data.rt.events;
    for (int i = 0; actor != nullptr && i < kSlotsC; i++) {
        if (!((rt.c_used >> i) & 1) || rt.c[i].type != type || rt.c[i].place.id != static_cast<int16_t>(actor->name_id))
            continue;
        if (rt.c[i].place.flags & 1) {
            int32_t bx = 0, bz = 0, ux = 0, uz = 0;
            // The results go to locals first, so a position outside an existing block leaves the
            // stored place unchanged.
            if (field_pos_to_block_and_unit(&bx, &bz, &ux, &uz, &actor->world.pos)) {
                rt.c[i].place.block_x = static_cast<uint32_t>(bx);
                rt.c[i].place.block_z = static_cast<uint32_t>(bz);
                rt.c[i].place.unit_x = static_cast<uint32_t>(ux);
                rt.c[i].place.unit_z = static_cast<uint32_t>(uz);
            }
        }
        break;
    }
    event_set_flags_real(type, 2);
    event_state.countdown = 3;
    event_state.position_stored = 1;
}

// Slots of the asking type are passed over, so an event does not find its own block taken.
int32_t event_slot_c_place_taken(int32_t type, int32_t block_x, int32_t block_z) {
    const EventRuntime& rt = common_data.rt.events;
    for (int i = 0; i < kSlotsC; i++)
        if (((rt.c_used >> i) & 1) && rt.c[i].type != type && static_cast<int32_t>(rt.c[i].place.block_x) == block_x &&
            static_cast<int32_t>(rt.c[i].place.block_z) == block_z)
            return 1;
    return 0;
}

// Answers 1 when the event has flag 16 and an open set C slot of kind 81. On 0 the outputs are
// left untouched.
int32_t event_place(int32_t type, int32_t* block_x, int32_t* block_z) {
    if (!event_is_flagged_real(type, 16)) return 0;
    const EventPlace* place = event_slot_c_data(type, 81);
    if (place == nullptr) return 0;
    *block_x = static_cast<int32_t>(place->block_x);
    *block_z = static_cast<int32_t>(place->block_z);
    return 1;
}

int32_t event_place_of(int32_t type, int32_t* number, int32_t* row) {
    int32_t block_x = 0, block_z = 0;
    if (!event_place(type, &block_x, &block_z)) return 0;
    *number = block_x;
    *row = block_z;
    return 1;
}

// Does nothing unless the top four bits of the field id are zero. The outermost blocks are left
// out: with 7 columns, bx runs from 1 to 5. Each structure item found is put again at its own unit
// with mode 1.
void event_town_items_refresh_real(void) {
    if ((field_current_id() >> 12) != 0) return;
    const int32_t columns = field_block_columns();
    const int32_t rows = field_block_rows();
    for (int32_t bz = 1; bz <= rows - 2; bz++)
        for (int32_t bx = 1; bx <= columns - 2; bx++)
            for (uint16_t item : event_structure_items)
                for (int n = 0; n < 257; n++) {
                    // The search starts from the block's first unit on each pass. A block has 256
                    // units, so 257 passes allow for all of them and a last search that finds
                    // nothing; the bound also ends the loop if an item stays where it was found.
                    int32_t ux = 0, uz = 0;
                    if (!field_find_item_in_block(&ux, &uz, item, bx, bz)) break;
                    field_town_item_put(item, bx, bz, ux, uz, 1);
                }
}
void event_town_items_refresh(void) { event_town_items_refresh_real(); }

void event_slot_c_restore_items(void) {
    const EventRuntime& rt = common_data.rt.events;
    for (int i = 0; i < kSlotsC; i++) {
        if (!((rt.c_used >> i) & 1)) continue;
        const EventPlace& p = rt.c[i].place;
        const uint16_t id = static_cast<uint16_t>(p.id);
        // Ids 0x5000 to 0x5FFF pass the first test. The unit bounds keep uz * 16 + ux below 256,
        // inside the block's item array.
        if ((id >> 12) != 5 || p.unit_x >= 16 || p.unit_z >= 16) continue;
        const int32_t bx = static_cast<int32_t>(p.block_x), bz = static_cast<int32_t>(p.block_z);
        const int32_t ux = static_cast<int32_t>(p.unit_x), uz = static_cast<int32_t>(p.unit_z);
        // A structure still standing is left as it is; a missing one is put back (mode 0).
        const uint16_t* items = field_town_put_items(bx, bz);
        if (items != nullptr && items[uz * 16 + ux] == id) continue;
        field_town_item_put(id, bx, bz, ux, uz, 0);
    }
}

// The pending record: villager id, per-player seen bits, the start date-time.
namespace {
// The 12-byte record has the villager id in bytes 0 and 1, the seen bits in 2 and 3, and the date
// from byte 4.
RtcDateTime* pending_date() { return reinterpret_cast<RtcDateTime*>(common_data.save.pending + 4); }
uint16_t pending_seen() {
    uint16_t v = 0;
    std::memcpy(&v, common_data.save.pending + 2, 2);
    return v;
}
// A record of twelve zero bytes counts as none, which is the state event_clear_pending_real
// leaves.
bool pending_set() {
    for (int i = 0; i < 12; i++)
        if (common_data.save.pending[i] != 0) return true;
    return false;
}
} // namespace

void event_clear_pending_real(void) { std::memset(common_data.save.pending, 0, 12); }

// Holds through day 6 after the start date; from day 7 event_pending_guest_due takes over.
int32_t event_pending_running(void) {
    if (!pending_set()) return 0;
    return rtc_days_between(pending_date(), &game_clock().now) < 7;
}

// A start date ahead of the clock would give a negative count, so it is answered as 0, like a
// missing or invalid record.
int32_t event_pending_days(void) {
    if (!pending_set() || !rtc_is_valid(pending_date())) return 0;
    const int32_t days = rtc_days_between(pending_date(), &game_clock().now);
    return days > 0 ? days : 0;
}

uint16_t event_pending_villager(void) {
    uint16_t id = 0;
    std::memcpy(&id, common_data.save.pending, 2);
    return id;
}

// Due from day 7 on, for players 0 to 3 whose seen bit is still clear. event_pending_mark_player
// sets that bit, so a player is asked for once per record.
int32_t event_pending_guest_due(void) {
    const int32_t player = common_data.rt.player_no;
    if (player >= 4 || !pending_set() || !rtc_is_valid(pending_date())) return 0;
    if ((pending_seen() >> player) & 1) return 0;
    return rtc_days_between(pending_date(), &game_clock().now) >= 7 ? 1 : 0;
}

// Adds the player's bit to those already set: with 0x1 stored, player 2 makes it 0x5. Other player
// numbers are ignored.
void event_pending_mark_player(int32_t player) {
    if (player < 0 || player >= 4) return;
    const uint16_t seen = static_cast<uint16_t>(pending_seen() | (1u << player));
    std::memcpy(common_data.save.pending + 2, &seen, 2);
}

// The record goes after 60 days, or sooner once the seen bits of all four players are set.
void event_pending_expire_real(void) {
    if (!pending_set()) return;
    const bool expired = rtc_days_between(pending_date(), &game_clock().now) >= 60;
    const bool all_seen = (pending_seen() & 0xF) == 0xF;
    if (expired || all_seen) event_clear_pending_real();
}

// The control actors' event data block: cleared, with its five player identities.
void event_records_init_real(uint8_t* block) {
    if (block == nullptr) return;
    // The block must be at least as large as common_data.save.control_events, since that size is
    // cleared whatever was passed in.
    std::memset(block, 0, sizeof common_data.save.control_events);
    // Has to follow the memset, which would overwrite the cleared identities.
    player_id_clear_n(block + kEventBlockPlayers, 5);
}

// The 576-byte event record: a person, a design, a kept counter byte, a day counter and a start
// date.
namespace {
uint8_t* event_record() { return common_data.save.event_diary; }
RtcDateTime* event_record_date() { return reinterpret_cast<RtcDateTime*>(event_record() + kEventRecordDate); }
// A record holds a date once one was stored: a cleared record (every byte 0xFF) or a zeroed one
// holds none.
bool event_record_dated() { return rtc_is_valid(event_record_date()) != 0; }
} // namespace

void event_records_clear_real(void) {
    uint8_t* r = event_record();
    // Read out before the memset, as this byte must survive the clearing.
    const uint8_t kept = r[kEventRecordKept];
    std::memset(r, 0, sizeof common_data.save.event_diary);
    r[kEventRecordKept] = kept;
    player_id_clear(r);
    *event_record_date() = kRtcEmpty;
}

// Goes by the record's own day counter (0 to 9 is running), whereas event_timer_expire goes by the
// clock and clears the record 7 days after its date.
int32_t event_timer_running(void) { return event_record_dated() && event_record()[kEventRecordDayCount] < 10 ? 1 : 0; }

// An undated record is left alone, so a cleared one is not cleared again.
void event_timer_expire(void) {
    if (event_record_dated() && rtc_days_between(event_record_date(), &game_clock().now) >= 7)
        event_records_clear_real();
}
