// The town's island: its 6,400-byte record in the save area, the runtime backup that keeps this
// town's island while another town's island is held, the 14,720-byte big-endian transfer block
// the hand-held reads, and the island villager's activity bits of the current player.
#pragma once

#include <cstdint>

inline constexpr uint32_t kIslandRecordBytes = 0x1900;
inline constexpr uint32_t kIslandTransferBytes = 14720;

// Offsets within the island record.
enum IslandOffset : uint32_t {
    kIslName = 0x0000,
    kIslTown = 0x0008,
    kIslTownPresent = 0x0010,
    kIslTownId = 0x0012,
    kIslBlocks = 0x0014,
    kIslCottage = 0x0418,
    kIslDesign = 0x0CE0,
    kIslVillager = 0x0F00,
    kIslUnitFlags = 0x1888,
    kIslShapes = 0x18C8,
    kIslRecord18CA = 0x18CA,
    kIslSelector = 0x18E0,
    kIslValueA = 0x18E1,
    kIslValueB = 0x18E2,
};

// Offsets within a villager record and its player memories.
inline constexpr uint32_t kIslVillagerMemories = 16;
inline constexpr uint32_t kVillagerMemoryBytes = 312;
inline constexpr int32_t kVillagerMemoryCount = 7;
inline constexpr uint32_t kMemoryActivityWord = 28;

// The island villager codes in index order.
extern const uint16_t island_villager_codes[18];
// The index (0-17) of an island villager code; 0 for any other code.
uint32_t island_villager_index(uint16_t code);

// The 256 item codes and the unit flag bitmap of island block 0 or 1 in the saved island record.
uint16_t* island_block_items(int32_t block);
uint16_t* island_block_flags(int32_t block);

void island_init(uint8_t* record);
// The island's owner town record and its villager's town (id and name) taken again from the town
// record, as the town was named after its island was set up.
void island_owner_from_town(uint8_t* record);
void island_backup_clear(void);
void island_backup_store(const uint8_t* record);
void island_sync(void);
void island_blocks_refresh(void);
// The town's row-8 block numbers that island_blocks_refresh saved go back into the grid and the
// built field's island blocks are rebuilt from them.
void island_blocks_restore(void);
void island_pack(uint8_t* block, const uint8_t* record);
void island_unpack(uint8_t* record, const uint8_t* block);
// The runtime backup and the two saved row-8 block numbers.
uint8_t* island_backup(void);
uint16_t* island_saved_blocks(void);

// The collision shape of a unit of a block that unpacking reads (a test may replace it).
extern int32_t (*island_unit_shape)(int32_t column, int32_t row, int32_t ux, int32_t uz);

void activity_count(uint32_t mask);
int32_t activity_bits_test(const uint8_t* player, uint32_t mask);
int32_t activity_bits_test_current(uint32_t mask);
void activity_reset(void);
