// Offsets of the villager record fields and of the population bytes of the common block that the
// villager population, schedule and island modules read and write.
#pragma once

#include <cstdint>
#include <cstring>

#include "game/common_block.h"

inline constexpr int32_t kNpcTownRecords = 15;
inline constexpr int32_t kNpcMemories = 7;
inline constexpr int32_t kNpcMemoryBytes = 0x138;
inline constexpr int32_t kNpcVillagers = 236;
inline constexpr int32_t kNpcKinds = 6;

enum NpcRecordOffset : uint32_t {
    kNpcIdValue = 0x000,
    kNpcIdTownId = 0x002,
    kNpcIdTownName = 0x004,
    kNpcIdByte = 0x00C,
    kNpcIdKind = 0x00D,
    kNpcMemory0 = 0x010,
    kNpcHomeByte = 0x898,
    kNpcHomeColumn = 0x899,
    kNpcHomeRow = 0x89A,
    kNpcHomeUnitX = 0x89B,
    kNpcHomeUnitZ = 0x89C,
    kNpcErrand = 0x8A8,
    kNpcOriginName = 0x8D8,
    kNpcOriginTownId = 0x8E0,
    kNpcMovingCounter = 0x8E6,
    kNpcNewlyArrived = 0x8E9,
    kNpcMovedAway = 0x8EA,
    kNpcRelations = 0x8F0,
    kNpcCodeEntries = 0x900,
};

enum NpcMemoryOffset : uint32_t {
    kNpcMemPerson = 0x000,
    kNpcMemIslandMask = 0x020,
    kNpcMemFriendship = 0x030,
    kNpcMemFlags = 0x031,
};

// Population bytes of the saved area.
enum NpcSaveOffset : uint32_t {
    kNpcSaveCount = 0x18,
    kNpcSaveTravelReady = 0x19,
    kNpcSaveLastLeaver = 0x20330,
    kNpcSaveArrivalBits = 0x21300 + 78,
    kNpcSaveMoveDate = 0x213A4,
    kNpcSaveMoveInCheck = 0x212DC,
    kNpcSaveIsland = 0x23440,
    kNpcSaveArrivedFromTravel = 0x24160,
    kNpcSaveIslandDefaultUnit = 0x23CDB,
};

inline uint8_t* npc_save_at(uint32_t offset) { return reinterpret_cast<uint8_t*>(&common_data.save) + offset; }
inline uint8_t* npc_town_record(int32_t slot) { return common_data.save.villagers[slot]; }
inline uint8_t* npc_island_record(void) { return npc_save_at(kNpcSaveIsland); }
inline uint16_t npc_u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void npc_set_u16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint16_t npc_record_id(const uint8_t* record) { return npc_u16(record + kNpcIdValue); }
inline bool npc_id_is_villager(uint16_t id) { return (id >> 12) == 0xE; }
inline uint8_t* npc_memory(uint8_t* record, int32_t i) { return record + kNpcMemory0 + kNpcMemoryBytes * i; }
inline const uint8_t* npc_memory(const uint8_t* record, int32_t i) {
    return record + kNpcMemory0 + kNpcMemoryBytes * i;
}
inline bool npc_has_home(const uint8_t* record) { return record[kNpcHomeColumn] != 255 && record[kNpcHomeRow] != 255; }
