/*
 * Chooses the villagers who take part in a town event, tells where its characters stand, and swaps
 * actor ids with event role ids. An event type is first turned into a row of kPlacements, and the
 * same row number finds the loaded layout in event_npc_layout_data. event_npc_choose fills a
 * participant list of town slots, with 255 for a gap, and event_npc_refresh repairs one after
 * villagers have left. The queries about participants read the list kept in the active event's
 * slot data. The swaps are remembered in the event slots, so a later call with an id found there
 * takes its stored value.
 */
#include "game/m_lib.h"
#include "assets/data_file.h"
#include "assets/data_tables.h"
#include "game/m_npc_event.h"

#include "game/module_entry_points.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_land.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/svc_messages.h"

#include <cstdlib>
#include <cstring>

// Rows run parallel to kPlacements. A row stays null until its data is loaded, and entry_at then
// reports failure.
const EventNpcLayoutData* event_npc_layout_data[kEventNpcTypes] = {};

namespace {

// Participants is the length of the event's villager list and positions the number of entries in
// each layout, which can be larger.
struct Placement {
    int32_t type;
    uint8_t participants; // 0: no placement record
    uint8_t positions;
    uint32_t rule;
};

constexpr uint32_t kSingle = 0;
// Row order matters twice: it must match event_npc_layout_data, and event_npc_active_event takes
// the first flagged row. In the first row, type 32 has seven positions, of which only entries 0 to
// 3 can go through role substitution.
constexpr Placement kPlacements[kEventNpcTypes] = {{32, 4, 7, kEventNpcByTownBlock},
                                                   {20, 5, 8, kSingle},
                                                   {15, 5, 6, kSingle},
                                                   {13, 4, 7, kSingle},
                                                   {12, 5, 10, kSingle},
                                                   {14, 5, 6, kSingle},
                                                   {49, 0, 0, kSingle},
                                                   {1, 4, 8, kSingle},
                                                   {29, 4, 7, kEventNpcByTownBlock},
                                                   {54, 4, 7, kEventNpcByTownBlock},
                                                   {35, 4, 7, kSingle},
                                                   {43, 4, 5, kEventNpcByTownBlock},
                                                   {56, 5, 9, kSingle},
                                                   {64, 4, 8, kEventNpcByTownBlock},
                                                   {3, 1, 1, kSingle},
                                                   {7, 4, 6, kSingle},
                                                   {37, 4, 5, kEventNpcByTownBlock}};
// The row of type 49, which has no participants or positions. event_npc_table_find returns it, but
// event_npc_table_index gives -1 for it.
constexpr int32_t kHostIndex = 6;
constexpr int32_t kParticipantKind = 15;

// An event's layouts hold an id and a unit position (x, z) for each of its positions.
bool layouts_hold_positions(const void* record, uint32_t index, std::string& reason) {
    // The record is the table's pointer element, not the layout itself, hence the extra
    // dereference. A null row passes, as an event may have no data.
    const EventNpcLayoutData* data = *static_cast<const EventNpcLayoutData* const*>(record);
    if (data == nullptr || index >= static_cast<uint32_t>(kEventNpcTypes)) return true;
    const uint64_t positions = kPlacements[index].positions;
    for (int32_t l = 0; l < kEventNpcLayouts; l++) {
        // Both arrays are measured in positions: an id takes two bytes, and so does an x, z pair.
        // An event of seven positions needs at least 14 bytes in each array; a null array is not
        // counted as short.
        const uint64_t ids = data_file_bytes_at(data->ids[l]) / sizeof(uint16_t);
        const uint64_t units = data_file_bytes_at(data->positions[l]) / 2;
        if ((data->ids[l] == nullptr || ids >= positions) && (data->positions[l] == nullptr || units >= positions))
            continue;
        reason = "layout " + std::to_string(l) + " of an event of " + std::to_string(positions) + " positions holds " +
                 std::to_string(std::min(data->ids[l] == nullptr ? positions : ids,
                                         data->positions[l] == nullptr ? positions : units));
        return false;
    }
    return true;
}

bool has_record(int32_t index) { return index >= 0 && index < kEventNpcTypes && kPlacements[index].participants != 0; }

// Expects a valid row. Only events placed by town block use the block's layout type; the others,
// and a type out of range, use layout 0.
int32_t current_layout(int32_t index) {
    if (kPlacements[index].rule != kEventNpcByTownBlock) return 0;
    const int32_t n = field_town_layout_block_type_no();
    return n >= 0 && n < kEventNpcLayouts ? n : 0;
}

// Each output may be null, and none is written on failure. Coordinates are stored in pairs, so
// entry 3 has its x at index 6 and its z at 7.
bool entry_at(int32_t index, int32_t i, uint16_t* id, int32_t* x, int32_t* z) {
    if (!has_record(index) || i < 0 || i >= kPlacements[index].positions) return false;
    const EventNpcLayoutData* data = event_npc_layout_data[index];
    const int32_t layout = current_layout(index);
    if (data == nullptr || data->ids[layout] == nullptr || data->positions[layout] == nullptr) return false;
    if (id != nullptr) *id = data->ids[layout][i];
    if (x != nullptr) *x = data->positions[layout][2 * i];
    if (z != nullptr) *z = data->positions[layout][2 * i + 1];
    return true;
}

bool remembers_player(int32_t slot) {
    const uint8_t* player = common_data.rt.player_record;
    return player != nullptr &&
           npc_find_player_memory(player, npc_town_record(slot) + kVrMemories, kVillagerMemories) >= 0;
}

// Leaves out villagers who do not know the current town player, lowest index first, while more
// than `needed` would still remain.
int32_t prune(int32_t* set, int32_t n, int32_t needed) {
    // For a visiting player the set is left whole. Otherwise removal stops at needed + 1, so that
    // a random choice still has one to spare: of ten villagers with four needed, at most five are
    // taken out.
    if (n <= needed || mLd_player_is_visitor()) return n;
    for (int32_t i = 0; i < n && n - 1 > needed;) {
        if (remembers_player(set[i])) {
            i++;
            continue;
        }
        // The next villager moves into place i, so i is not advanced after a removal. The
        // remaining order is kept.
        std::memmove(set + i, set + i + 1, sizeof(int32_t) * (n - i - 1));
        n--;
    }
    return n;
}

bool in_list(const uint8_t* list, int32_t n, int32_t slot) {
    for (int32_t i = 0; i < n; i++)
        if (list[i] == slot) return true;
    return false;
}

void substitute_role(uint16_t* name_id, int32_t index, int32_t villager_index, int32_t i) {
    const int32_t s = npc_event_slot_by_id(*name_id);
    // An id already in an event slot is replaced by that slot's value, and no new slot is set.
    if (s >= 0) {
        *name_id = npc_runtime().event_slots[s].value;
        return;
    }
    uint16_t role;
    // Entries past the participant count keep their id, as do those without loaded layout data.
    if (i >= kPlacements[index].participants || !entry_at(index, i, &role, nullptr, nullptr)) return;
    const EventNpcLayoutData* data = event_npc_layout_data[index];
    const bool part = ((data->participant_mask >> i) & 1) != 0;
    uint16_t clothing = 0;
    // Clothing is given only to masked participants of an event with a nonzero base. Kind group 0
    // takes the item after the base: base 100 gives 101 for that group and 100 for the others.
    // Kind 6 stands in when the villager index is not a town slot.
    if (part && data->role_clothing != 0) {
        const int32_t kind =
            villager_index >= 0 && villager_index < kTownVillagers ? npc_town_record(villager_index)[kVidKind] : 6;
        clothing = static_cast<uint16_t>(data->role_clothing + (npc_kind_group(kind) == 0 ? 1 : 0));
    }
    // The slot must be set before the id is overwritten, because it records the original id. An
    // entry outside the participant mask passes the role itself as the second value.
    npc_event_slot_set(role, part ? *name_id : role, *name_id, clothing);
    *name_id = role;
}

void substitute_host(uint16_t* name_id) {
    const int32_t s = npc_event_slot_by_id(*name_id);
    if (s >= 0) {
        *name_id = npc_runtime().event_slots[s].value;
        return;
    }
    // With no free slot the id is left unchanged. Otherwise the slot number makes the host id
    // unique: slot 2 gives 0xD022.
    const int32_t free = npc_event_slot_first_free();
    if (free < 0) return;
    const uint16_t host = static_cast<uint16_t>(0xD020 + free);
    npc_event_slot_set(host, host, *name_id, 0);
    *name_id = host;
}

} // namespace

void event_npc_data_tables(void) {
    // The type string must follow the fields of EventNpcLayoutData in order and width, or the
    // loaded data would not fit the struct.
    data_type<EventNpcLayoutData>("EventNpcLayoutData", "u16 u16 ref:u16[8] ref:u8[8]");
    data_table("event_npc_layout_data", "ref:EventNpcLayoutData", event_npc_layout_data);
    data_table_check_at("event_npc_layout_data", layouts_hold_positions);
}

int32_t event_npc_table_find(int32_t type) {
    for (int32_t i = 0; i < kEventNpcTypes; i++)
        if (kPlacements[i].type == type) return i;
    return -1;
}

// Narrower than event_npc_table_find: a row without a placement record counts as not found, so
// callers may use the result for positions and participants.
int32_t event_npc_table_index(int32_t type) {
    const int32_t i = event_npc_table_find(type);
    return has_record(i) ? i : -1;
}

int32_t event_npc_active_event(void) {
    for (const Placement& p : kPlacements)
        if (event_is_flagged(p.type, 1)) return p.type;
    return -1;
}

uint32_t event_npc_layout_rule(int32_t index) { return has_record(index) ? kPlacements[index].rule : 0; }
// A row without a record gets 4, the same as an event not placed by town block, so the result does
// not show that the row is valid.
uint32_t event_npc_landmark_kind(int32_t index) {
    return has_record(index) && kPlacements[index].rule == kEventNpcByTownBlock ? 0x8000u : 4u;
}
int32_t event_npc_position_count(int32_t index) { return has_record(index) ? kPlacements[index].positions : 0; }
int32_t event_npc_participant_count(int32_t index) { return has_record(index) ? kPlacements[index].participants : 0; }

int32_t event_npc_entry(int32_t type, int32_t i, uint16_t* id, int32_t* unit_x, int32_t* unit_z) {
    return entry_at(event_npc_table_index(type), i, id, unit_x, unit_z) ? 1 : 0;
}

int32_t event_npc_entry_position(int32_t index, int32_t i, int32_t* x, int32_t* z) {
    if (index > 16) return 0;
    return entry_at(index, i, nullptr, x, z) ? 1 : 0;
}

// Hands out the event slot's own pointer without copying the list. On 0 the outputs are not
// written, so a caller must test the result before reading them.
int32_t event_npc_participants(uint8_t** list, int32_t* count) {
    const int32_t type = event_npc_active_event();
    const int32_t index = event_npc_table_index(type);
    if (index < 0) return 0;
    uint8_t* data = event_slot_data(type, kParticipantKind);
    if (data == nullptr) return 0;
    if (list != nullptr) *list = data;
    if (count != nullptr) *count = kPlacements[index].participants;
    return 1;
}

int32_t event_npc_random_participant(uint16_t* name_id) {
    uint8_t* list;
    int32_t n;
    if (name_id == nullptr || !event_npc_participants(&list, &n)) return 0;
    int32_t slots[kTownVillagers], m = 0;
    // Gaps of 255 and slots whose villager has gone are dropped before the draw, so the remaining
    // participants have equal odds.
    for (int32_t i = 0; i < n; i++)
        if (list[i] < kTownVillagers && !npc_record_is_empty(npc_town_record(list[i]))) slots[m++] = list[i];
    if (m == 0) return 0;
    *name_id = npc_record_id(npc_town_record(slots[random_below(m)]));
    return 1;
}

int32_t event_npc_is_participant(uint16_t name_id) {
    uint8_t* list;
    int32_t n;
    if (!npc_id_is_villager(name_id) || !event_npc_participants(&list, &n)) return 0;
    for (int32_t i = 0; i < n; i++)
        if (list[i] < kTownVillagers && npc_record_id(npc_town_record(list[i])) == name_id) return 1;
    return 0;
}

// Draws without putting back, so no villager is listed twice. With three villagers for five
// places, the first three places are filled and the last two stay 255.
void event_npc_choose(uint8_t* list, int32_t type) {
    const int32_t index = event_npc_table_index(type);
    if (list == nullptr || index < 0) return;
    const int32_t places = kPlacements[index].participants;
    int32_t set[kTownVillagers], n = 0;
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (!npc_record_is_empty(npc_town_record(i))) set[n++] = i;
    n = prune(set, n, places);
    std::memset(list, 255, places);
    for (int32_t p = 0; p < places && n > 0; p++) {
        const int32_t k = random_below(n);
        list[p] = static_cast<uint8_t>(set[k]);
        std::memmove(set + k, set + k + 1, sizeof(int32_t) * (n - k - 1));
        n--;
    }
}

// Participants who still live in town keep their places. A list of 2, 7, 255, 4 whose villager 7
// has left becomes 2, 255, 255, 4, and the two gaps are then filled if villagers remain.
void event_npc_refresh(uint8_t* list, int32_t type) {
    const int32_t index = event_npc_table_index(type);
    if (list == nullptr || index < 0) return;
    const int32_t places = kPlacements[index].participants;
    int32_t gaps = 0;
    for (int32_t p = 0; p < places; p++) {
        if (list[p] < kTownVillagers && npc_record_is_empty(npc_town_record(list[p]))) list[p] = 255;
        if (list[p] == 255) gaps++;
    }
    int32_t set[kTownVillagers], n = 0;
    // Villagers already listed are left out, so filling a gap cannot enter one twice.
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (!npc_record_is_empty(npc_town_record(i)) && !in_list(list, places, i)) set[n++] = i;
    n = prune(set, n, gaps);
    // Gaps are filled in ascending slot order, not at random as in event_npc_choose.
    for (int32_t p = 0, k = 0; p < places && k < n; p++)
        if (list[p] == 255) list[p] = static_cast<uint8_t>(set[k++]);
}

// Uses the wider lookup so that the host row is reached. The 0 returned means that the type is
// known, not that the id was changed.
int32_t event_npc_run(uint16_t* name_id, int32_t type, int32_t villager_index, int32_t entry_index) {
    const int32_t index = event_npc_table_find(type);
    if (index < 0 || name_id == nullptr) return -1;
    if (index == kHostIndex)
        substitute_host(name_id);
    else
        substitute_role(name_id, index, villager_index, entry_index);
    return 0;
}

int32_t event_npc_near_entry(int32_t unit_x, int32_t unit_z) {
    const int32_t index = event_npc_table_index(event_npc_active_event());
    if (index < 0) return 0;
    // The first matching position decides. Ids whose top four bits are 5 are tested by the area of
    // their structure and give 2; the others give 1 within one unit on both axes, so a character
    // at (10, 10) is near (11, 9) but not (12, 10).
    for (int32_t i = 0; i < kPlacements[index].positions; i++) {
        uint16_t id;
        int32_t x, z;
        if (!entry_at(index, i, &id, &x, &z)) continue;
        if ((id >> 12) == 5) {
            if (field_structure_covers_unit(unit_x, unit_z, id, x, z)) return 2;
        } else if (std::abs(unit_x - x) <= 1 && std::abs(unit_z - z) <= 1) {
            return 1;
        }
    }
    return 0;
}

void npc_event_services(MessageServices& s) {
    s.event_random_participant = [](uint16_t* id) -> int32_t { return event_npc_random_participant(id); };
}
