/*
 * Keeps villager records as raw bytes at fixed offsets and gives them identity, defaults and
 * names. A villager id, less the base id, indexes the fixed tables, which supply kind, class,
 * clothing, accessory and catchphrase when a record is filled. Clearing a record writes its "none"
 * values and also lets go of the schedule slot tied to its address, so it reaches into the
 * schedule's state. Names come from a resource through a one-entry cache, with a blank default for
 * ids that have none. The town's records live in the save data, and some helpers are reached by
 * other code only through the message service table.
 */
#include "game/m_npc_record.h"
#include "assets/data_tables.h"
#include "game/game_data_tables.h"

#include <cstring>

#include "game/common_block.h"
#include "game/mail_letter.h"
#include "game/m_errand.h"
#include "game/m_npc_schedule.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"
#include "game/native_fields.h"
#include "game/m_field_info.h"
#include "game/m_island.h"
#include "game/m_land.h"

// Kind 0 to 5 of each villager, indexed by id minus kVillagerIdBase. npc_record_fill copies it
// into the record, and the schedule code uses that byte to pick its tables, so a value must stay
// below kVillagerKinds.
const uint8_t npc_kind_table[kVillagerNumbers] = {
    2, 5, 0, 0, 1, 4, 1, 5, 3, 5, 5, 4, 1, 0, 0, 1, 4, 5, 3, 4, 2, 2, 4, 1, 5, 4, 1, 3, 1, 2, 1, 4, 2, 5,
    0, 3, 4, 4, 2, 3, 0, 3, 2, 0, 3, 1, 5, 4, 4, 5, 3, 0, 2, 0, 3, 1, 1, 5, 0, 1, 2, 3, 0, 2, 0, 0, 2, 5,
    1, 4, 3, 1, 2, 3, 2, 1, 2, 2, 3, 0, 3, 4, 3, 1, 0, 2, 2, 4, 3, 2, 0, 3, 0, 3, 4, 2, 5, 5, 4, 3, 4, 2,
    1, 0, 2, 1, 0, 3, 5, 0, 3, 0, 5, 1, 0, 5, 5, 0, 4, 2, 5, 1, 2, 3, 3, 3, 1, 0, 2, 1, 4, 1, 4, 5, 4, 0,
    3, 1, 5, 4, 4, 3, 5, 3, 3, 0, 4, 2, 2, 5, 5, 3, 1, 2, 2, 4, 5, 3, 0, 3, 4, 1, 2, 4, 0, 1, 1, 3, 3, 2,
    3, 4, 5, 0, 2, 0, 1, 5, 4, 4, 5, 1, 3, 4, 1, 4, 5, 4, 2, 5, 4, 2, 4, 2, 3, 5, 2, 0, 5, 4, 1, 5, 0, 0,
    5, 5, 1, 0, 5, 4, 0, 1, 0, 5, 3, 1, 5, 4, 0, 3, 3, 2, 1, 4, 2, 1, 5, 1, 0, 2, 4, 0, 1, 3, 5, 2,
};

// Runs parallel to npc_kind_table, with the same index. Value 2 is what npc_id_is_island_class
// tests for.
const uint8_t npc_class_table[kVillagerNumbers] = {
    0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1,
    1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0,
    0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 0,
};

const uint32_t npc_kind_value_table[kVillagerKinds] = {4, 4, 2, 2, 3, 4};
// Rows after the first are zero until the game data fills them. A villager filled from such a row
// gets clothing 0, accessory 0 and catchphrase string 0.
NpcVillagerRow npc_villager_table[kVillagerNumbers] = {{9254, 119, 0, 0}};
NpcHouseRow npc_house_table[kVillagerNumbers] = {{0, 2, 54, 54, 476, 477}};
NpcSpecialRow npc_special_table[kSpecialCharacters] = {{0xD008, 0, 517, 2}};

namespace {

// A file that gave the first rows and is taken back leaves them cleared: the known rows return.
void npc_tables_loaded() {
    // These three rows repeat the initialisers of the tables above, so a change to one must be
    // made in both places.
    static constexpr NpcVillagerRow kVillager{9254, 119, 0, 0};
    static constexpr NpcHouseRow kHouse{0, 2, 54, 54, 476, 477};
    static constexpr NpcSpecialRow kSpecial{0xD008, 0, 517, 2};
    // One callback serves all three tables, so each first row is tested separately. A row that
    // already holds data is left alone.
    if (game_data_empty(npc_villager_table[0])) npc_villager_table[0] = kVillager;
    if (game_data_empty(npc_house_table[0])) npc_house_table[0] = kHouse;
    if (game_data_empty(npc_special_table[0])) npc_special_table[0] = kSpecial;
}

} // namespace

void npc_record_data_tables(void) {
    // The type strings spell the struct fields in order and width: here 2+2+1+1 bytes make the 6
    // that the header asserts. A changed struct needs its string changed too.
    data_type<NpcVillagerRow>("NpcVillagerRow", "u16 u16 u8 u8");
    data_type<NpcHouseRow>("NpcHouseRow", "u8 u8 u8 u8 u16 u16");
    data_type<NpcSpecialRow>("NpcSpecialRow", "u16 u16 u32 u32");
    data_table("npc_villager_table", "NpcVillagerRow", npc_villager_table, npc_tables_loaded);
    data_table("npc_house_table", "NpcHouseRow", npc_house_table, npc_tables_loaded);
    data_table("npc_special_table", "NpcSpecialRow", npc_special_table, npc_tables_loaded);
}
// Holds one name at a time. Lookups accept it only when kind is 1 and the id matches, so the
// zeroed start state never counts as a hit.
NpcNameCache npc_name_cache;
uint8_t npc_default_name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

namespace {

// A single scratch record handed out through the service table. Every user shares it, so its
// contents last only until the next one clears or refills it.
alignas(8) uint8_t g_work_record[kVillagerRecordLayoutBytes];

// The top four bits of an id tell its class; the low twelve are not checked here. Callers that
// index a table must test the range as well.
bool is_villager_id(uint16_t id) { return (id >> 12) == kVillagerIdClass; }
bool blank(const uint8_t* text, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (text[i] != ' ') return false;
    return true;
}

// Resets an id to its "none" values, which are not all zero, so a plain memset is no substitute.
void id_clear(uint8_t* id) {
    if (id == nullptr) return;
    set_u16(id + kVidId, 0);
    set_u16(id + kVidTownId, kVidTownIdNone);
    mLd_clear_town_name(id + kVidTownName);
    id[kVidIdByte] = kVidIdByteNone;
    id[kVidKind] = kVidKindNone;
    // A record's id lies at its start: the schedule slot that points at the record is free again.
    npc_schedule_slot_release(id);
}

// Looks at the id alone and counts null as empty. A record without a villager but with a home
// block still set is empty here, yet not free for npc_record_is_free.
int32_t record_is_empty(const uint8_t* record) {
    if (record == nullptr) return 1;
    const uint16_t id = u16_at(record + kVidId);
    return (id == 0 && record[kVidIdByte] == kVidIdByteNone) || !is_villager_id(id);
}

// Clears n consecutive player memories. The island flag picks the layout: an island memory has a
// range zeroed where the others get a cleared town name and town id 0.
void memory_clear(uint8_t* memories, int32_t n, bool island) {
    if (memories == nullptr) return;
    for (int32_t i = 0; i < n; i++) {
        uint8_t* m = memories + i * kPlayerMemoryBytes;
        player_id_clear(m + kPmPerson);
        std::memset(m + kPmMetDate, 0xFF, sizeof(RtcDateTime));
        if (island) {
            std::memset(m + kPmIslandWord, 0, kPmIslandZeroEnd - kPmIslandWord);
        } else {
            mLd_clear_town_name(m + kPmTownName);
            set_u16(m + kPmTownId, 0);
        }
        std::memset(m + kPmMelody, 0, 8);
        m[kPmFriendship] = 0;
        // The present flags belong to the person forgotten; only the reserved field stays.
        m[kPmFlags] &= kPmReservedBits;
        m[kPmLetterStatus] = kPmLetterStatusNone;
        m[kPmLetterPaper] = 0;
        set_u16(m + kPmLetterPresent, 0);
        std::memset(m + kPmLetterBody, ' ', kMailBodyChars);
        set_u16(m + kPmLetterYear, kPmLetterYearNone);
        m[kPmLetterMonth] = 255;
        m[kPmLetterDay] = 255;
    }
}

// The zero fill comes first because many fields then need a value other than zero. It also wipes
// the reserved flag bits that memory_clear would keep, so those survive only when the memories are
// cleared on their own.
void record_clear(uint8_t* record, bool island) {
    if (record == nullptr) return;
    std::memset(record, 0, kVillagerRecordLayoutBytes);
    id_clear(record + kVrId);
    memory_clear(record + kVrMemories, kVillagerMemories, island);
    record[kVrHomeByte] = 0;
    record[kVrHomeBlockX] = record[kVrHomeBlockZ] = kHomeNone;
    record[kVrHomeUnitX] = record[kVrHomeUnitZ] = kHomeNone;
    std::memset(record + kVrCatchphrase, ' ', kCatchphraseChars);
    quest_clear(record + kVrErrand);
    std::memset(record + kVrPlayerName, ' ', 8);
    // An island record skips the origin town, whose bytes stay zero from the fill above.
    if (!island) {
        mLd_clear_town_name(record + kVrOriginTownName);
        set_u16(record + kVrOriginTownId, 0);
    }
    set_u16(record + kVrClothing, 0);
    set_u16(record + kVrMovingCounter, 0);
    record[kVrActorFlag] = 1;
}

// Matches the full identity through npc_id_equal, not just the id number, so a villager with the
// same number from another town is not found. Returns -1 for null or no match.
int32_t index_of(const uint8_t* id) {
    if (id == nullptr) return -1;
    for (int32_t i = 0; i < kTownVillagers; i++)
        if (npc_id_equal(npc_town_record(i) + kVrId, id)) return i;
    return -1;
}

// An unknown id gives 0, which is also a real kind, so a caller that must tell them apart has to
// check the id itself.
int32_t kind_of_id(uint16_t id) {
    const int32_t n = id - kVillagerIdBase;
    return is_villager_id(id) && n >= 0 && n < kVillagerNumbers ? npc_kind_table[n] : 0;
}

// Reads the name of villager n from the name resource: a 64-byte piece from the 32-byte boundary
// below the name.
void name_from_resource(uint8_t* out, int32_t n) {
    alignas(32) uint8_t piece[64];
    const uint32_t base = data_resource_aram(kNpcNameResource);
    // A name the resource does not hold is the default one: nothing past its end is taken.
    if (base == 0 || n < 0 || static_cast<uint32_t>(n + 1) * 8 > data_resource_size(kNpcNameResource)) {
        // The size test needs the whole name inside the resource. With 80 bytes, n = 9 ends at 80
        // and is read, while n = 10 would end at 88 and gets the default.
        std::memcpy(out, npc_default_name, 8);
        return;
    }
    // Four 8-byte names fill each 32-byte block, so n = 5 reads from offset 32 and takes the name
    // 8 bytes into the piece, at byte 40 of the resource. The wanted name thus lies in the first
    // half of the piece.
    engine_services().QC_QKRAram_copyToMain(base + static_cast<uint32_t>(n / 4) * 32, piece, sizeof piece);
    std::memcpy(out, piece + (n % 4) * 8, 8);
}

// Puts a byte index onto the base id. Index 255 yields the default name, because npc_name_by_id
// refuses a low byte of 0xFF.
void name_from_index(uint8_t* out, uint8_t index) {
    npc_name_by_id(out, static_cast<uint16_t>(kVillagerIdBase | index));
}

// Tries the cache, then the resource, and stores what it looked up for the next call. A null id or
// one outside the villager range gives the default name and leaves the cache as it was.
void name_of(uint8_t* out, const uint8_t* id) {
    if (out == nullptr) return;
    const uint16_t v = id != nullptr ? u16_at(id + kVidId) : 0;
    if (id != nullptr && npc_name_cache.kind == 1 && npc_name_cache.name_id == v) {
        std::memcpy(out, npc_name_cache.name, 8);
        return;
    }
    if (id != nullptr && is_villager_id(v) && (v & 0xFF) != 0xFF && v - kVillagerIdBase < kVillagerNumbers) {
        npc_name_by_id(out, v);
        npc_name_cache_set(out, v, 1);
        return;
    }
    std::memcpy(out, npc_default_name, 8);
}

// The pending reply record: date -1, names blank, last byte 254.
void reply_record_clear(uint8_t* ref) {
    if (ref == nullptr) return;
    std::memset(ref + kPendingYear, 0xFF, 4);
    std::memset(ref + kPendingVillagerName, ' ', 16);
    ref[kPendingKindGood] = kPendingUnset;
}

uint8_t* work_record() { return g_work_record; }
void work_record_clear() { npc_record_clear(g_work_record); }

} // namespace

// A null name changes only the id and kind. Passing a kind other than 1 makes both cached lookups
// pass the entry by.
void npc_name_cache_set(const uint8_t* name, uint16_t name_id, uint8_t kind) {
    if (name != nullptr) std::memcpy(npc_name_cache.name, name, 8);
    npc_name_cache.name_id = name_id;
    npc_name_cache.kind = kind;
}

// Gives null for a slot out of range. The loops here that use the result unchecked rely on staying
// within 0 to kTownVillagers - 1.
uint8_t* npc_town_record(int32_t slot) {
    return slot >= 0 && slot < kTownVillagers ? common_data.save.villagers[slot] : nullptr;
}

void npc_record_clear(uint8_t* record) { record_clear(record, false); }
void npc_island_record_clear(uint8_t* record) { record_clear(record, true); }
void npc_record_clear_n(uint8_t* records, int32_t n) {
    if (records == nullptr) return;
    for (int32_t i = 0; i < n; i++) npc_record_clear(records + i * kVillagerRecordLayoutBytes);
}

// Copies only a source that holds a villager id; otherwise the target keeps its old id. It
// therefore cannot be used to clear an id by copying an empty one.
void npc_id_copy(uint8_t* to, const uint8_t* from) {
    if (to == nullptr || from == nullptr || !is_villager_id(u16_at(from + kVidId))) return;
    std::memmove(to, from, kVillagerIdBytes);
}

// Compares number, id byte, town id and town name, but not the kind. A blank town name on either
// side means unequal, so an id with a blank town name does not even equal itself.
int32_t npc_id_equal(const uint8_t* a, const uint8_t* b) {
    if (a == nullptr || b == nullptr) return 0;
    return u16_at(a + kVidId) == u16_at(b + kVidId) && a[kVidIdByte] == b[kVidIdByte] &&
           u16_at(a + kVidTownId) == u16_at(b + kVidTownId) && !blank(a + kVidTownName, 8) &&
           !blank(b + kVidTownName, 8) && std::memcmp(a + kVidTownName, b + kVidTownName, 8) == 0;
}

// Stricter than the empty test: both home block bytes must be unset as well, and null counts as
// not free. This keeps a slot from being reused while its home is still recorded.
int32_t npc_record_is_free(const uint8_t* record) {
    if (record == nullptr) return 0;
    return record[kVrHomeBlockX] == kHomeNone && record[kVrHomeBlockZ] == kHomeNone &&
           !is_villager_id(u16_at(record + kVidId));
}

// Copies the bytes only. Schedule slots are found by a record's address, so none moves along with
// the villager. Overlapping ranges are allowed.
void npc_record_copy(uint8_t* to, const uint8_t* from) {
    if (to != nullptr && from != nullptr) std::memmove(to, from, kVillagerRecordLayoutBytes);
}

void npc_memory_clear(uint8_t* memories, int32_t n) { memory_clear(memories, n, false); }
void npc_island_memory_clear(uint8_t* memories, int32_t n) { memory_clear(memories, n, true); }

// Searches from the end, so the highest index wins among duplicates. Only the id number is
// compared, without the town.
int32_t npc_find_id(const uint8_t* records, uint16_t id, int32_t n) {
    if (records == nullptr) return -1;
    for (int32_t i = n - 1; i >= 0; i--)
        if (u16_at(records + i * kVillagerRecordLayoutBytes + kVidId) == id) return i;
    return -1;
}

uint8_t* npc_town_record_by_id(uint16_t id) {
    const int32_t i = npc_find_id(common_data.save.villagers[0], id, kTownVillagers);
    return i < 0 ? nullptr : npc_town_record(i);
}

// Searches from the front, so the lowest free slot is returned, or -1 when every slot is taken.
int32_t npc_first_free(const uint8_t* records, int32_t n) {
    if (records == nullptr) return -1;
    for (int32_t i = 0; i < n; i++)
        if (npc_record_is_free(records + i * kVillagerRecordLayoutBytes)) return i;
    return -1;
}

// Counts by scanning the records each time, so the result follows the records themselves and not a
// stored total.
int32_t npc_count(void) {
    int32_t n = 0;
    for (int32_t i = 0; i < kTownVillagers; i++) n += !record_is_empty(npc_town_record(i));
    return n;
}

// Reads the kind byte alone, without asking whether the slot holds a villager.
int32_t npc_count_kind(int32_t kind) {
    if (kind < 0 || kind >= kVillagerKinds) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < kTownVillagers; i++) n += npc_town_record(i)[kVidKind] == kind;
    return n;
}

// Maps the six kinds onto two groups, 0, 1 and 5 to group 1 and 2, 3 and 4 to group 0. Anything
// else is 2.
int32_t npc_kind_group(int32_t kind) {
    if (kind == 0 || kind == 1 || kind == 5) return 1;
    if (kind == 2 || kind == 3 || kind == 4) return 0;
    return 2;
}

int32_t npc_id_is_island_class(uint16_t id) {
    const int32_t n = id - kVillagerIdBase;
    return is_villager_id(id) && n >= 0 && n < kVillagerNumbers && npc_class_table[n] == 2;
}

int32_t npc_record_holds_island_villager(const uint8_t* record) {
    return record != nullptr && !record_is_empty(record) && npc_id_is_island_class(u16_at(record + kVidId));
}

// Sets identity and table defaults only. Memories, home and errand keep what they held, so a
// reused record has to be cleared before this call.
void npc_record_fill(uint8_t* record, uint16_t id) {
    if (record == nullptr) return;
    const int32_t n = id - kVillagerIdBase;
    set_u16(record + kVidId, id);
    record[kVidIdByte] = static_cast<uint8_t>(id & 0xFF);
    record[kVidKind] = static_cast<uint8_t>(kind_of_id(id));
    set_u16(record + kVidTownId, common_data.save.town.town_id);
    mLd_copy_town_name(record + kVidTownName, common_data.save.town.name);
    // The id and town are written by now even for a number outside the table. Such a record gets
    // kind 0 and keeps its former clothing, accessory and catchphrase.
    if (!is_villager_id(id) || n < 0 || n >= kVillagerNumbers) return;
    const NpcVillagerRow& row = npc_villager_table[n];
    set_u16(record + kVrClothing, row.clothing);
    record[kVrAccessory] = row.accessory;
    string_get(record + kVrCatchphrase, kCatchphraseChars, row.catchphrase);
}

uint16_t npc_record_clothing(const uint8_t* record) { return record != nullptr ? u16_at(record + kVrClothing) : 0; }

void npc_record_reset_clothing(uint8_t* record) {
    if (record == nullptr) return;
    const int32_t n = u16_at(record + kVidId) - kVillagerIdBase;
    if (n < 0 || n >= kVillagerNumbers) return;
    set_u16(record + kVrClothing, npc_villager_table[n].clothing);
    // The style goes back with the item, so a custom style does not stay on the default clothing.
    record[kVrClothingStyle] = kClothingStyleDefault;
}

void npc_record_reset_accessory(uint8_t* record) {
    if (record == nullptr) return;
    const int32_t n = u16_at(record + kVidId) - kVillagerIdBase;
    if (n >= 0 && n < kVillagerNumbers) record[kVrAccessory] = npc_villager_table[n].accessory;
}

void npc_actor_set_catchphrase(Actor* actor) {
    uint8_t* record = actor != nullptr ? npc_actor_record(actor) : nullptr;
    if (record == nullptr) return;
    const int32_t n = u16_at(record + kVidId) - kVillagerIdBase;
    if (!is_villager_id(u16_at(record + kVidId)) || n < 0 || n >= kVillagerNumbers) return;
    string_get(record + kVrCatchphrase, kCatchphraseChars, npc_villager_table[n].catchphrase);
}

// Rewrites the town id and name together, since npc_id_equal compares both. Records without a
// villager id are skipped.
void npc_stamp_town(uint8_t* records, int32_t n) {
    if (records == nullptr) return;
    for (int32_t i = 0; i < n; i++) {
        uint8_t* r = records + i * kVillagerRecordLayoutBytes;
        if (!is_villager_id(u16_at(r + kVidId))) continue;
        set_u16(r + kVidTownId, common_data.save.town.town_id);
        mLd_copy_town_name(r + kVidTownName, common_data.save.town.name);
    }
}

// Fills only names that are still blank, so a name once written stays when another player is
// current. With a blank current name nothing is done.
void npc_stamp_player_name(void) {
    const uint8_t* player = player_current();
    if (player == nullptr || blank(player + kPrName, 8)) return;
    for (int32_t i = 0; i < kTownVillagers; i++) {
        uint8_t* r = npc_town_record(i);
        if (blank(r + kVrPlayerName, 8)) std::memcpy(r + kVrPlayerName, player + kPrName, 8);
    }
}

// Derives the id byte again from the low byte of the id, the rule npc_record_fill follows.
// Identity comparison includes this byte, so the two must agree.
void npc_set_id_byte(uint8_t* records, int32_t n) {
    if (records == nullptr) return;
    for (int32_t i = 0; i < n; i++) {
        uint8_t* r = records + i * kVillagerRecordLayoutBytes;
        const uint16_t id = u16_at(r + kVidId);
        if (is_villager_id(id)) r[kVidIdByte] = static_cast<uint8_t>(id & 0xFF);
    }
}

// Reads the resource without touching the cache. Its two cached callers, name_of and
// npc_copy_name_by_id, test the same limits first.
void npc_name_by_id(uint8_t* out, uint16_t id) {
    if (out == nullptr) return;
    const int32_t n = id - kVillagerIdBase;
    if (!is_villager_id(id) || (id & 0xFF) == 0xFF || n >= kVillagerNumbers) {
        std::memcpy(out, npc_default_name, 8);
        return;
    }
    name_from_resource(out, n);
}

// Goes from cache to villager range to special characters to the default name. Unlike name_of, it
// never stores its result in the cache.
void npc_copy_name_by_id(uint8_t* out, uint16_t name_id) {
    if (out == nullptr) return;
    if (npc_name_cache.name_id == name_id && npc_name_cache.kind == 1) {
        std::memcpy(out, npc_name_cache.name, 8);
        return;
    }
    if (is_villager_id(name_id) && (name_id & 0xFF) != 0xFF && name_id - kVillagerIdBase < kVillagerNumbers) {
        npc_name_by_id(out, name_id);
        return;
    }
    // Rows not yet loaded have name_id 0, so the test for a nonzero id keeps id 0 from matching
    // one of them.
    for (const NpcSpecialRow& row : npc_special_table)
        if (row.name_id == name_id && name_id != 0) {
            string_get(out, 8, static_cast<int32_t>(row.name_string));
            return;
        }
    std::memcpy(out, npc_default_name, 8);
}

void npc_name_of_home_at(uint8_t* name, const Vec3f* position) {
    int32_t column = 0, row = 0, ux = 0, uz = 0;
    if (name == nullptr || position == nullptr || !field_pos_to_block_and_unit(&column, &row, &ux, &uz, position))
        return;
    // An island block is answered from the island's resident alone. The town's homes are not
    // searched, and the buffer stays as it was when no villager lives there.
    if ((field_block_kind_flags(column, row) & 0x200000) != 0) {
        const uint8_t* resident = common_data.save.island + kIslVillager;
        if (is_villager_id(u16_at(resident + kVidId))) npc_name_of(name, resident + kVrId);
        return;
    }
    // The recorded home is the house's door unit; the position stands one column left of it (the
    // house placement's talk spot), the door being found across a block edge too.
    const int32_t home_x = column * 16 + ux + 1, home_z = row * 16 + uz;
    for (int32_t i = 0; i < kTownVillagers; i++) {
        const uint8_t* r = npc_town_record(i);
        if (!is_villager_id(u16_at(r + kVidId)) || r[kVrHomeBlockX] == kHomeNone) continue;
        // Both sides are absolute unit numbers, 16 to a block. A position in block column 2, unit
        // 15 gives home_x 2*16+15+1 = 48, which matches a home recorded as block 3, unit 0.
        if (r[kVrHomeBlockX] * 16 + r[kVrHomeUnitX] == home_x && r[kVrHomeBlockZ] * 16 + r[kVrHomeUnitZ] == home_z) {
            npc_name_of(name, r + kVrId);
            return;
        }
    }
}

// The installed functions are local to this file, so the table is how other code calls them.
// npc_name_from_resource takes a byte index here, while npc_name_of takes a pointer to an id.
void npc_record_services(MessageServices& s) {
    s.npc_id_clear = id_clear;
    s.npc_record_is_empty = record_is_empty;
    s.npc_record_index_of = index_of;
    s.npc_kind_of_id = kind_of_id;
    s.npc_name_from_resource = name_from_index;
    s.npc_name_of = name_of;
    s.npc_memory_ref_clear = reply_record_clear;
    s.npc_work_record = work_record;
    s.npc_work_record_clear = work_record_clear;
}
