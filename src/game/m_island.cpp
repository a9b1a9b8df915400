// The island record, its backup, the transfer block and the activity bits.
#include "game/m_island.h"

#include "framework/bytes/byte_order.h"
#include "game/common_block.h"
#include "game/game_arena.h"
#include "game/module_entry_points.h"
#include "game/m_house.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_field_make.h"
#include "game/m_field_near.h"
#include "game/m_fieldgen.h"
#include "game/m_environment.h"
#include "game/m_land.h"
#include "game/m_npc_record.h"
#include "game/player_records.h"
#include "game/svc_engine.h"
#include "game/svc_messages.h"

#include <cstring>

namespace bytes = nimbrel::bytes;

// Looks after the island record: whose town it belongs to, its backup, its two blocks in the town
// grid, and its trip through a big-endian transfer block. One field table drives both directions
// of the transfer, and island_pack and island_unpack add by hand what needs masking, translating
// or deriving. g_backup and g_saved_blocks keep this town's island and the block numbers that
// stood in its place, so both can be put back after another town's island was loaded. The activity
// functions count in g_counters and record reached goals as bits in the current player's memory
// with the island villager.
const uint16_t island_villager_codes[18] = {0xE0DA, 0xE0E0, 0xE0D9, 0xE0DB, 0xE0E7, 0xE0E4, 0xE0E1, 0xE0DF, 0xE0D8,
                                            0xE0E2, 0xE0DC, 0xE0DE, 0xE0DD, 0xE0E9, 0xE0E5, 0xE0E3, 0xE0E6, 0xE0EA};

namespace {

// island_backup() hands out this array itself, so callers can also read or fill it directly.
uint8_t g_backup[kIslandRecordBytes];
// Filled by island_blocks_refresh with the low 14 bits of the two grid cells; the height bits are
// not kept here.
uint16_t g_saved_blocks[2];
// One counter per activity bit, shared by whoever is the current player and not part of the
// record.
uint8_t g_counters[32];
// How many counts set each bit: bit 0 needs 10, bit 1 needs 4, bit 2 just one. An entry of 0 would
// set its bit at the first call of activity_count, whatever the mask.
constexpr uint8_t kThresholds[32] = {10, 4, 1, 10, 1, 5, 3, 10, 5, 1, 1, 1, 1, 1, 1, 1,
                                     1,  1, 1, 1,  1, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1};

// Offsets within the transfer block.
constexpr uint32_t kTbName = 0x0008, kTbSelector = 0x0010, kTbZero = 0x0013, kTbTown = 0x0014, kTbPresent = 0x001C,
                   kTbTownId = 0x001E, kTbBlocks = 0x0024, kTbCottage = 0x0428, kTbDesign = 0x0D00,
                   kTbVillager = 0x0F20, kTbUnitFlags = 0x18F8, kTbShapes = 0x1938, kTbEnv = 0x193A,
                   kTbRecord18CA = 0x193C, kTbVillagerIndex = 0x1944, kTbProgram = 0x1948, kTbVillagerData = 0x2948,
                   kTbPalette = 0x3948, kTbValueA = 0x397D, kTbValueB = 0x397E, kTbCheck = 0x397F;
constexpr uint32_t kDataBlockBytes = 4096;

enum class Kind : uint8_t { Raw, U16, U32, U64 };

// One field copied between the record (native) and the block (big-endian): n bytes or words.
struct Field {
    // Both are byte offsets, each from the start of its own buffer.
    uint32_t block, record;
    Kind kind;
    // Counted in units of kind, not in bytes: U16 with 256 covers 512 bytes.
    uint32_t n;
};

// Calls f for every plain field of the table; the translated, derived and bit fields are
// handled by the callers.
template <class F>
void for_each_field(F f) {
    f(Field{kTbName, kIslName, Kind::Raw, 8});
    f(Field{kTbSelector, kIslSelector, Kind::Raw, 1});
    f(Field{kTbTown, kIslTown, Kind::Raw, 8});
    f(Field{kTbPresent, kIslTownPresent, Kind::Raw, 1});
    f(Field{kTbTownId, kIslTownId, Kind::U16, 1});
    // Cottage room.
    const uint32_t cb = kTbCottage, cr = kIslCottage;
    // The record is packed more tightly than the block, so the two offsets drift apart: bytes 2-3
    // of the cottage record go to 4-5 in the block. Each pair has to be kept by hand.
    f(Field{cb + 0, cr + 0, Kind::Raw, 2});
    f(Field{cb + 4, cr + 2, Kind::Raw, 2});
    for (uint32_t l = 0; l < 4; l++) {
        // One layer is 552 bytes on both sides: 512 of items, one 8-byte word and eight 4-byte
        // words.
        const uint32_t at = 8 + 552 * l;
        f(Field{cb + at, cr + at, Kind::U16, 256});
        f(Field{cb + at + 512, cr + at + 512, Kind::U64, 1});
        f(Field{cb + at + 520, cr + at + 520, Kind::U32, 8});
    }
    f(Field{cb + 2216, cr + 2216, Kind::Raw, 2});
    f(Field{cb + 2220, cr + 2218, Kind::Raw, 2});
    f(Field{cb + 2232, cr + 4, Kind::Raw, 2});
    f(Field{cb + 2236, cr + 2224, Kind::Raw, 6});
    f(Field{cb + 2242, cr + 2230, Kind::U16, 1});
    f(Field{cb + 2244, cr + 2232, Kind::Raw, 1});
    f(Field{cb + 2252, cr + 2236, Kind::U32, 2});
    f(Field{kTbDesign, kIslDesign, Kind::Raw, 544});
    // Island villager.
    const uint32_t vb = kTbVillager, vr = kIslVillager;
    f(Field{vb + 0, vr + 0, Kind::U16, 2});
    f(Field{vb + 4, vr + 4, Kind::Raw, 10});
    for (uint32_t i = 0; i < kVillagerMemoryCount; i++) {
        // A memory takes 320 bytes in the block and kVillagerMemoryBytes in the record. Record
        // byte 49 is missing from the list below because only five of its bits travel; the pack
        // and unpack functions move it to and from block offset 52.
        const uint32_t mb = vb + 16 + 320 * i, mr = vr + kIslVillagerMemories + kVillagerMemoryBytes * i;
        f(Field{mb + 0, mr + 0, Kind::Raw, 16});
        f(Field{mb + 16, mr + 16, Kind::U16, 2});
        f(Field{mb + 20, mr + 20, Kind::Raw, 6});
        f(Field{mb + 26, mr + 26, Kind::U16, 1});
        f(Field{mb + 28, mr + 28, Kind::U32, 3});
        f(Field{mb + 40, mr + 40, Kind::U64, 1});
        f(Field{mb + 48, mr + 48, Kind::Raw, 1});
        f(Field{mb + 56, mr + 50, Kind::Raw, 5});
        f(Field{mb + 64, mr + 55, Kind::Raw, 24});
        f(Field{mb + 88, mr + 79, Kind::Raw, 192});
        f(Field{mb + 280, mr + 271, Kind::Raw, 32});
        f(Field{mb + 312, mr + 304, Kind::U16, 1});
        f(Field{mb + 314, mr + 306, Kind::Raw, 2});
    }
    // The memories begin at 16 in the block, so 2256 is right only for seven of them: 16 + 7 * 320
    // = 2256. Another kVillagerMemoryCount would shift everything from here on.
    f(Field{vb + 2256, vr + 2200, Kind::Raw, 5});
    f(Field{vb + 2264, vr + 2205, Kind::Raw, 10});
    // Offsets 2276-2279 of the block's villager are passed over here; they hold the block number
    // that the callers mask.
    f(Field{vb + 2280, vr + 2218, Kind::Raw, 6});
    f(Field{vb + 2286, vr + 2224, Kind::U16, 1});
    f(Field{vb + 2288, vr + 2228, Kind::U16, 1});
    f(Field{vb + 2292, vr + 2230, Kind::Raw, 16});
    f(Field{vb + 2308, vr + 2246, Kind::U16, 2});
    f(Field{vb + 2312, vr + 2250, Kind::Raw, 1});
    f(Field{vb + 2316, vr + 2252, Kind::U32, 1});
    f(Field{vb + 2320, vr + 2256, Kind::Raw, 8});
    f(Field{vb + 2332, vr + 2264, Kind::U32, 2});
    f(Field{vb + 2344, vr + 2274, Kind::Raw, 2});
    f(Field{vb + 2346, vr + 2276, Kind::U16, 2});
    f(Field{vb + 2350, vr + 2280, Kind::Raw, 6});
    f(Field{vb + 2356, vr + 2286, Kind::U16, 1});
    f(Field{vb + 2364, vr + 2288, Kind::Raw, 15});
    // Four entries of 28 bytes each, alike on both sides: 6 raw bytes, one 16-bit word and 20 raw
    // bytes.
    for (uint32_t i = 0; i < 4; i++) {
        f(Field{vb + 2384 + 28 * i, vr + 2304 + 28 * i, Kind::Raw, 6});
        f(Field{vb + 2390 + 28 * i, vr + 2310 + 28 * i, Kind::U16, 1});
        f(Field{vb + 2392 + 28 * i, vr + 2312 + 28 * i, Kind::Raw, 20});
    }
    f(Field{kTbUnitFlags, kIslUnitFlags, Kind::U16, 32});
    f(Field{kTbShapes, kIslShapes, Kind::Raw, 2});
    f(Field{kTbRecord18CA, kIslRecord18CA, Kind::Raw, 6});
    f(Field{kTbRecord18CA + 6, kIslRecord18CA + 6, Kind::U16, 1});
    f(Field{kTbValueA, kIslValueA, Kind::Raw, 1});
    f(Field{kTbValueB, kIslValueB, Kind::Raw, 1});
}

// Turns native words into big-endian ones, so 0x1234 is stored as 12 34 on every machine. The
// words are read with memcpy because the record is a plain byte array with no promise of
// alignment.
void pack_field(uint8_t* block, const uint8_t* record, const Field& f) {
    uint8_t* out = block + f.block;
    const uint8_t* in = record + f.record;
    for (uint32_t i = 0; i < f.n; i++) switch (f.kind) {
        case Kind::Raw: out[i] = in[i]; break;
        case Kind::U16: {
            uint16_t v;
            std::memcpy(&v, in + 2 * i, 2);
            bytes::store_be16(out + 2 * i, v);
            break;
        }
        case Kind::U32: {
            uint32_t v;
            std::memcpy(&v, in + 4 * i, 4);
            bytes::store_be32(out + 4 * i, v);
            break;
        }
        case Kind::U64: {
            uint64_t v;
            std::memcpy(&v, in + 8 * i, 8);
            bytes::store_be64(out + 8 * i, v);
            break;
        }
        }
}

// The mirror of pack_field. Record bytes that no field names keep their old value.
void unpack_field(uint8_t* record, const uint8_t* block, const Field& f) {
    uint8_t* out = record + f.record;
    const uint8_t* in = block + f.block;
    for (uint32_t i = 0; i < f.n; i++) switch (f.kind) {
        case Kind::Raw: out[i] = in[i]; break;
        case Kind::U16: {
            const uint16_t v = bytes::load_be16(in + 2 * i);
            std::memcpy(out + 2 * i, &v, 2);
            break;
        }
        case Kind::U32: {
            const uint32_t v = bytes::load_be32(in + 4 * i);
            std::memcpy(out + 4 * i, &v, 4);
            break;
        }
        case Kind::U64: {
            const uint64_t v = bytes::load_be64(in + 8 * i);
            std::memcpy(out + 8 * i, &v, 8);
            break;
        }
        }
}

// Applied on packing only; island_unpack takes the codes as they come and does not turn them back.
// Five codes are replaced and 17 to 41 become 0, while 16 and 42 pass unchanged.
uint16_t translate_code(uint16_t code) {
    switch (code) {
    case 0xF122: return 0x584E;
    case 0xF123: return 0x5850;
    case 0xF124: return 0x5851;
    case 0xF128: return 0x584F;
    case 0xF11F: return 0xA012;
    default: return code >= 17 && code <= 41 ? 0 : code;
    }
}

uint16_t native16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Copies block `index` of data resource n into the transfer block, swapping words of `width`
// bytes.
void pack_data_block(uint8_t* out, uint8_t* scratch, int32_t n, uint32_t index, uint32_t size, uint32_t width) {
    // Blocks lie one after another, so index 2 of 4096-byte blocks starts at 8192. The scratch
    // buffer must hold size bytes, size must be a multiple of width, and any width other than 4 is
    // handled as 2.
    engine_services().QC_QKRAram_copyToMain(data_resource_aram(n) + size * index, scratch, size);
    for (uint32_t i = 0; i < size; i += width) {
        if (width == 4) {
            uint32_t v;
            std::memcpy(&v, scratch + i, 4);
            bytes::store_be32(out + i, v);
        } else {
            uint16_t v;
            std::memcpy(&v, scratch + i, 2);
            bytes::store_be16(out + i, v);
        }
    }
}

// Decides the direction of island_sync and whether a backup is taken; it goes by the town field
// and the town id together.
bool owned_by_this_town(const uint8_t* record) {
    return mLd_is_this_town(record + kIslTown, native16(record + kIslTownId)) != 0;
}

void island_columns(int32_t* columns) { field_island_columns(columns); }

// The island columns of row 8 whose town block numbers are saved: false when the grid has no such
// pair inside the town's columns 1-5.
bool saved_block_columns(int32_t* columns) {
    island_columns(columns);
    return columns[0] > 0 && columns[1] < 6;
}

// The saved town block numbers go back into row 8, the height bits kept.
void put_back_saved_blocks(const int32_t* columns) {
    for (int32_t i = 0; i < 2; i++) {
        // The saved grid is seven cells wide, so row 8 begins at 56 and column 4 is cell 60.
        // Columns must have passed saved_block_columns.
        uint16_t& cell = common_data.save.town_blocks[columns[i] + 7 * 8];
        // A cell of 0x8123 with a saved 0x0045 becomes 0x8045.
        cell = static_cast<uint16_t>((cell & 0xC000) | (g_saved_blocks[i] & 0x3FFF));
    }
}

// The current player's memory in the live island villager, or null.
uint8_t* current_memory(void) {
    const uint8_t* player = player_current();
    if (player == nullptr) return nullptr;
    uint8_t* memories = common_data.save.island + kIslVillager + kIslVillagerMemories;
    const int32_t i = npc_find_player_memory(player, memories, kVillagerMemoryCount);
    return i >= 0 ? memories + kVillagerMemoryBytes * i : nullptr;
}

uint32_t memory_word(const uint8_t* memory) {
    uint32_t v;
    std::memcpy(&v, memory + kMemoryActivityWord, 4);
    return v;
}

} // namespace

// A pointer, so that another shape lookup can be put in its place. island_unpack calls it
// directly, so it must never be null.
int32_t (*island_unit_shape)(int32_t, int32_t, int32_t, int32_t) = m_collision_bg_unit_shape_at_block;

// Gives the place in island_villager_codes, which also picks the villager's block in data
// resources 32 and 33, so the order of that array must match them. 0xE0D9 gives 2. A code that is
// not listed gives 0, the same as the first entry.
uint32_t island_villager_index(uint16_t code) {
    if ((code >> 12) != 0xE) return 0;
    for (uint32_t i = 0; i < 18; i++)
        if (island_villager_codes[i] == code) return i;
    return 0;
}

uint8_t* island_backup(void) { return g_backup; }
uint16_t* island_saved_blocks(void) { return g_saved_blocks; }

// Each block is 0x200 bytes, 256 units of one 16-bit item. The number is not checked; the record
// has room for blocks 0 and 1.
uint16_t* island_block_items(int32_t block) {
    return reinterpret_cast<uint16_t*>(common_data.save.island + kIslBlocks + block * 0x200);
}
// Each block has 0x20 bytes, sixteen 16-bit words, which is one bit for each of its 256 units.
uint16_t* island_block_flags(int32_t block) {
    return reinterpret_cast<uint16_t*>(common_data.save.island + kIslUnitFlags + block * 0x20);
}

void island_init(uint8_t* record) {
    // An empty name is eight spaces, not zeros.
    std::memset(record + kIslName, ' ', 8);
    std::memcpy(record + kIslTown, &common_data.save.town, sizeof(TownRecord));
    cottage_room_init(record + kIslCottage);
    villager_setup_island(record + kIslVillager);
    common_data.save.island[kIslSelector] = reinterpret_cast<const uint8_t*>(&common_data.save)[0x24184];
}

// Hands the island to this town: the town record is copied in, and the villager is stamped to go
// with it.
void island_owner_from_town(uint8_t* record) {
    std::memcpy(record + kIslTown, &common_data.save.town, sizeof(TownRecord));
    npc_stamp_town(record + kIslVillager, 1);
}

void island_backup_clear(void) { std::memset(g_backup, 0, sizeof g_backup); }

// A record of another town is ignored, so the backup of this town's island is not overwritten by
// it.
void island_backup_store(const uint8_t* record) {
    if (owned_by_this_town(record)) std::memcpy(g_backup, record, sizeof g_backup);
}

// Works in either direction. An island of this town refreshes the backup; any other is replaced by
// the backup, and the saved block numbers return to the grid. The backup is copied back as it is,
// so it has to have been stored before. Unlike island_blocks_restore, this does not rebuild the
// field.
void island_sync(void) {
    uint8_t* record = common_data.save.island;
    if (owned_by_this_town(record)) {
        std::memcpy(g_backup, record, sizeof g_backup);
        return;
    }
    std::memcpy(record, g_backup, kIslandRecordBytes);
    int32_t columns[2];
    if (saved_block_columns(columns)) put_back_saved_blocks(columns);
}

void island_blocks_refresh(void) {
    int32_t columns[2];
    if (!saved_block_columns(columns)) return;
    // The numbers must be taken before fieldgen_set_island_blocks puts in its own, or
    // island_blocks_restore would have nothing of the town's to put back.
    for (int32_t i = 0; i < 2; i++) g_saved_blocks[i] = common_data.save.town_blocks[columns[i] + 7 * 8] & 0x3FFF;
    fieldgen_set_island_blocks();
    field_rebuild_island_blocks(columns[0], 2);
}

// The counterpart of island_blocks_refresh. It tests the columns in the same way, so when one does
// nothing for a grid, so does the other.
void island_blocks_restore(void) {
    int32_t columns[2];
    if (!saved_block_columns(columns)) return;
    put_back_saved_blocks(columns);
    field_rebuild_island_blocks(columns[0], 2);
}

// Fills the block in three stages: the record's fields, the pieces of game data picked by selector
// and villager, and last the check byte. Gaps between the fields are not written and keep what the
// block held.
void island_pack(uint8_t* block, const uint8_t* record) {
    for_each_field([&](const Field& f) { pack_field(block, record, f); });
    block[kTbZero] = 0;
    // Both blocks of 256 items go as one run of 512.
    for (uint32_t i = 0; i < 512; i++)
        bytes::store_be16(block + kTbBlocks + 2 * i, translate_code(native16(record + kIslBlocks + 2 * i)));
    // Cottage bits and the villager's block number.
    bytes::store_be32(block + kTbCottage + 2224, record[kIslCottage + 2220] & 3u);
    // The 14-bit number is widened to a 32-bit word. The top two bits are not sent, and
    // island_unpack keeps the record's own.
    bytes::store_be32(block + kTbVillager + 2276, native16(record + kIslVillager + 2216) & 0x3FFFu);
    for (uint32_t i = 0; i < kVillagerMemoryCount; i++)
        bytes::store_be32(block + kTbVillager + 16 + 320 * i + 52,
                          record[kIslVillager + kIslVillagerMemories + kVillagerMemoryBytes * i + 49] & 0x1Fu);
    block[kTbEnv] = env_lamp_is_lit() == 1 ? 1 : 0;
    const uint32_t index = island_villager_index(native16(common_data.save.island + kIslVillager));
    bytes::store_be32(block + kTbVillagerIndex, index);
    // If the allocation fails, the three data areas keep what the block held, and the check byte
    // below is still worked out to fit.
    if (auto* scratch = static_cast<uint8_t*>(game_arena_alloc(kDataBlockBytes))) {
        const uint8_t selector = record[kIslSelector];
        // Selectors 0 to 2 name a block of resource 75; any other value leaves the program area as
        // it was.
        if (selector < 3) pack_data_block(block + kTbProgram, scratch, 75, selector, kDataBlockBytes, 4);
        pack_data_block(block + kTbVillagerData, scratch, 32, index, kDataBlockBytes, 4);
        pack_data_block(block + kTbPalette, scratch, 33, index, 32, 2);
        game_arena_free(scratch);
    }
    // The check byte makes the sum of all block bytes equal, modulo 256, to the sum of the 16
    // bytes from kTbTown. With a target of 1000 and a sum of 1300 it is -300, stored as 212, and
    // 1512 and 1000 both leave 232.
    uint32_t target = 0, sum = 0;
    for (uint32_t i = 0; i < 16; i++) target += block[kTbTown + i];
    // Cleared first so that an old value does not enter the sum. Anything written to the block
    // after the sum would break it.
    block[kTbCheck] = 0;
    for (uint32_t i = 0; i < kIslandTransferBytes; i++) sum += block[i];
    block[kTbCheck] = static_cast<uint8_t>(target - sum);
}

// Fills the record first, then touches up the field if one is built. The lamp byte, villager index
// and data areas that island_pack added have no place in the record and are not read.
void island_unpack(uint8_t* record, const uint8_t* block) {
    for_each_field([&](const Field& f) { unpack_field(record, block, f); });
    for (uint32_t i = 0; i < 512; i++) {
        const uint16_t v = bytes::load_be16(block + kTbBlocks + 2 * i);
        std::memcpy(record + kIslBlocks + 2 * i, &v, 2);
    }
    uint8_t& bits = record[kIslCottage + 2220];
    // Only the low two bits come from the block; the other six stay as the record has them.
    bits = static_cast<uint8_t>((bits & ~3u) | (bytes::load_be32(block + kTbCottage + 2224) & 3u));
    // A record value of 0x8012 with 0x0034 in the block gives 0x8034.
    const uint16_t home = static_cast<uint16_t>((native16(record + kIslVillager + 2216) & 0xC000) |
                                                (bytes::load_be32(block + kTbVillager + 2276) & 0x3FFF));
    std::memcpy(record + kIslVillager + 2216, &home, 2);
    for (uint32_t i = 0; i < kVillagerMemoryCount; i++) {
        uint8_t& b = record[kIslVillager + kIslVillagerMemories + kVillagerMemoryBytes * i + 49];
        b = static_cast<uint8_t>((b & ~0x1Fu) | (bytes::load_be32(block + kTbVillager + 16 + 320 * i + 52) & 0x1F));
    }
    // Without a field there are no units to change, and the record is already complete.
    if (!field_is_ready()) return;
    int32_t columns[2];
    island_columns(columns);
    for (int32_t i = 0; i < 2; i++) {
        const int32_t column = columns[0] + i;
        uint16_t* items = field_block_items(column, 8);
        // The columns are not tested with saved_block_columns here, so one without an item grid is
        // passed over.
        if (items == nullptr) continue;
        for (int32_t u = 0; u < 256; u++) {
            if (items[u] != 0x2512) continue;
            // Units run along x first: u = 37 is ux 5, uz 2.
            const int32_t ux = u & 15, uz = u >> 4;
            if (!field_unit_flag_op_in_block(column, 8, ux, uz, 2)) continue;
            const int32_t shape = island_unit_shape(column, 8, ux, uz);
            // Shapes 0 to 24 become items 42 to 66, so shape 5 gives 47. A shape outside that
            // range counts as 0 and gives 42.
            items[u] = static_cast<uint16_t>(42 + (shape >= 0 && shape <= 24 ? shape : 0));
            field_unit_flag_op_in_block(column, 8, ux, uz, 1);
        }
    }
}

// Adds one to each counter named in mask, then goes through all 32, so bits reached earlier are
// set again in the current player's word. Outside the special area, or for a player the villager
// has no memory of, nothing is counted.
void activity_count(uint32_t mask) {
    if (!field_is_special_area()) return;
    uint8_t* memory = current_memory();
    if (memory == nullptr) return;
    uint32_t word = memory_word(memory);
    for (int32_t n = 0; n < 32; n++) {
        if (mask & (1u << n)) g_counters[n]++;
        if (g_counters[n] >= kThresholds[n]) {
            word |= 1u << n;
            // Held at the threshold so that the 8-bit counter cannot run past 255 back to 0: bit 0
            // goes from 10 to 11 and back to 10.
            g_counters[n] = kThresholds[n];
        }
    }
    std::memcpy(memory + kMemoryActivityWord, &word, 4);
}

// Gives 1 when at least one bit of mask is set, not only when all are. A null player, or one the
// villager does not remember, gives 0.
int32_t activity_bits_test(const uint8_t* player, uint32_t mask) {
    if (player == nullptr) return 0;
    const uint8_t* memories = common_data.save.island + kIslVillager + kIslVillagerMemories;
    const int32_t i = npc_find_player_memory(player, memories, kVillagerMemoryCount);
    if (i < 0) return 0;
    return (memory_word(memories + kVillagerMemoryBytes * i) & mask) != 0 ? 1 : 0;
}

int32_t activity_bits_test_current(uint32_t mask) { return activity_bits_test(player_current(), mask); }

void activity_reset(void) {
    // The counters must go along with the word: one left at its threshold would set its bit again
    // at the next activity_count.
    std::memset(g_counters, 0, sizeof g_counters);
    if (uint8_t* memory = current_memory()) std::memset(memory + kMemoryActivityWord, 0, 4);
}

// The boat trip's world switch asks the town for one more step whose working no record of the
// town gives: the item grid of the two island blocks is left as the field holds it. It counts
// its call.
void island_set_block_items(void) { LEAST_FORM_REACHED(); }
LEAST_FORM_CALL(14, island_set_block_items);
