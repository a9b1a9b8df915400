// The population bytes of the common block beside the villager records that the villager
// population, schedule and island modules use, and plain accessors of the records.
#pragma once

#include <cstdint>
#include <cstring>

#include "game/common_block.h"
#include "game/native_fields.h"
#include "game/villager_record.h"

enum NpcSaveOffset : uint32_t {
    kNpcSaveMoveInCheck = 0x212DC,
    kNpcSaveArrivedFromTravel = 0x24160,
    kNpcSaveIslandDefaultUnit = 0x23CDB,
};

inline uint8_t* npc_save_at(uint32_t offset) { return reinterpret_cast<uint8_t*>(&common_data.save) + offset; }
uint8_t* npc_town_record(int32_t slot);
inline uint8_t* npc_island_record(void) { return npc_save_at(kIslandRecordAt); }
// The town's villager count and the index of the villager ready to travel.
inline uint8_t& npc_villager_count(void) { return *npc_save_at(kVillagerCountAt); }
inline uint8_t& npc_travel_ready_index(void) { return *npc_save_at(kMovingOutIndexAt); }
inline uint16_t npc_record_id(const uint8_t* record) { return u16_at(record + kVidId); }
inline bool npc_id_is_villager(uint16_t id) { return (id >> 12) == kVillagerIdClass; }
// Memory i of a record; null for a null record or an index outside 0-6 (m_npc_memory.cpp).
uint8_t* npc_memory(uint8_t* record, int32_t index);
const uint8_t* npc_memory(const uint8_t* record, int32_t index);
inline bool npc_has_home(const uint8_t* record) {
    return record[kVrHomeBlockX] != kHomeNone && record[kVrHomeBlockZ] != kHomeNone;
}
