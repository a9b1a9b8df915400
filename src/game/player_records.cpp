/*
 * Keeps the player records, raw byte blocks read and written at fixed offsets: four in the save
 * and one buffer for a visitor. player_select compares the visitor buffer with the saved records
 * and makes one record current, so the buffer must be filled before that call. Functions without a
 * record parameter mostly work on this current record and do little or nothing while it is null.
 * Pocket searches and counts share two templates that take a predicate, while pocket writes go
 * through player_pocket_set, which keeps item, condition and catalogue in step.
 */
#include "game/m_lib.h"
#include "game/player_records.h"

#include "game/m_errand.h"
#include "game/svc_engine.h"

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_clock.h"
#include "game/m_land.h"
#include "game/m_museum.h"
#include "game/m_field_item.h"
#include "game/m_room.h"
#include "game/m_time.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cstdio>
#include <cstring>

// Starting values for player_bonus_a and player_bonus_b, to which the current player's fortune is
// then added.
int16_t town_luck_a = 0;
int16_t town_luck_b = 0;
// player_select replaces bit 0 with the museum bit of the matched record and leaves the other bits
// as they were.
uint8_t player_museum_runtime_flag = 0;

namespace {

// Serves two purposes: it is the source copied over a matching saved record, and it becomes the
// current record itself when no saved one matches.
alignas(8) uint8_t visitor_record[kPlayerRecordBytes];

uint16_t u16_at(const uint8_t* p, uint32_t offset) {
    uint16_t v;
    std::memcpy(&v, p + offset, 2);
    return v;
}
void set_u16(uint8_t* p, uint32_t offset, uint16_t v) { std::memcpy(p + offset, &v, 2); }
int32_t i32_at(const uint8_t* p, uint32_t offset) {
    int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}
void set_i32(uint8_t* p, uint32_t offset, int32_t v) { std::memcpy(p + offset, &v, 4); }

void set_bit(uint8_t* bits, uint32_t n) { bits[n / 8] = static_cast<uint8_t>(bits[n / 8] | (1u << (n % 8))); }

// The pocket slots that match, as one predicate for the finds and counts.
template <typename Match>
int32_t pocket_find_if(const uint8_t* record, Match match) {
    // A null record finds nothing. Otherwise the lowest matching slot wins, which also makes new
    // items fill the pockets from the front.
    if (record == nullptr) return -1;
    for (int32_t slot = 0; slot < kPockets; slot++)
        if (match(player_pocket_item(record, slot), player_pocket_condition(record, slot))) return slot;
    return -1;
}
template <typename Match>
int32_t pocket_count_if(const uint8_t* record, Match match) {
    if (record == nullptr) return 0;
    int32_t count = 0;
    for (int32_t slot = 0; slot < kPockets; slot++)
        if (match(player_pocket_item(record, slot), player_pocket_condition(record, slot))) count++;
    return count;
}

// The top four bits are the class and the next four the sub-class: 0x251C is class 2, sub-class 5.
bool is_kind(uint16_t item, int32_t sub_class) { return (item >> 12) == 2 && ((item >> 8) & 0xF) == sub_class; }

uint8_t* town_entry(uint8_t* list, int32_t i) { return list + i * kTownEntryBytes; }
const uint8_t* town_entry(const uint8_t* list, int32_t i) { return list + i * kTownEntryBytes; }

// Blank name and id 0 make the entry free for player_town_find_free. The id here is 0, unlike the
// 0xFFFF of a cleared player id.
void town_entry_clear(uint8_t* entry) {
    std::memset(entry, ' ', 8);
    set_u16(entry, 8, 0);
}

void this_town(uint8_t out[kTownEntryBytes]) {
    std::memcpy(out, common_data.save.town.name, 8);
    std::memcpy(out + 8, &common_data.save.town.town_id, 2);
}

// Brings the visitor record over record n, keeping the counter when the house says so.
void select_slot(int32_t n) {
    uint8_t* record = player_record(n);
    // Read before the copy, which overwrites the whole record and the counter with it.
    const int32_t counter = i32_at(record, kPrCounter);
    player_record_copy(record, visitor_record);
    const uint8_t* house = house_record(house_of_player(n));
    // The status is the three-bit field in bits 3 to 5 of the house byte.
    const bool house_status_4 = ((house[0x2A] >> 3) & 7) == 4;
    // If the house size changed or the status is 4, the saved counter is put back. Otherwise the
    // value brought by the visitor record stays.
    if (!house_size_unchanged(n) || house_status_4) set_i32(record, kPrCounter, counter);
    // From here on the saved record is the current one, so later changes reach the save and not
    // the visitor buffer.
    common_data.rt.player_record = record;
    common_data.rt.player_no = static_cast<uint8_t>(n);
}

} // namespace

// Null for any number outside 0 to 3. The visitor's number 4 is also refused, and that record
// comes from player_visitor_record.
uint8_t* player_record(int32_t n) { return n >= 0 && n < 4 ? common_data.save.players[n] : nullptr; }
uint8_t* player_visitor_record(void) { return visitor_record; }
uint8_t* player_current(void) { return common_data.rt.player_record; }
uint8_t* player_talk_stamp(uint8_t* record) { return record != nullptr ? record + kPrTalkStamp : nullptr; }

// Names are eight bytes padded with spaces and have no terminator, so all eight must be compared.
int32_t player_name_is_blank(const uint8_t* name) {
    for (int i = 0; i < 8; i++)
        if (name[i] != ' ') return 0;
    return 1;
}

// Both ids and both names must agree. A blank player name never matches, so two cleared ids are
// not equal to each other and an empty slot can't be taken for a player. Neither pointer may be
// null.
int32_t player_id_equal(const uint8_t* a, const uint8_t* b) {
    return u16_at(a, kPrTownId) == u16_at(b, kPrTownId) && u16_at(a, kPrPlayerId) == u16_at(b, kPrPlayerId) &&
           mLd_same_town_name(a + kPrTownName, b + kPrTownName) && !player_name_is_blank(a) &&
           !player_name_is_blank(b) && std::memcmp(a, b, 8) == 0;
}
int32_t player_id_equal_bool(const uint8_t* a, const uint8_t* b) { return player_id_equal(a, b) ? 1 : 0; }
// Accepts town ids 0x3000 to 0x30FF; the 0xFFFF of a cleared id fails.
int32_t player_id_town_valid(const uint8_t* id) { return (u16_at(id, kPrTownId) & 0xFF00) == 0x3000; }

// Leaves the state that player_id_is_empty looks for: a name of spaces and town id 0xFFFF. Zero
// bytes would not count as empty.
void player_id_clear(uint8_t* id) {
    std::memset(id, ' ', 16);
    set_u16(id, kPrPlayerId, 0xFFFF);
    set_u16(id, kPrTownId, 0xFFFF);
}
void player_id_clear_n(uint8_t* ids, int32_t n) {
    for (int32_t i = 0; i < n; i++) player_id_clear(ids + i * 20);
}
// The three copies use memmove, so source and destination may overlap or be the same. An id takes
// 20 bytes, a town with its id 10.
void player_id_copy(uint8_t* dest, const uint8_t* src) { std::memmove(dest, src, 20); }
void player_name_copy(uint8_t* dest, const uint8_t* src) { std::memmove(dest, src, 8); }
void player_town_copy(uint8_t* dest, const uint8_t* src) { std::memmove(dest, src, 10); }
int32_t player_id_is_empty(const uint8_t* id) { return u16_at(id, kPrTownId) == 0xFFFF && player_name_is_blank(id); }

int32_t player_find_index(const uint8_t* id) {
    if (player_id_is_empty(id)) return -1;
    for (int32_t n = 0; n < 4; n++)
        if (player_id_equal(player_record(n), id)) return n;
    return -1;
}

// A number outside 0 to 3 means the visitor, and works only while the visitor is the current
// player. On a result of 0 dest is left untouched.
int32_t player_name_of(uint8_t* dest, int32_t n) {
    const uint8_t* record = nullptr;
    if (n >= 0 && n < 4) {
        record = player_record(n);
    } else if (common_data.rt.player_no >= 4) {
        record = visitor_record;
    }
    if (record == nullptr || player_id_is_empty(record)) return 0;
    player_name_copy(dest, record);
    return 1;
}

void player_record_copy(uint8_t* dest, const uint8_t* src) { std::memmove(dest, src, kPlayerRecordBytes); }

// Id 0xFFFF means that no villager is remembered, and player_send_moved_villager_letter stops on
// it.
void player_villager_memory_clear(uint8_t* field) {
    set_u16(field, 0, 0xFFFF);
    std::memset(field + 2, ' ', 8);
}

int32_t player_museum_flag_0(const uint8_t* record) { return record != nullptr && (record[kPrMuseum] & 1); }
int32_t player_museum_flag_2(const uint8_t* record) { return record != nullptr && ((record[kPrMuseum] >> 2) & 1); }

uint16_t player_pocket_item(const uint8_t* record, int32_t slot) { return u16_at(record, kPrPockets + slot * 2); }
// One 32-bit word holds two bits per slot, so it has room for 16 slots. Slot 5 is read with a
// shift of 10. The cast to unsigned keeps the sign bit from being spread by the shift.
int32_t player_pocket_condition(const uint8_t* record, int32_t slot) {
    return static_cast<int32_t>((static_cast<uint32_t>(i32_at(record, kPrPocketConditions)) >> (slot * 2)) & 3);
}

// Item 0 marks an empty slot, so searching for 0 finds the first free one.
int32_t player_pocket_find(const uint8_t* record, uint16_t item) {
    return pocket_find_if(record, [&](uint16_t it, int32_t) { return it == item; });
}
int32_t player_pocket_find_cond(const uint8_t* record, uint16_t item, int32_t condition) {
    return pocket_find_if(record, [&](uint16_t it, int32_t c) { return it == item && c == condition; });
}
// Here the class is the top four bits of the code. The item given as except is passed over even
// when class and condition match.
int32_t player_pocket_find_class_cond(const uint8_t* record, int32_t cls, int32_t condition, uint16_t except) {
    return pocket_find_if(record,
                          [&](uint16_t it, int32_t c) { return (it >> 12) == cls && c == condition && it != except; });
}
int32_t player_pocket_find_kind(const uint8_t* record, int32_t sub_class) {
    return pocket_find_if(record, [&](uint16_t it, int32_t) { return is_kind(it, sub_class); });
}
int32_t player_pocket_find_kind_cond(const uint8_t* record, int32_t sub_class, int32_t condition, uint16_t except) {
    return pocket_find_if(
        record, [&](uint16_t it, int32_t c) { return is_kind(it, sub_class) && c == condition && it != except; });
}
// The range includes from and excludes to, so equal bounds find nothing.
int32_t player_pocket_find_range(const uint8_t* record, uint16_t from, uint16_t to, int32_t condition) {
    return pocket_find_if(record, [&](uint16_t it, int32_t c) { return it >= from && it < to && c == condition; });
}
int32_t player_pocket_count(const uint8_t* record, uint16_t item) {
    return pocket_count_if(record, [&](uint16_t it, int32_t) { return it == item; });
}
int32_t player_pocket_count_cond(const uint8_t* record, uint16_t item, int32_t condition) {
    return pocket_count_if(record, [&](uint16_t it, int32_t c) { return it == item && c == condition; });
}
int32_t player_pocket_count_class_cond(const uint8_t* record, int32_t cls, int32_t condition, uint16_t except) {
    return pocket_count_if(record,
                           [&](uint16_t it, int32_t c) { return (it >> 12) == cls && c == condition && it != except; });
}
int32_t player_pocket_count_kind(const uint8_t* record, int32_t sub_class, int32_t condition) {
    return pocket_count_if(record, [&](uint16_t it, int32_t c) { return is_kind(it, sub_class) && c == condition; });
}
int32_t player_pocket_count_kind_except(const uint8_t* record, int32_t sub_class, int32_t condition, uint16_t except) {
    return pocket_count_if(
        record, [&](uint16_t it, int32_t c) { return is_kind(it, sub_class) && c == condition && it != except; });
}
int32_t player_pocket_count_range(const uint8_t* record, uint16_t from, uint16_t to, int32_t condition) {
    return pocket_count_if(record, [&](uint16_t it, int32_t c) { return it >= from && it < to && c == condition; });
}

// Replaces five item codes by what they hold and returns true if it did. 0x251C becomes a random
// gift, the other four have fixed contents.
bool player_present_open(uint16_t* item) {
    switch (*item) {
    case 0x251C: *item = player_random_gift_item(); return true;
    case 0x251F: *item = 0x2239; return true;
    case 0x2520: *item = 0x223A; return true;
    case 0x2521: *item = 0x223B; return true;
    case 0x2522: *item = 0x223C; return true;
    default: return false;
    }
}

void player_pocket_set(uint8_t* record, int32_t slot, uint16_t item, int32_t condition) {
    if (record == nullptr || slot < 0 || slot >= kPockets) return;
    // An opened present gets condition 1 whatever the caller asked for, and therefore skips the
    // catalogue mark below.
    if (player_present_open(&item)) condition = 1;
    set_u16(record, kPrPockets + slot * 2, item);
    uint32_t bits = static_cast<uint32_t>(i32_at(record, kPrPocketConditions));
    // Clears the slot's two bits before setting them, or the old condition would mix with the new
    // one. For slot 3 and condition 2 the mask removes 0xC0 and 0x80 is put in.
    bits = (bits & ~(3u << (slot * 2))) | ((static_cast<uint32_t>(condition) & 3) << (slot * 2));
    set_i32(record, kPrPocketConditions, static_cast<int32_t>(bits));
    // Condition 0 alone puts the item in the catalogue.
    if ((condition & 3) == 0) player_catalog_mark(item);
}

// Returns 0 and changes nothing when the pockets are full or the record is null.
int32_t player_pocket_add(uint8_t* record, uint16_t item, int32_t condition) {
    const int32_t slot = player_pocket_find(record, 0);
    if (slot < 0) return 0;
    player_pocket_set(record, slot, item, condition);
    return 1;
}

uint16_t player_random_gift_item(void) {
    // Four draws in five ask the shop pick first. The fifth, and a pick that returns 0, fall
    // through to the field item.
    if (random_below(5) != 0) {
        const uint16_t item = shop_pick_item(0, 2);
        if (item != 0) return item;
    }
    return field_random_native_other_item();
}

int32_t player_money_item_value(uint16_t item) {
    if (item_icon_kind(item) != 9) return 0;
    const int32_t b = item & 0xFF;
    if (b == 0) return 1'000;
    if (b == 1) return 10'000;
    if (b == 2) return 30'000;
    // The low byte grows in steps: 3 to 11 are worth 100 to 900, and 12 to 110 on the next line
    // are worth 1,000 to 99,000.
    if (b <= 11) return b * 100 - 200;
    if (b <= 110) return b * 1'000 - 11'000;
    return 0;
}

int32_t player_wallet_add(int32_t amount) {
    uint8_t* record = player_current();
    if (record == nullptr) return 0;
    // Added in 64 bits so that a large amount can't overflow before the limit test. A sum above
    // the maximum is refused as a whole, not cut down to it. A negative amount takes money, and
    // making sure the wallet covers it is left to the caller.
    const int64_t sum = int64_t{i32_at(record, kPrWallet)} + amount;
    if (sum > kWalletMax) return 0;
    set_i32(record, kPrWallet, static_cast<int32_t>(sum));
    return 1;
}

namespace {

// The catalogue bit of an item: {offset of its bit set, bit number}, or offset 0 for none.
struct CatalogBit {
    // Zero can stand for none because the record begins with the player's name, so no bit set
    // starts there.
    uint32_t offset;
    uint32_t bit;
};

// Turns the code into its catalogue form first, then sorts by class. Marking and looking up both
// use this function, so they agree on the bit.
CatalogBit catalog_bit(uint16_t item) {
    item = catalog_to_item_code(item, 0);
    // These codes belong to class 1 and would otherwise be treated as furniture below.
    if (item >= 0x1BC8 && item <= 0x1D07) return {0, 0};
    const int32_t cls = item >> 12;
    if (cls == 1 || cls == 3) {
        const int32_t index = ftr_item_to_index(item);
        if (index >= 0 && index <= 1265) return {kPrFurnitureCatalog, static_cast<uint32_t>(index)};
        return {0, 0};
    }
    if (cls != 2) return {0, 0};
    switch ((item >> 8) & 0xF) {
    // Codes 64 apart share a bit: 0x2005 and 0x2045 both give bit 5.
    case 0: return {kPrCatalog0, static_cast<uint32_t>((item - 0x2000) % 64)};
    case 6: return {kPrCatalog6, static_cast<uint32_t>(item - 0x2600)};
    case 7: return {kPrCatalog7, static_cast<uint32_t>(item - 0x2700)};
    case 10: return {kPrCatalog10, static_cast<uint32_t>(item - 0x2A00)};
    default: return {0, 0};
    }
}

} // namespace

// Works on the current player's record, while player_catalog_has reads the record it is given.
// Items without a catalogue bit are ignored.
void player_catalog_mark(uint16_t item) {
    uint8_t* record = player_current();
    const CatalogBit b = catalog_bit(item);
    if (record == nullptr || b.offset == 0) return;
    set_bit(record + b.offset, b.bit);
}

int32_t player_catalog_has(const uint8_t* record, uint16_t item) {
    const CatalogBit b = catalog_bit(item);
    if (record == nullptr || b.offset == 0) return 0;
    return (record[b.offset + b.bit / 8] >> (b.bit % 8)) & 1;
}

// The awards byte holds two bits per award: bits 0 and 1 for a, bits 2 and 3 for b. The two mark
// functions set the upper bit of their pair.
void player_award_mark_a(void) {
    if (uint8_t* r = player_current()) r[kPrAwards] |= 0x02;
}
void player_award_mark_b(void) {
    if (uint8_t* r = player_current()) r[kPrAwards] |= 0x08;
}
// An award is closed only when both of its bits are set. With byte 0x0B, award 0 reads 3 and is
// closed, while award 1 reads 2 and is open.
int32_t player_award_open(uint8_t byte, int32_t k) { return ((byte >> (2 * k)) & 3) != 3; }
int32_t player_award_a_open(void) {
    const uint8_t* r = player_current();
    return player_list_a_complete() && r != nullptr && player_award_open(r[kPrAwards], 0);
}
int32_t player_award_b_open(void) {
    const uint8_t* r = player_current();
    return player_list_b_complete() && r != nullptr && player_award_open(r[kPrAwards], 1);
}
int32_t player_award_flag_a(int32_t n) { return n >= 0 && n < 4 && (player_record(n)[kPrAwards] & 0x02); }
int32_t player_award_flag_b(int32_t n) { return n >= 0 && n < 4 && (player_record(n)[kPrAwards] & 0x08); }

// Name and id are both handed to the comparison, so towns that share a name can be told apart.
// Null arguments give -1.
int32_t player_town_find(const uint8_t* list, int32_t n, const uint8_t* town) {
    if (list == nullptr || town == nullptr) return -1;
    for (int32_t i = 0; i < n; i++)
        if (mLd_same_town(town_entry(list, i), u16_at(town_entry(list, i), 8), town, u16_at(town, 8))) return i;
    return -1;
}

int32_t player_town_find_current(const uint8_t* list, int32_t n) {
    uint8_t here[kTownEntryBytes];
    this_town(here);
    return player_town_find(list, n, here);
}

int32_t player_town_find_free(const uint8_t* list, int32_t n) {
    if (list == nullptr) return -1;
    for (int32_t i = 0; i < n; i++) {
        const uint8_t* e = town_entry(list, i);
        // Either an invalid id or a blank name is enough to make an entry free.
        if (!mLd_is_town_id(u16_at(e, 8)) || player_name_is_blank(e)) return i;
    }
    return -1;
}

// Drops the first entry, moves the rest one place forward and leaves the last one free.
void player_town_shift(uint8_t* list, int32_t n) {
    if (list == nullptr || n <= 0) return;
    std::memmove(list, list + kTownEntryBytes, static_cast<size_t>(n - 1) * kTownEntryBytes);
    town_entry_clear(town_entry(list, n - 1));
}

// Puts a known town behind the other used entries, not necessarily in the last place: A, B, C,
// free with B moved becomes A, C, B, free. An unknown town changes nothing.
void player_town_move_to_end(uint8_t* list, int32_t n, const uint8_t* town) {
    const int32_t at = player_town_find(list, n, town);
    if (at < 0) return;
    uint8_t kept[kTownEntryBytes];
    // Kept aside because closing the gap overwrites the entry.
    std::memcpy(kept, town_entry(list, at), kTownEntryBytes);
    std::memmove(town_entry(list, at), town_entry(list, at + 1), static_cast<size_t>(n - 1 - at) * kTownEntryBytes);
    town_entry_clear(town_entry(list, n - 1));
    const int32_t free = player_town_find_free(list, n);
    if (free >= 0) std::memcpy(town_entry(list, free), kept, kTownEntryBytes);
}

// A town already in the list is not added twice and keeps its place. In a full list the entry at
// the front gives way to the new one.
void player_town_remember(uint8_t* list, int32_t n) {
    if (list == nullptr || n <= 0 || player_town_find_current(list, n) >= 0) return;
    int32_t free = player_town_find_free(list, n);
    if (free < 0) {
        player_town_shift(list, n);
        free = n - 1;
    }
    this_town(town_entry(list, free));
}

void player_record_init(uint8_t* record) {
    // Must come first: the calls below set fields whose empty state is not zero, such as ids of
    // 0xFFFF and names of spaces.
    std::memset(record, 0, kPlayerRecordBytes);
    player_id_clear(record);
    record[kPrSex] = 0;
    quest_clear_list(record + kPrErrands, 15);
    quest_clear_list_big(record + kPrLargeErrands, 5);
    mail_clear_all(record + kPrLetters, 10);
    mail_kept_letter_clear(record + kPrLetterHeading);
    player_clothing_set(record, 0x2401);
    npc_id_clear(record + kPrVillagerId);
    set_i32(record, kPrWord10A4, -1);
    set_u16(record, kPrSecondClothing, 0x24E2);
    npc_memory_ref_clear(record + kPrPendingLetter);
    player_villager_memory_clear(record + kPrRememberedVillager);
    for (int32_t i = 0; i < kRememberedTowns; i++) town_entry_clear(town_entry(record + kPrTowns, i));
    museum_player_clear(record);
    set_i32(record, kPrWord2348, 1);
}

void player_new(uint8_t* record) {
    // Chosen before the town id is written. If this record is one of the four slots, a town id
    // would stop it from counting as empty, and player_free_face would include it among the used
    // ones.
    record[kPrFace] = static_cast<uint8_t>(player_free_face());
    set_u16(record, kPrTownId, common_data.save.town.town_id);
    std::memcpy(record + kPrTownName, common_data.save.town.name, 8);
    int32_t number = random_below(253);
    // Moves up by one while another player has the number, for example from 7 to 10 if 7, 8 and 9
    // are taken. Three steps suffice for three other players. A start of at most 252 then ends at
    // 255 or below, so the number stays within the low byte.
    for (int tries = 0; tries < 3; tries++) {
        bool taken = false;
        for (int32_t n = 0; n < 4; n++)
            if (u16_at(player_record(n), kPrPlayerId) == (number | 0xF000)) taken = true;
        if (!taken) break;
        number++;
    }
    set_u16(record, kPrPlayerId, static_cast<uint16_t>(number | 0xF000));
    record[kPrSetUp] = 1;
    player_clothing_set(record, player_random_clothing(0));
    record[kPrSex] = 0;
    set_i32(record, kPrCounter, 100);
    // The designs start in their natural order, each place pointing to itself.
    for (int i = 0; i < 8; i++) record[kPrDesignOrder + i] = static_cast<uint8_t>(i);
}

// With a slot number the visitor record must match that slot, or the result is 0 and nothing
// changes. With another number all four slots are searched, and the call succeeds in either case.
int32_t player_select(int32_t n) {
    if (n >= 0 && n < 4) {
        if (!player_id_equal(player_record(n), visitor_record)) return 0;
        select_slot(n);
        return 1;
    }
    for (int32_t i = 0; i < 4; i++) {
        if (player_id_equal(player_record(i), visitor_record)) {
            select_slot(i);
            player_museum_runtime_flag =
                static_cast<uint8_t>((player_museum_runtime_flag & ~1u) | (player_record(i)[kPrMuseum] & 1));
            return 1;
        }
    }
    // No saved player matches, so the visitor buffer itself becomes current under number 4, which
    // functions such as player_birthday_step use to leave visitors out.
    common_data.rt.player_record = visitor_record;
    common_data.rt.player_no = 4;
    return 1;
}

// Eight codes per range: 0x2408 to 0x240F for sex 1, and 0x2400 to 0x2407 for other values.
uint16_t player_random_clothing(int32_t sex) {
    const uint16_t base = sex == 1 ? 0x2408 : 0x2400;
    return static_cast<uint16_t>(base + random_below(8));
}

int32_t player_random_face(void) { return random_below(8); }

int32_t player_free_face(void) {
    int32_t used = 0;
    for (int32_t n = 0; n < 4; n++)
        if (!player_id_is_empty(player_record(n))) used++;
    // At most four slots are used, so the bound is at least 4.
    int32_t r = random_below(8 - used);
    // Each pass moves r at most one step past a taken face, so as many passes as used slots are
    // enough to reach a free one. With faces 0 and 1 taken, r = 0 goes to 1 and then to 2.
    for (int32_t pass = 0; pass < used; pass++) {
        for (int32_t n = 0; n < 4; n++) {
            const uint8_t* record = player_record(n);
            if (!player_id_is_empty(record) && record[kPrFace] == r) {
                r = (r + 1) % 8;
                break;
            }
        }
    }
    return r;
}

// Draws the face without looking at the other players, so it may repeat one of theirs.
void player_randomise_current(void) {
    uint8_t* record = player_current();
    if (record == nullptr) return;
    const int32_t sex = random_below(2);
    record[kPrSex] = static_cast<uint8_t>(sex);
    player_clothing_set(record, player_random_clothing(sex));
    record[kPrFace] = static_cast<uint8_t>(player_random_face());
    // The house's clay-figure byte; byte 5 would land inside the owner's name.
    for (int32_t n = 0; n < 4; n++) common_data.save.houses[n][0x2F] = 255;
}

void player_clothing_refresh(void) {
    uint8_t* record = player_current();
    if (record != nullptr) player_clothing_set(record, player_random_clothing(record[kPrSex]));
}

// The low seven bits count and bit 7 reports a full round. A count of 9 steps to 0x80, which is
// full with count 0, and the next step gives 1 and drops the full bit again.
void player_day_counter_step(uint8_t* record) {
    const int32_t count = (record[kPrDayCounter] & 0x7F) + 1;
    record[kPrDayCounter] = count > 9 ? 0x80 : static_cast<uint8_t>(count);
}
int32_t player_day_counter_full(const uint8_t* record) { return (record[kPrDayCounter] >> 7) & 1; }
int32_t player_day_counter(const uint8_t* record) { return record[kPrDayCounter] & 0x7F; }

int32_t player_house_look_kept(void) {
    const uint8_t* r = player_current();
    uint32_t flags = 0;
    if (r != nullptr) std::memcpy(&flags, r + kPrWord2348, 4);
    return (flags & kPrHouseLookKeptBit) != 0 ? 1 : 0;
}

// The player's own call, not a stand-in: the record holds no group of its own, so the group is -1
// and a villager of any kind treats the player as outside its group.
void player_greeting(int32_t* state, int32_t* group) {
    const uint8_t* r = player_current();
    *state = r != nullptr ? r[kPrFortune] : 0;
    *group = -1;
}

// The result stays between -30 and 50: a base of 40 with fortune 5 makes 70 and is cut to 50.
int16_t player_bonus_a(void) {
    int32_t v = town_luck_a;
    if (const uint8_t* r = player_current()) {
        if (r[kPrFortune] == 3) v -= 30;
        if (r[kPrFortune] == 5) v += 30;
    }
    return static_cast<int16_t>(v < -30 ? -30 : (v > 50 ? 50 : v));
}

// Has a lower limit only: a base of -40 with fortune 3 makes -90 and becomes -80.
int16_t player_bonus_b(void) {
    int32_t v = town_luck_b;
    if (const uint8_t* r = player_current()) {
        if (r[kPrFortune] == 3) v -= 50;
        if (r[kPrFortune] == 4) v += 100;
    }
    return static_cast<int16_t>(v < -80 ? -80 : v);
}

// Numbers above the maximum share the last mark, which reads as 2 when set, while the others read
// as 1. The date is not checked here, so player_day_marks_new_day has to run first on a new day.
int32_t player_day_mark_get(int32_t n) {
    const uint8_t* r = player_current();
    if (r == nullptr) return 0;
    if (n > kDayMarkMax) n = kDayMarkMax;
    if (n < 0) return 0;
    const int32_t bit = (r[kPrDayMarks + n / 8] >> (n % 8)) & 1;
    return n == kDayMarkMax ? bit * 2 : bit;
}

void player_day_mark_set(int32_t n) {
    uint8_t* r = player_current();
    if (r == nullptr || n < 0) return;
    if (n > kDayMarkMax) n = kDayMarkMax;
    set_bit(r + kPrDayMarks, static_cast<uint32_t>(n));
    // Stamping the day with each mark is what lets player_day_marks_new_day tell old marks from
    // today's.
    PackedDate today;
    date_from_datetime(&today, &game_clock().now);
    std::memcpy(r + kPrLastMarkDay, &today, sizeof today);
}

void player_day_marks_new_day(void) {
    uint8_t* r = player_current();
    if (r == nullptr) return;
    PackedDate last;
    std::memcpy(&last, r + kPrLastMarkDay, sizeof last);
    const RtcDateTime& now = game_clock().now;
    // The stored day is left alone. It changes with the next mark, and clearing again until then
    // makes no difference.
    if (last.year != now.year || last.month != now.month || last.day != now.day) std::memset(r + kPrDayMarks, 0, 46);
}

int32_t player_letter_paper(int32_t month, int32_t day) {
    // Entry 0 is filler so that the month can be the index.
    static constexpr int32_t kMonthPaper[13] = {0, 12, 48, 31, 11, 61, 13, 18, 10, 58, 45, 46, 16};
    const uint8_t* r = player_current();
    // The birthday comes before the fixed dates, so a player born on 8 August gets paper 0 that
    // day and not 47. Other August days get 10.
    if (r != nullptr && r[kPrBirthMonth] == month && r[kPrBirthDay] == day) return 0;
    if (month == 1 && day == 1) return 62;
    if (month == 8 && day == 8) return 47;
    if (month == 12 && day == 24) return 22;
    return month >= 1 && month <= 12 ? kMonthPaper[month] : 0;
}

void player_debug_ids_line(char* out, size_t size) {
    size_t used = 0;
    const auto put_id = [&](uint16_t id) {
        // snprintf returns the length it wanted, so after a cut-off used can pass size. Without
        // this test size - used would wrap round to a huge value.
        if (used >= size) return;
        const int n = mLd_is_town_id(id) ? std::snprintf(out + used, size - used, "%04x ", id)
                                         : std::snprintf(out + used, size - used, "**** ");
        if (n > 0) used += static_cast<size_t>(n);
    };
    // Leaves a valid empty string even before the first id is written.
    if (size > 0) out[0] = 0;
    put_id(common_data.save.town.town_id);
    const uint8_t* record = player_current();
    for (int32_t i = 0; i < kRememberedTowns; i++)
        put_id(record != nullptr ? u16_at(record, kPrTowns + i * kTownEntryBytes + 8) : 0xFFFF);
}

void player_debug_print_ids(gfxprint* printer) {
    // An id takes four characters and a space, for this town and the remembered ones, plus one
    // byte for the terminator.
    char line[(kRememberedTowns + 1) * 5 + 1];
    player_debug_ids_line(line, sizeof line);
    gfxprint_format(printer, "%s", line);
}
