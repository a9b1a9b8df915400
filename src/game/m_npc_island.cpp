/*
 * Manages the island villager's room: which furniture stands in it, which player memory owns each
 * position and what was handed over today. A layout gives up to sixteen positions; the island
 * record holds an ownership mask per memory and four slot items, and the shared state holds a
 * working copy of them. Gifts go into the working copy first and reach the record at
 * npc_island_commit, which then rebuilds the copy. One owned item can also be held as pending for
 * its return. Position lookups need npc_island_layouts_build to have run, since without a layout
 * they find nothing.
 */
#include "game/m_lib.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_npc_island.h"

#include "actor/furniture/furniture_record.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_field_make.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_schedule.h"
#include "game/player_records.h"
#include "game/svc_furniture.h"
#include "game/svc_messages.h"

#include <cstring>

namespace {

// Entry i belongs to the i-th villager of class 2 in id order, and kSongs uses the same order, so
// neither table can be rearranged alone.
constexpr uint16_t kLayoutNumbers[kNpcIslandLayouts] = {592, 838, 882, 636, 746, 806, 624, 448, 922,
                                                        752, 708, 548, 724, 676, 908, 510, 814, 486};
constexpr uint16_t kSongs[kNpcIslandLayouts] = {0x2A10, 0x2A08, 0x2A06, 0x2A21, 0x2A1A, 0x2A0F, 0x2A07, 0x2A05, 0x2A2B,
                                                0x2A09, 0x2A31, 0x2A0D, 0x2A01, 0x2A2C, 0x2A28, 0x2A0A, 0x2A12, 0x2A2E};
constexpr uint16_t kPlaceholderFirst = 0xFEB3;
constexpr uint16_t kPlaceholderLast = 0xFEC2;

bool is_furniture(uint16_t item) { return (item >> 12) == 1 || (item >> 12) == 3; }
bool is_placeholder(uint16_t item) { return item >= kPlaceholderFirst && item <= kPlaceholderLast; }
// The sixteen placeholder codes are four groups of four facings: 0xFEB9 is 6 past the first, so
// group 1, facing 2. The group number is also the index of the slot item that fills it.
int32_t placeholder_group(uint16_t item) { return (item - kPlaceholderFirst) / 4; }
int32_t placeholder_facing(uint16_t item) { return (item - kPlaceholderFirst) % 4; }
// The facing is in the lowest two bits: 0x1006 becomes 0x1004.
uint16_t facing0(uint16_t item) { return static_cast<uint16_t>(item & ~3u); }

// The size class groups an item may fill: group 0 or 1 for size class 0, 2 for 1, 3 for 2.
bool group_takes(int32_t group, int32_t size_class) {
    if (size_class == 0) return group == 0 || group == 1;
    return size_class > 0 && size_class < 3 && group == size_class + 1;
}

uint8_t* record() { return npc_island_record(); }
uint8_t* slot_item_ptr(int32_t g) { return record() + kVrIslandItems + 2 * g; }
// Bit k of a memory's mask says that its player gave the item at position k. The index must be a
// valid memory, because npc_memory gives null for others.
uint16_t mask_of(int32_t m) { return u16_at(npc_memory(record(), m) + kPmIslandFurniture); }
void set_mask(int32_t m, uint16_t v) { set_u16(npc_memory(record(), m) + kPmIslandFurniture, v); }
bool memory_empty(int32_t m) { return player_id_is_empty(npc_memory(record(), m)) != 0; }

const NpcIslandLayout* layout() { return npc_island_layout_of(npc_record_id(record())); }

// The layout code of each position 0-15, and how many there are.
int32_t positions(uint16_t* codes) {
    const NpcIslandLayout* l = layout();
    int32_t n = 0;
    if (l == nullptr) return 0;
    // Positions are numbered in unit order, and the ownership masks in the record rely on those
    // numbers. npc_island_apply_layout must count the same way.
    for (int32_t u = 0; u < 256 && n < kNpcIslandPositions; u++)
        if (is_furniture(l->items[u]) || is_placeholder(l->items[u])) codes[n++] = l->items[u];
    return n;
}

// Finds the position the layout itself reserves for this item. With -1 the item can only go into a
// placeholder.
int32_t own_position(uint16_t item) {
    uint16_t codes[kNpcIslandPositions];
    const int32_t n = positions(codes);
    for (int32_t k = 0; k < n; k++)
        if (furniture_items_same(codes[k], item)) return k;
    return -1;
}

int32_t memory_of(const uint8_t* person) {
    return person == nullptr ? -1 : npc_find_player_memory(person, record() + kVrMemories, kVillagerMemories);
}

bool owned(int32_t k) { return npc_island_position_owner(k) >= 0; }

void clear_owner_bit(int32_t k) {
    const int32_t m = npc_island_position_owner(k);
    if (m >= 0) set_mask(m, static_cast<uint16_t>(mask_of(m) & ~(1u << k)));
}

// Guards the item functions: without a layout for the present villager, or for an item that is not
// furniture, they do nothing.
bool ready(uint16_t item) { return layout() != nullptr && is_furniture(item); }

// The item of position k at facing 0, a placeholder resolved to its slot item.
uint16_t position_item(const uint16_t* codes, int32_t k) {
    return is_placeholder(codes[k]) ? facing0(u16_at(slot_item_ptr(placeholder_group(codes[k])))) : facing0(codes[k]);
}

// Collects the positions that pass the test and draws one with equal chance; -1 when none passes,
// which also covers a missing layout.
template <typename Test>
int32_t random_position(Test test) {
    uint16_t codes[kNpcIslandPositions];
    const int32_t n = positions(codes);
    int32_t candidates[kNpcIslandPositions], c = 0;
    for (int32_t k = 0; k < n; k++)
        if (test(codes, k)) candidates[c++] = k;
    return c == 0 ? -1 : candidates[random_below(c)];
}

} // namespace

NpcIslandState& npc_island_state(void) {
    static NpcIslandState state{};
    return state;
}

// The target is cleared first, so if no villager of class 2 exists it is left cleared.
void npc_island_choose(uint8_t* target) {
    if (target == nullptr) return;
    npc_island_record_clear(target);
    uint16_t ids[kNpcIslandLayouts];
    int32_t n = 0;
    for (int32_t v = 0; v < kVillagerNumbers && n < kNpcIslandLayouts; v++)
        if (npc_villager_class(v) == 2) ids[n++] = static_cast<uint16_t>(0xE000 + v);
    if (n == 0) return;
    const uint16_t id = ids[random_below(n)];
    npc_record_fill(target, id);
    npc_arrival_mark(id);
    int32_t columns[2];
    field_island_columns(columns);
    const uint16_t* blocks = reinterpret_cast<const uint16_t*>(common_data.save.island + 0x14);
    // Looks through both island blocks for item 0x5851, whose unit becomes the home. If it is not
    // there, the home bytes stay as npc_record_fill left them.
    for (int32_t b = 0; b < 2; b++)
        for (int32_t u = 0; u < 256; u++)
            if (blocks[256 * b + u] == 0x5851) {
                target[kVrHomeBlockX] = static_cast<uint8_t>(columns[b]);
                target[kVrHomeBlockZ] = 8;
                target[kVrHomeUnitX] = static_cast<uint8_t>(u & 15);
                // One is added as for town houses, so the record holds the door row: unit 0x53
                // gives x 3, z 6.
                target[kVrHomeUnitZ] = static_cast<uint8_t>((u >> 4) + 1);
                return;
            }
}

void npc_island_layouts_build(const FieldLayoutIndex* index) {
    NpcIslandState& s = npc_island_state();
    s.layout_count = 0;
    std::memset(s.layouts, 0, sizeof s.layouts);
    int32_t slot = 0;
    for (int32_t v = 0; v < kVillagerNumbers && slot < kNpcIslandLayouts; v++) {
        if (npc_villager_class(v) != 2) continue;
        // The slot advances even if the layout turns out to be missing, which keeps later
        // villagers lined up with their layout numbers and songs.
        const uint16_t number = kLayoutNumbers[slot++];
        const uint8_t* entry = index != nullptr && number >= index->first ? index->record(number) : nullptr;
        if (entry == nullptr) continue;
        NpcIslandLayout& l = s.layouts[slot - 1];
        // The count reaches up to the last layout found, so skipped slots may lie below it. Their
        // villager id is 0.
        s.layout_count = slot;
        for (int32_t u = 0; u < 256; u++) l.items[u] = field_layout_code(entry, u);
        l.villager_id = static_cast<uint16_t>(0xE000 + v);
        // These stand when there is no house table, and match the fallback in
        // npc_island_wall_floor.
        l.wall = 8;
        l.floor = 32;
        if (npc_house_rows != nullptr) {
            l.wall = npc_house_rows[v].wall;
            l.floor = npc_house_rows[v].floor;
        }
    }
}

// Id 0 is refused because skipped slots hold it. The pointer leads into the shared state, and the
// next build rewrites what it points to.
const NpcIslandLayout* npc_island_layout_of(uint16_t villager_id) {
    if (villager_id == 0) return nullptr;
    const NpcIslandState& s = npc_island_state();
    for (int32_t i = 0; i < s.layout_count; i++)
        if (s.layouts[i].villager_id == villager_id) return &s.layouts[i];
    return nullptr;
}

void npc_island_wall_floor(uint16_t villager_id, uint32_t* wall, uint32_t* floor) {
    const NpcIslandLayout* l = npc_island_layout_of(villager_id);
    *wall = l != nullptr ? l->wall : 8;
    *floor = l != nullptr ? l->floor : 32;
}

// Returns the lowest memory that holds bit k. Empty memories are passed over, so a mask left in
// one does not count as ownership.
int32_t npc_island_position_owner(int32_t k) {
    if (k < 0 || k > 15 || npc_record_is_free(record())) return -1;
    for (int32_t m = 0; m < kVillagerMemories; m++)
        if (!memory_empty(m) && ((mask_of(m) >> k) & 1)) return m;
    return -1;
}

int32_t npc_island_owned_count(void) {
    int32_t n = 0;
    for (int32_t k = 0; k < kNpcIslandPositions; k++) n += owned(k) ? 1 : 0;
    return n;
}

// This and npc_island_lacks_furniture are not opposites: both are false when the item is not
// furniture or no layout exists.
bool npc_island_has_furniture(uint16_t item) { return ready(item) && own_position(item) >= 0; }
bool npc_island_lacks_furniture(uint16_t item) { return ready(item) && own_position(item) < 0; }

// The layout's own position wins; otherwise it is the first placeholder that fits the size,
// whether or not it is occupied.
int32_t npc_island_position_of(uint16_t item) {
    if (!ready(item)) return -1;
    const int32_t own = own_position(item);
    if (own >= 0) return own;
    uint16_t codes[kNpcIslandPositions];
    const int32_t n = positions(codes);
    const int32_t size = furniture_item_size_class(item);
    for (int32_t k = 0; k < n; k++)
        if (is_placeholder(codes[k]) && group_takes(placeholder_group(codes[k]), size)) return k;
    return -1;
}

// Asks the working copy, so gifts already accepted today count. An item with its own position
// needs only that bit to be clear; any other must not be in a slot yet and needs a free one.
bool npc_island_can_take(uint16_t item) {
    if (!ready(item)) return false;
    const NpcIslandState& s = npc_island_state();
    const int32_t own = own_position(item);
    if (own >= 0) return ((s.taken_mask >> own) & 1) == 0;
    for (uint16_t slot : s.slot_items)
        if (furniture_items_same(slot, item)) return false;
    const int32_t size = furniture_item_size_class(item);
    int32_t group;
    // Size classes 1 and 2 have one slot each, 2 and 3. Size class 0 may use slot 0 and then slot
    // 1.
    if (size == 1 || size == 2) {
        if (s.slot_items[size + 1] != 0) return false;
        group = size + 1;
    } else if (size == 0) {
        if (s.slot_items[0] == 0)
            group = 0;
        else if (s.slot_items[1] == 0)
            group = 1;
        else
            return false;
    } else {
        return false;
    }
    // A free slot is not enough: the layout must also contain a placeholder of that group.
    uint16_t codes[kNpcIslandPositions];
    const int32_t n = positions(codes);
    for (int32_t k = 0; k < n; k++)
        if (is_placeholder(codes[k]) && placeholder_group(codes[k]) == group) return true;
    return false;
}

bool npc_island_give(const uint8_t* person, uint16_t item) {
    if (!ready(item) || person == nullptr || player_id_is_empty(person)) return false;
    int32_t m = memory_of(person);
    if (m < 0) {
        m = npc_memory_choose_slot(record());
        npc_memory_start(record(), m, person);
        std::memset(npc_memory(record(), m) + 0x1C, 0, 12);
    }
    if (m < 0) return false;
    const int32_t own = own_position(item);
    if (own >= 0) {
        // A position has one owner, so an item already given by anyone is refused.
        if (owned(own)) return false;
        set_mask(m, static_cast<uint16_t>(mask_of(m) | (1u << own)));
        return true;
    }
    uint16_t codes[kNpcIslandPositions];
    const int32_t n = positions(codes);
    const int32_t size = furniture_item_size_class(item);
    for (int32_t k = 0; k < n; k++) {
        if (!is_placeholder(codes[k]) || !group_takes(placeholder_group(codes[k]), size) || owned(k)) continue;
        // The ownership bit and the slot item belong together: the bit says who gave it, the slot
        // what it is. The facing comes from the placeholder, so 0xFEB9 stores the item in slot 1
        // at facing 2.
        set_mask(m, static_cast<uint16_t>(mask_of(m) | (1u << k)));
        set_u16(slot_item_ptr(placeholder_group(codes[k])),
                furniture_item_with_facing(item, placeholder_facing(codes[k])));
        return true;
    }
    return false;
}

// Makes the same choice as npc_island_give, but only in the working copy, and notes the item for
// npc_island_commit. Without a free position nothing is noted.
void npc_island_take_today(uint16_t item) {
    if (!ready(item)) return;
    NpcIslandState& s = npc_island_state();
    bool set = false;
    const int32_t own = own_position(item);
    if (own >= 0) {
        // A second copy of an item already in the room returns here and is not added to today's
        // list.
        if ((s.taken_mask >> own) & 1) return;
        s.taken_mask |= static_cast<uint16_t>(1u << own);
        set = true;
    } else {
        uint16_t codes[kNpcIslandPositions];
        const int32_t n = positions(codes);
        const int32_t size = furniture_item_size_class(item);
        for (int32_t k = 0; k < n && !set; k++) {
            if (!is_placeholder(codes[k]) || !group_takes(placeholder_group(codes[k]), size) ||
                ((s.taken_mask >> k) & 1))
                continue;
            s.taken_mask |= static_cast<uint16_t>(1u << k);
            s.slot_items[placeholder_group(codes[k])] = furniture_item_with_facing(item, placeholder_facing(codes[k]));
            set = true;
        }
    }
    if (!set) return;
    for (uint16_t& entry : s.today)
        if (entry == 0) {
            entry = item;
            return;
        }
}

// Frees the position in the working copy only. The entry in today's list stays, and
// npc_island_drop_today is the call that removes both.
bool npc_island_untake_today(uint16_t item) {
    if (!ready(item)) return false;
    NpcIslandState& s = npc_island_state();
    const int32_t own = own_position(item);
    if (own >= 0) {
        if (((s.taken_mask >> own) & 1) == 0) return false;
        s.taken_mask &= static_cast<uint16_t>(~(1u << own));
        return true;
    }
    for (int32_t g = 0; g < 4; g++) {
        if (!furniture_items_same(s.slot_items[g], item)) continue;
        s.slot_items[g] = 0;
        uint16_t codes[kNpcIslandPositions];
        const int32_t n = positions(codes);
        for (int32_t k = 0; k < n; k++)
            if (is_placeholder(codes[k]) && placeholder_group(codes[k]) == g && ((s.taken_mask >> k) & 1)) {
                s.taken_mask &= static_cast<uint16_t>(~(1u << k));
                return true;
            }
        return false;
    }
    return false;
}

// Joins the masks of all non-empty memories: 0x0003 and 0x0010 give 0x0013. It also empties
// today's list, so the list must have been dealt with before.
void npc_island_rebuild(void) {
    NpcIslandState& s = npc_island_state();
    s.taken_mask = 0;
    for (int32_t m = 0; m < kVillagerMemories; m++)
        if (!memory_empty(m)) s.taken_mask |= mask_of(m);
    for (int32_t g = 0; g < 4; g++) s.slot_items[g] = u16_at(slot_item_ptr(g));
    std::memset(s.today, 0, sizeof s.today);
}

bool npc_island_drop_today(uint16_t item) {
    NpcIslandState& s = npc_island_state();
    for (int32_t i = 0; i < 16; i++) {
        if (!furniture_items_same(s.today[i], item)) continue;
        // Closes the gap so the used entries stay together: dropping entry 13 moves entries 14 and
        // 15 down, and the last one becomes 0.
        std::memmove(&s.today[i], &s.today[i + 1], sizeof(uint16_t) * (15 - i));
        s.today[15] = 0;
        npc_island_untake_today(item);
        return true;
    }
    return false;
}

// The order matters: the gifts go into the record, a pending item goes back to its owner, and only
// then is the working copy rebuilt from the result.
void npc_island_commit(void) {
    NpcIslandState& s = npc_island_state();
    const uint8_t* player = common_data.rt.player_record;
    for (uint16_t item : s.today)
        if (item != 0 && player != nullptr) npc_island_give(player, item);
    npc_island_state_clear();
    npc_island_rebuild();
}

// A pending item that was not handed back is given to the villager again in its owner's name
// before the fields are cleared.
void npc_island_state_clear(void) {
    NpcIslandState& s = npc_island_state();
    if (s.pending_item != 0) npc_island_give(s.pending_person, s.pending_item);
    s.pending_item = 0;
    player_id_clear(s.pending_person);
}

// Drops any earlier pending item without giving it back, unlike npc_island_state_clear. With fewer
// than two owned positions nothing is chosen, so the room keeps its last item.
void npc_island_choose_return(void) {
    NpcIslandState& s = npc_island_state();
    s.pending_item = 0;
    player_id_clear(s.pending_person);
    if (npc_island_owned_count() <= 1) return;
    const int32_t k = random_position([](const uint16_t*, int32_t k) { return owned(k); });
    if (k < 0) return;
    uint16_t codes[kNpcIslandPositions];
    positions(codes);
    s.pending_item = position_item(codes, k);
    // The owner's 20 id bytes are copied before the removal, which clears the ownership bit and
    // with it the way to find the owner.
    std::memcpy(s.pending_person, npc_memory(record(), npc_island_position_owner(k)), 20);
    if (s.pending_item != 0) npc_island_remove(s.pending_item);
}

// An item with its own position loses only its ownership bit. One in a placeholder must also leave
// its slot in the record. True means that an owner bit was cleared.
bool npc_island_remove(uint16_t item) {
    if (!ready(item)) return false;
    const int32_t own = own_position(item);
    if (own >= 0) {
        if (!owned(own)) return false;
        clear_owner_bit(own);
        return true;
    }
    for (int32_t g = 0; g < 4; g++) {
        if (!furniture_items_same(u16_at(slot_item_ptr(g)), item)) continue;
        set_u16(slot_item_ptr(g), 0);
        uint16_t codes[kNpcIslandPositions];
        const int32_t n = positions(codes);
        for (int32_t k = 0; k < n; k++)
            if (is_placeholder(codes[k]) && placeholder_group(codes[k]) == g && owned(k)) {
                clear_owner_bit(k);
                return true;
            }
        return false;
    }
    return false;
}

// Draws among items another player gave, leaving out `item` itself. Placeholders are excluded, so
// the layout code is the item. Returns the owner's memory index, or -1 with out_item untouched.
int32_t npc_island_pick_other_owner(const uint8_t* person, uint16_t item, uint16_t* out_item) {
    const int32_t k = random_position([&](const uint16_t* codes, int32_t k) {
        const int32_t m = npc_island_position_owner(k);
        return !is_placeholder(codes[k]) && m >= 0 && !player_id_equal(npc_memory(record(), m), person) &&
               !furniture_items_same(codes[k], item);
    });
    if (k < 0) return -1;
    uint16_t codes[kNpcIslandPositions];
    positions(codes);
    if (out_item != nullptr) *out_item = facing0(codes[k]);
    return npc_island_position_owner(k);
}

uint16_t npc_island_pick_own(const uint8_t* person, uint16_t item) {
    const int32_t k = random_position([&](const uint16_t* codes, int32_t k) {
        const int32_t m = npc_island_position_owner(k);
        return !is_placeholder(codes[k]) && m >= 0 && player_id_equal(npc_memory(record(), m), person) &&
               !furniture_items_same(codes[k], item);
    });
    if (k < 0) return 0;
    uint16_t codes[kNpcIslandPositions];
    positions(codes);
    return facing0(codes[k]);
}

// Placeholders count here, so the result goes through position_item, which reads the slot item in
// their place.
uint16_t npc_island_pick_of_player(const uint8_t* person) {
    const int32_t k = random_position([&](const uint16_t*, int32_t k) {
        const int32_t m = npc_island_position_owner(k);
        return m >= 0 && player_id_equal(npc_memory(record(), m), person);
    });
    if (k < 0) return 0;
    uint16_t codes[kNpcIslandPositions];
    positions(codes);
    return position_item(codes, k);
}

// Picks a layout item the villager does not have yet by the working copy. The pending item is
// ruled out separately, since its bit may be clear while it is held.
uint16_t npc_island_pick_untaken(void) {
    const NpcIslandState& s = npc_island_state();
    const int32_t k = random_position([&](const uint16_t* codes, int32_t k) {
        return !is_placeholder(codes[k]) && ((s.taken_mask >> k) & 1) == 0 &&
               !furniture_items_same(codes[k], s.pending_item);
    });
    if (k < 0) return 0;
    uint16_t codes[kNpcIslandPositions];
    positions(codes);
    return facing0(codes[k]);
}

// Expects a copy of the layout. Rewriting the stored one would turn unowned positions into 0xFFFF,
// and the later positions would be renumbered.
void npc_island_apply_layout(uint16_t* items) {
    if (items == nullptr || layout() == nullptr) return;
    int32_t k = 0;
    for (int32_t u = 0; u < 256 && k < kNpcIslandPositions; u++) {
        const uint16_t code = items[u];
        if (!is_furniture(code) && !is_placeholder(code)) continue;
        if (!owned(k))
            items[u] = 0xFFFF;
        else if (is_placeholder(code))
            items[u] = u16_at(slot_item_ptr(placeholder_group(code)));
        // Unowned positions are counted as well; otherwise each following unit would be tested
        // against the wrong mask bit.
        k++;
    }
}

int32_t npc_island_song(void) {
    const NpcIslandLayout* l = layout();
    if (l == nullptr) return 0;
    // The layout's index in the array selects the song, and the result is its offset from 0x2A00:
    // the first layout has 0x2A10 and gives 16.
    return kSongs[l - npc_island_state().layouts] - 0x2A00;
}

uint32_t npc_island_word_a(void) { return npc_island_state().word_a; }
void npc_island_word_a_set(uint32_t value) { npc_island_state().word_a = value; }
uint32_t npc_island_word_b(void) { return npc_island_state().word_b; }
void npc_island_word_b_set(uint32_t value) { npc_island_state().word_b = value; }
void npc_state_byte_a(int32_t value) { npc_island_word_a_set(static_cast<uint32_t>(value)); }
void npc_state_byte_b(int32_t value) { npc_island_word_b_set(static_cast<uint32_t>(value)); }

void npc_interior_wall_floor(int32_t* wall, int32_t* floor) {
    *wall = 0;
    *floor = 0;
    if (common_data.save.header.scene == 48) {
        uint32_t w, f;
        npc_island_wall_floor(npc_record_id(record()), &w, &f);
        // The villager's own wall appears from two owned positions and the floor from five. With
        // three owned, the wall is the villager's and the floor is still 32.
        const int32_t n = npc_island_owned_count();
        *wall = n < 2 ? 8 : static_cast<int32_t>(w);
        *floor = n < 5 ? 32 : static_cast<int32_t>(f);
        return;
    }
    if ((field_current_id() >> 12) != 4) return;
    // A visited id of 0 must not match, because unused home slots hold 0 too. Without a match both
    // values stay 0.
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (npc_runtime().homes[i].villager_id == npc_runtime().visited_house_id &&
            npc_runtime().visited_house_id != 0) {
            *wall = npc_runtime().homes[i].house[2];
            *floor = npc_runtime().homes[i].house[3];
            return;
        }
}

int32_t npc_visit_floor(void) {
    int32_t wall, floor;
    npc_interior_wall_floor(&wall, &floor);
    return floor;
}

int32_t npc_visit_wall(void) {
    int32_t wall, floor;
    npc_interior_wall_floor(&wall, &floor);
    return wall;
}

void npc_island_services(MessageServices& s) {
    s.villager_setup_island = npc_island_choose;
    s.npc_refresh_layouts = [](const void* index, uint16_t) {
        npc_island_layouts_build(static_cast<const FieldLayoutIndex*>(index));
    };
    // Hands out the stored layout, read-only, or null when the present villager has none.
    // Ownership is not applied to it; that is done by npc_visit_room_fix.
    s.npc_visit_room_items = []() -> const uint16_t* {
        const NpcIslandLayout* l = layout();
        return l != nullptr ? l->items : nullptr;
    };
    s.npc_visit_room_fix = npc_island_apply_layout;
}
