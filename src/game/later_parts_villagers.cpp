// The villager records' and memories' operations that the population, schedule and island
// modules call before the record module lands: each follows the record layout in its plainest
// form (the letters are not delivered).
#include "game/later_parts.h"
#include "game/m_land.h"
#include "game/m_npc_fields.h"
#include "game/m_npc_schedule.h"
#include "game/svc_messages.h"

#include <cstring>

uint8_t* npc_town_record(int32_t slot) {
    return slot >= 0 && slot < kTownVillagers ? common_data.save.villagers[slot] : nullptr;
}

namespace {
void clear_memory(uint8_t* m) {
    std::memset(m, 0, kPlayerMemoryBytes);
    std::memset(m, ' ', 16);
    npc_set_u16(m + 0x10, 0xFFFF);
    npc_set_u16(m + 0x12, 0xFFFF);
    std::memset(m + 0x14, 0xFF, 8);
    std::memset(m + 0x1C, ' ', 8);
    m[0x32] = 255;
    std::memset(m + 0x4F, ' ', 192);
    npc_set_u16(m + 0x130, 0xFFFF);
    m[0x132] = 255;
    m[0x133] = 255;
}
void clear_home(uint8_t* record) {
    record[kVrHomeByte] = 0;
    std::memset(record + kVrHomeBlockX, 255, 4);
}
} // namespace

void npc_memory_clear(uint8_t* memories, int32_t n) {
    if (memories == nullptr) return;
    for (int32_t i = 0; i < n; i++) clear_memory(memories + kPlayerMemoryBytes * i);
}

void npc_record_clear(uint8_t* record) {
    if (record == nullptr) return;
    std::memset(record, 0, kVillagerRecordBytes);
    npc_schedule_slot_release(record);
    npc_set_u16(record + kVidTownId, 0xFFFF);
    std::memset(record + kVidTownName, ' ', 8);
    record[kVidIdByte] = 255;
    record[kVidKind] = 6;
    npc_memory_clear(record + kVrMemories, kVillagerMemories);
    clear_home(record);
    std::memset(record + 0x89D, ' ', 10);
    std::memset(record + 0x8D0, ' ', 16);
    record[0x8E8] = 1;
}

void npc_island_record_clear(uint8_t* record) {
    if (record == nullptr) return;
    npc_record_clear(record);
    for (int32_t i = 0; i < kVillagerMemories; i++) std::memset(npc_memory(record, i) + 0x1C, 0, 12);
    std::memset(record + kVrOriginTownName, 0, 10);
}

int32_t npc_record_is_free(const uint8_t* record) {
    return record != nullptr && record[kVrHomeBlockX] == 255 && record[kVrHomeBlockZ] == 255 &&
           !npc_id_is_villager(npc_record_id(record));
}

void npc_id_copy(uint8_t* destination, const uint8_t* source) {
    if (destination == nullptr || source == nullptr || !npc_id_is_villager(npc_record_id(source))) return;
    std::memcpy(destination, source, 14);
}

int32_t npc_id_equal(const uint8_t* a, const uint8_t* b) {
    if (a == nullptr || b == nullptr) return 0;
    return npc_record_id(a) == npc_record_id(b) && a[kVidIdByte] == b[kVidIdByte] &&
           npc_u16(a + kVidTownId) == npc_u16(b + kVidTownId) && mLd_same_town_name(a + kVidTownName, b + kVidTownName);
}

void npc_record_copy(uint8_t* destination, const uint8_t* source) {
    if (destination != nullptr && source != nullptr) std::memmove(destination, source, kVillagerRecordBytes);
}

int32_t npc_first_free(const uint8_t* records, int32_t n) {
    if (records == nullptr) return -1;
    for (int32_t i = 0; i < n; i++)
        if (npc_record_is_free(records + kVillagerRecordBytes * i)) return i;
    return -1;
}

int32_t npc_count(void) {
    int32_t n = 0;
    for (int32_t i = 0; i < kTownVillagers; i++) n += npc_record_is_empty(npc_town_record(i)) ? 0 : 1;
    return n;
}

int32_t npc_count_kind(int32_t kind) {
    if (kind < 0 || kind >= kVillagerKinds) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < kTownVillagers; i++) n += npc_town_record(i)[kVidKind] == kind ? 1 : 0;
    return n;
}

int32_t npc_kind_group(int32_t kind) {
    if (kind == 0 || kind == 1 || kind == 5) return 1;
    if (kind >= 2 && kind <= 4) return 0;
    return 2;
}

int32_t npc_id_is_island_class(uint16_t) { return 0; }

void npc_record_fill(uint8_t* record, uint16_t villager_id) {
    if (record == nullptr || !npc_id_is_villager(villager_id)) return;
    npc_set_u16(record + kVidId, villager_id);
    record[kVidKind] = static_cast<uint8_t>(npc_kind_of_id(villager_id));
    npc_set_u16(record + kVidTownId, common_data.save.town.town_id);
    std::memcpy(record + kVidTownName, common_data.save.town.name, 8);
}

void npc_set_id_byte(uint8_t* records, int32_t n) {
    if (records == nullptr) return;
    for (int32_t i = 0; i < n; i++) {
        uint8_t* r = records + kVillagerRecordBytes * i;
        if (npc_id_is_villager(npc_record_id(r))) r[kVidIdByte] = static_cast<uint8_t>(npc_record_id(r));
    }
}

int32_t npc_memory_choose_slot(uint8_t* record) {
    if (record == nullptr) return -1;
    int32_t chosen = 0;
    for (int32_t i = 0; i < kVillagerMemories; i++)
        if (npc_u16(npc_memory(record, i) + 0x10) == 0xFFFF) {
            chosen = i;
            break;
        }
    clear_memory(npc_memory(record, chosen));
    return chosen;
}

void npc_memory_start(uint8_t* record, int32_t index, const uint8_t* person) {
    if (record == nullptr || person == nullptr || index < 0 || index >= kVillagerMemories) return;
    uint8_t* m = npc_memory(record, index);
    clear_memory(m);
    std::memcpy(m + kPmPerson, person, 20);
    m[kPmFriendship] = 1;
}

int32_t npc_farewell_letter(const uint8_t*, int32_t) { return 0; }
void npc_wear_presents(void) {}
void npc_send_replies(void) {}
void npc_send_code_replies(void) {}
