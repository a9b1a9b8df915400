// Villager home positions in world space, the present marks, the event-villager and guest slots
// and the display item chosen for each villager.
#include "game/m_lib.h"
#include "game/m_field_make.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/module_entry_points.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_npc_event.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/svc_messages.h"

#include <algorithm>
#include <cstring>

const NpcHouseRowData* npc_house_rows = npc_house_table;

namespace {

// Three inputs pass unchanged: 0, the range 0x2400 to 0x24FE, and 0xFE20. Everything else falls
// back to 0x2400, so 0x24FF becomes 0x2400.
uint16_t slot_clothing(uint16_t clothing) {
    if (clothing == 0 || (clothing >= 0x2400 && clothing <= 0x24FE) || clothing == 0xFE20) return clothing;
    return 0x2400;
}

// Only the high byte counts: the registering code writes 256 (0x0100), which reads as used, while
// a value such as 0x00FF would still read as free.
bool slot_used(uint16_t use) { return (use >> 8) != 0; }

// The ranges are inclusive and lie wholly within item class 1 (4096 to 8191), so class 3 furniture
// is never excluded.
bool excluded_display_item(uint16_t item) {
    return (item >= 5552 && item <= 7079) || (item >= 7112 && item <= 7559) || (item >= 7916 && item <= 8015) ||
           (item >= 7592 && item <= 7667);
}

} // namespace

// The non-zero defaults are written after the memset, which would wipe them otherwise. A null
// array is ignored.
void npc_clear_home_slots(NpcHomePosition* slots, int32_t n) {
    if (slots == nullptr) return;
    for (int32_t i = 0; i < n; i++) {
        NpcHomePosition& h = slots[i];
        std::memset(&h, 0, sizeof h);
        h.second = 0xFFFF;
        quest_header_clear(h.errand_header);
        std::memset(h.house, 255, sizeof h.house);
        h.item_grid = 203;
    }
}

// For an empty record or a home block of 255 the slot is left exactly as it was, so a caller that
// wants no stale data must clear it first, as npc_day_home_positions does.
void npc_home_position_of(NpcHomePosition* home, const uint8_t* record) {
    const uint16_t id = npc_record_id(record);
    if (id == 0 || record[kVrHomeBlockX] == 255) return;
    NpcHomePosition& h = *home;
    h.villager_id = id;
    // A block is 16 units of 40, or 640, and the extra 20 reaches the middle of the unit: block 2,
    // unit 5 gives 1280 + 200 + 20 = 1500. The z unit in the record is the door row, one below the
    // middle of the house.
    h.home[0] = record[kVrHomeBlockX] * 640.0f + record[kVrHomeUnitX] * 40.0f + 20.0f;
    // The height stays 0 until npc_home_heights samples the ground.
    h.home[1] = 0.0f;
    h.home[2] = record[kVrHomeBlockZ] * 640.0f + record[kVrHomeUnitZ] * 40.0f + 20.0f;
    std::memcpy(h.current, h.home, sizeof h.home);
    h.present = 1;
    h.display_item = 0;
    // The id's offset from 0xE000 is the row number in the house table. The class test and the
    // upper bound must both pass before it is used as an index.
    const int32_t n = id - 0xE000;
    if (npc_house_rows != nullptr && npc_id_is_villager(id) && n < kVillagerNumbers) {
        const NpcHouseRowData& row = npc_house_rows[n];
        h.house[0] = row.a;
        h.house[1] = row.b;
        h.house[2] = row.wall;
        h.house[3] = row.floor;
        h.item_grid = row.grid;
        h.second_grid = row.second_grid;
    }
}

void npc_fill_home_positions(void) {
    for (int32_t i = 0; i < kTownVillagers; i++) npc_home_position_of(&npc_runtime().homes[i], npc_town_record(i));
}

// The clear has to precede the fill, because the fill skips villagers without a home and would
// leave yesterday's position in their slots. The island slot is cleared as well but gets no
// position here.
void npc_day_home_positions(void) {
    npc_clear_home_slots(npc_runtime().homes, kTownVillagers);
    npc_fill_home_positions();
    npc_clear_home_slots(&npc_runtime().homes[kNpcIslandPosition], 1);
}

// Replaces only the height of each home, so the x and z from npc_fill_home_positions must already
// be in place. Slots with id 0 hold no position and are skipped.
void npc_home_heights(void) {
    for (int32_t i = 0; i < kTownVillagers; i++) {
        NpcHomePosition& h = npc_runtime().homes[i];
        if (h.villager_id == 0) continue;
        const Vec3f at{h.home[0], h.home[1], h.home[2]};
        h.home[1] = m_collision_bg_ground_height_flat(&at, 0.0f);
    }
}

// Once the player has been stung the marks stay as they are.
void npc_mark_present(void) {
    if (common_data.rt.player.player_stung_mark == 1) return;
    // The mark is bit 0 of talk_flags and is ORed in, which keeps the other bits. Slot i of homes
    // belongs to town record i.
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (!npc_record_is_free(npc_town_record(i))) npc_runtime().homes[i].talk_flags |= 1;
    if (!npc_record_is_free(npc_island_record())) npc_runtime().homes[kNpcIslandPosition].talk_flags |= 1;
}

namespace {
// The first unused slot, or the used one of a name id; -1 when none.
template <typename Slot, size_t N>
int32_t first_free(const Slot (&slots)[N]) {
    for (size_t i = 0; i < N; i++)
        if (!slot_used(slots[i].use)) return static_cast<int32_t>(i);
    return -1;
}
template <typename Slot, size_t N>
int32_t slot_by_id(const Slot (&slots)[N], uint16_t name_id) {
    for (size_t i = 0; i < N; i++)
        if (slot_used(slots[i].use) && slots[i].name_id == name_id) return static_cast<int32_t>(i);
    return -1;
}
} // namespace

int32_t npc_event_slot_first_free(void) { return first_free(npc_runtime().event_slots); }
int32_t npc_event_slot_by_id(uint16_t name_id) { return slot_by_id(npc_runtime().event_slots, name_id); }

// Returns 0 and changes nothing when all slots are used. It does not look for an existing entry,
// so a name id set twice takes two slots and the lookup by id finds the lower one.
int32_t npc_event_slot_set(uint16_t name_id, uint16_t value, uint16_t villager_id, uint16_t clothing) {
    const int32_t i = npc_event_slot_first_free();
    if (i < 0) return 0;
    npc_runtime().event_slots[i] = NpcEventSlot{name_id, value, villager_id, slot_clothing(clothing), 256};
    return 1;
}

// An index out of range is ignored, so the -1 of a failed lookup can be passed in directly.
void npc_event_slot_clear(int32_t index) {
    if (index >= 0 && index < kNpcEventSlots) npc_runtime().event_slots[index] = NpcEventSlot{};
}

void npc_event_slots_clear_all(void) {
    for (int32_t i = 0; i < kNpcEventSlots; i++) npc_event_slot_clear(i);
}

int32_t npc_guest_slot_first_free(void) { return first_free(npc_runtime().guests); }
int32_t npc_guest_slot_by_id(uint16_t name_id) { return slot_by_id(npc_runtime().guests, name_id); }

// A guest slot carries a whole villager record besides its ids, so the record is cleared too.
// Setting use to 0 is what makes the slot free again.
void npc_guest_slot_clear(int32_t index) {
    if (index < 0 || index >= kNpcGuestSlots) return;
    NpcGuestSlot& s = npc_runtime().guests[index];
    s.name_id = s.villager_id = s.clothing = s.use = 0;
    npc_record_clear(s.record);
}

void npc_guest_slots_clear(void) {
    for (int32_t i = 0; i < kNpcGuestSlots; i++) npc_guest_slot_clear(i);
}

namespace {
// Claims the slot at once by setting use, before its record holds anything. The caller must then
// fill the record and set the clothing; null means that no slot was free.
NpcGuestSlot* guest_open(uint16_t name_id, uint16_t villager_id) {
    const int32_t i = npc_guest_slot_first_free();
    if (i < 0) return nullptr;
    NpcGuestSlot& s = npc_runtime().guests[i];
    s.name_id = name_id;
    s.villager_id = villager_id;
    s.use = 256;
    return &s;
}
void fresh_record(uint8_t* record, uint16_t villager_id) {
    npc_record_clear(record);
    npc_record_fill(record, villager_id);
}
// Clothing 0 means the villager's own, read from offset 0x8E4 of the guest record, so the record
// has to be filled before this runs.
void set_guest_clothing(NpcGuestSlot& s, uint16_t clothing) {
    s.clothing = clothing == 0 ? u16_at(s.record + 0x8E4) : slot_clothing(clothing);
}
} // namespace

// A villager who lives in town joins with the contents of the town record; anyone else gets a
// newly filled one. The first matching town record ends the search.
int32_t npc_guest_register_in(uint16_t name_id, uint16_t villager_id, uint16_t clothing) {
    NpcGuestSlot* s = guest_open(name_id, villager_id);
    if (s == nullptr) return 0;
    const uint8_t* town = nullptr;
    for (int32_t i = 0; i < kTownVillagers && town == nullptr; i++)
        if (npc_record_id(npc_town_record(i)) == villager_id) town = npc_town_record(i);
    if (town != nullptr)
        npc_record_copy(s->record, town);
    else
        fresh_record(s->record, villager_id);
    set_guest_clothing(*s, clothing);
    return 1;
}

// Unlike npc_guest_register_in this ignores the town records, so even a resident starts from a new
// record. A memory of the player is added only when guest_memory_flag is 1 and a player record is
// present.
int32_t npc_guest_register_fresh(uint16_t name_id, uint16_t villager_id, uint16_t clothing) {
    NpcGuestSlot* s = guest_open(name_id, villager_id);
    if (s == nullptr) return 0;
    fresh_record(s->record, villager_id);
    set_guest_clothing(*s, clothing);
    const uint8_t* player = common_data.rt.player_record;
    if (npc_runtime().guest_memory_flag == 1 && player != nullptr) {
        const int32_t m = npc_memory_choose_slot(s->record);
        npc_memory_start(s->record, m, player);
        // The time is written after npc_memory_start, so the start cannot overwrite it.
        std::memcpy(npc_memory(s->record, m) + 0x14, &game_clock().now, sizeof(RtcDateTime));
    }
    return 1;
}

// Record and home slot share the index, so the match in the town records leads straight to the
// item. The result is 0 both for an unknown villager and for one without a chosen item.
uint16_t npc_display_item_of(const uint8_t* villager_id) {
    if (villager_id == nullptr) return 0;
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (npc_id_equal(npc_town_record(i), villager_id)) return npc_runtime().homes[i].display_item;
    return 0;
}

// Searches the home slots and not the records, so they must have been filled. Any n other than 0
// selects the second grid; -1 means the villager has no slot.
int32_t npc_home_room_layout(uint16_t villager_id, int32_t n) {
    if (villager_id == 0) return -1;
    for (int32_t i = 0; i < kTownVillagers; i++) {
        const NpcHomePosition& h = npc_runtime().homes[i];
        if (h.villager_id == villager_id) return n == 0 ? h.item_grid : h.second_grid;
    }
    return -1;
}

namespace {

// Each non-empty town record's display item: one furniture item (class 1 or 3, outside the
// excluded ranges) picked at random from the first 10 rows of 10 of its home's item grid, read
// through `code_at` (null grid: none).
template <typename GridOf, typename CodeAt>
void pick_display_items(GridOf&& grid_of, CodeAt&& code_at) {
    for (int32_t i = 0; i < kTownVillagers; i++) {
        if (npc_record_is_empty(npc_town_record(i))) continue;
        NpcHomePosition& h = npc_runtime().homes[i];
        const auto* grid = grid_of(h.item_grid);
        if (grid == nullptr) {
            h.display_item = 0;
            continue;
        }
        // The two loops visit 10 x 10 units, so 100 entries always suffice. An item that stands on
        // several units is entered several times and is more likely to be drawn.
        uint16_t candidates[100];
        int32_t n = 0;
        for (int32_t r = 0; r < 10; r++)
            for (int32_t c = 0; c < 10; c++) {
                // Grid rows are 16 units apart although only the first 10 columns are read: row 2,
                // column 3 is unit 35.
                const uint16_t item = code_at(grid, r * 16 + c);
                const int32_t cls = item >> 12;
                if ((cls == 1 || cls == 3) && !excluded_display_item(item)) candidates[n++] = item;
            }
        h.display_item = n > 0 ? candidates[random_below(n)] : 0;
    }
}

} // namespace

// The grids are packed at 160 codes each, and `base` is the number of the first. With base 200,
// item grid 203 starts at code 480. A number below base uses the first grid, one past the end
// gives no item. The highest unit read is 9 * 16 + 9 = 153, which stays inside a grid.
void npc_pick_display_items(const uint16_t* grids, int32_t base, int32_t count) {
    if (grids == nullptr || count <= 0) return;
    pick_display_items(
        [&](int32_t item_grid) -> const uint16_t* {
            const int32_t g = std::max(item_grid - base, 0);
            return g < count ? grids + g * 160 : nullptr;
        },
        [](const uint16_t* grid, int32_t unit) { return grid[unit]; });
}

// The untyped pointer must be a FieldLayoutIndex; null leaves the display items as they were.
void npc_room_setup_real(const void* layout_index, uint16_t) {
    const auto* index = static_cast<const FieldLayoutIndex*>(layout_index);
    if (index == nullptr) return;
    pick_display_items([&](int32_t item_grid) { return index->record(static_cast<uint16_t>(item_grid)); },
                       [](const uint8_t* record, int32_t unit) { return field_layout_code(record, unit); });
}

namespace {
// The first free of spawn entries 0-14 of block (0, 0) of the house scene takes the owner.
void owner_entry(uint16_t villager_id, int32_t slot) {
    field_block* block = field_block_at(0, 0);
    if (block == nullptr) return;
    for (int32_t i = 0; i < 15; i++) {
        FieldActorRecord& r = block->records[i];
        if (r.code != 0) continue;
        r = FieldActorRecord{villager_id, 7, 4, static_cast<uint8_t>(slot), 0, -1};
        field_block_flag_set(i, 0, 0);
        return;
    }
}
} // namespace

// Each scene finds its owner differently: 6 uses the visited house, 31 the event's saved villager
// list, 48 the island record. In scene 6 nobody is entered while the owner takes part in the
// event, or when the id is not a current resident.
void npc_house_owner_setup(int32_t scene) {
    if (scene == 6) {
        const uint16_t id = npc_runtime().visited_house_id;
        if (event_npc_is_participant(id)) return;
        for (int32_t i = 0; i < kTownVillagers; i++)
            if (npc_id_is_villager(id) && npc_record_id(npc_town_record(i)) == id) owner_entry(id, i);
    } else if (scene == 31) {
        const uint8_t* list = event_slot_data(3, 15);
        // The first byte of the list is used as a town record index below, so it is checked
        // against the number of residents first.
        if (list == nullptr || list[0] >= kTownVillagers) return;
        uint16_t id = npc_record_id(npc_town_record(list[0]));
        // The id goes in by address, so the spawn entry gets whatever value event_npc_run leaves
        // in it.
        event_npc_run(&id, 3, list[0], 0);
        owner_entry(id, list[0]);
    } else if (scene == 48) {
        owner_entry(npc_record_id(npc_island_record()), 241);
    }
}

bool npc_name_at_position(uint8_t* name, const Vec3f* position) {
    int32_t column, row, ux, uz;
    if (name == nullptr || position == nullptr || !field_pos_to_block_and_unit(&column, &row, &ux, &uz, position))
        return false;
    // Tested before the town homes: in a block with this flag any position gives the island
    // villager's name.
    if (field_block_has_any_flag(column, row, 0x100000)) {
        npc_name_of(name, npc_island_record());
        return true;
    }
    for (int32_t i = 0; i < kTownVillagers; i++) {
        const uint8_t* r = npc_town_record(i);
        // The match is the unit left of the door, where npc_house_place writes 0xA012. A house
        // centred on unit (5, 6) is stored as x 5, z 7 and answers at (4, 7).
        if (!npc_has_home(r) || r[kVrHomeBlockX] != column || r[kVrHomeBlockZ] != row || r[kVrHomeUnitX] - 1 != ux ||
            r[kVrHomeUnitZ] != uz)
            continue;
        npc_name_of(name, r);
        return true;
    }
    return false;
}
