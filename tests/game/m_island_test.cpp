// The island: activity bits by threshold, the transfer block's packing, check byte and data
// blocks, unpacking with the hidden items, and the backup exchange.
#include "support/game/game_harness.h"

#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_field_make.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_island.h"
#include "game/player_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orv::game_test;

// Offset of the first villager memory from the start of the island record; memory slot i lies
// kVillagerMemoryBytes * i bytes further on.
constexpr uint32_t kMemories = kIslVillager + kIslVillagerMemories;

// Reads big-endian whatever the host's byte order is. The tests write the record with put16 and
// put32 in host order and read the packed block through be16 and be32, so a field that was not
// converted shows up as a wrong value on a little-endian host.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t word_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Each test starts from a cleared common block and backup, a town ORVELTON with id 0x3123, and a
// current player who lives there. The tests then edit common_data.save.island directly, or scratch
// buffers of the same layout, and call the island functions on them.
class IslandTest : public ::testing::Test {
protected:
    void SetUp() override {
        common_block_clear();
        island_backup_clear();
        std::memcpy(common_data.save.town.name, "ORVELTON", 8);
        common_data.save.town.town_id = 0x3123;
        uint8_t* p = ::player_record(0);
        // Sixteen bytes without the terminator: the name padded to 8, then the town name. With the
        // two ids at 16 and 18 this makes the 20-byte person id that remember_player copies, and
        // its town part repeats the save's town.
        std::memcpy(p, "ALBA    ORVELTON", 16);
        put16(p + 16, 0x0042);
        put16(p + 18, 0x3123);
        common_data.rt.player_record = p;
        fix.model(1, 0);
        fix.layout(1, {});
        plain = fix.row(1, 1, 39);
    }
    void TearDown() override {
        field_release();
        // The hook is a global pointer, and one test points it at a made-up shape function.
        // Without this line the tests that run later would go on using those shapes.
        island_unit_shape = m_collision_bg_unit_shape_at_block;
    }
    // The current player's person id in island villager memory slot i.
    uint8_t* remember_player(int i) {
        uint8_t* memory = common_data.save.island + kMemories + kVillagerMemoryBytes * i;
        // These 20 bytes are what ties a memory to a player: two names of 8 bytes and two 16-bit
        // ids. The activity test zeroes the same 20 bytes to make the player unknown again.
        std::memcpy(memory, ::player_record(0), 20);
        return memory;
    }
    FakeNeighbours fakes;
    // Built from fakes, so it has to stay declared after it; members are initialised in the order
    // of their declaration.
    FieldFixture fix{fakes};
    uint16_t plain = 0;
};

TEST_F(IslandTest, ActivityBitsSetAtTheirThresholdsOnTheIslandOnly) {
    common_data.save.header.scene = 47;
    // Slot 3 rather than slot 0, so the right memory has to be found by its person id and not by
    // taking the first one.
    uint8_t* memory = remember_player(3);
    activity_reset();
    activity_count(1u << 2); // threshold 1
    EXPECT_EQ(word_at(memory + kMemoryActivityWord), 1u << 2);
    activity_count(1u << 6);
    activity_count(1u << 6);
    EXPECT_EQ(activity_bits_test_current(1u << 6), 0);
    activity_count(1u << 6); // threshold 3
    EXPECT_EQ(activity_bits_test_current(1u << 6), 1);
    EXPECT_EQ(activity_bits_test(::player_record(0), 1u << 6), 1);
    // Once the bit is set, a further count must leave the whole word as it is, not just this bit.
    const uint32_t before = word_at(memory + kMemoryActivityWord);
    activity_count(1u << 6);
    EXPECT_EQ(word_at(memory + kMemoryActivityWord), before);
    activity_count(1u << 0); // threshold 10: nine more to go
    EXPECT_EQ(activity_bits_test_current(1u << 0), 0);

    // Off the island nothing counts; without a memory nothing answers.
    activity_reset();
    // activity_reset clears the stored word too: it held bits 2 and 6 until here.
    EXPECT_EQ(word_at(memory + kMemoryActivityWord), 0u);
    common_data.save.header.scene = 7;
    activity_count(1u << 2);
    EXPECT_EQ(word_at(memory + kMemoryActivityWord), 0u);
    common_data.save.header.scene = 48;
    std::memset(memory, 0, 20);
    activity_count(1u << 2);
    // The mask asks for every bit at once, so 0 shows that nothing at all is found for a player
    // without a memory. The same answer is expected below when there is no current player.
    EXPECT_EQ(activity_bits_test_current(~0u), 0);
    common_data.rt.player_record = nullptr;
    EXPECT_EQ(activity_bits_test_current(~0u), 0);
}

TEST_F(IslandTest, PackingTranslatesCodesSwapsWordsAndSetsTheCheckByte) {
    uint8_t* rec = common_data.save.island;
    std::memcpy(rec + kIslName, "PALMIRA ", 8);
    std::memcpy(rec + kIslTown, "ORVELTON", 8);
    rec[kIslTownPresent] = 1;
    put16(rec + kIslTownId, 0x3123);
    // Each entry is a unit, the code put in the record and the code expected in the block. Units
    // count through both blocks, 256 to each, so 300 and 301 test the second block (unit 44 and 45
    // there). Codes 42, 16 and 0x2512 must pass unchanged, while 20, 17 and 41 all become 0.
    const std::pair<int, std::pair<uint16_t, uint16_t>> codes[] = {
        {0, {20, 0}},          {1, {17, 0}},          {2, {41, 0}},           {3, {42, 42}},
        {4, {0xF123, 0x5850}}, {5, {0xF122, 0x584E}}, {6, {0xF124, 0x5851}},  {7, {0xF128, 0x584F}},
        {8, {0xF11F, 0xA012}}, {300, {16, 16}},       {301, {0x2512, 0x2512}}};
    for (const auto& [unit, code] : codes) put16(rec + kIslBlocks + 2 * unit, code.first);
    // A memory's activity word, the bits byte of a memory and the villager's block number.
    put32(rec + kMemories + kVillagerMemoryBytes * 2 + 28, 0x11223344);
    // 0xE5 is expected to arrive as the word 0x05, so its top three bits are dropped and the byte
    // is widened to 32 bits. The block number on the next line loses its top bits in the same way:
    // 0xC123 becomes 0x0123.
    rec[kMemories + kVillagerMemoryBytes * 2 + 49] = 0xE5;
    put16(rec + kIslVillager + 2216, 0xC123);
    rec[kIslCottage + 2220] = 0xFE;
    put16(rec + kIslVillager, 0xE0DB); // island villager index 3
    // Selector 1 picks the program's second 4096 bytes, and villager index 3 from above picks the
    // fourth villager block and the fourth 32-byte palette.
    rec[kIslSelector] = 1;
    rec[kIslValueA] = 7;
    rec[kIslValueB] = 9;
    std::vector<uint8_t> program(3 * 4096), villagers(4 * 4096), palettes(4 * 32);
    for (size_t i = 0; i < program.size(); i++) program[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < villagers.size(); i++) villagers[i] = static_cast<uint8_t>(i * 3 + 5);
    for (size_t i = 0; i < palettes.size(); i++) palettes[i] = static_cast<uint8_t>(i + 100);
    fakes.data_resources[75] = program;
    fakes.data_resources[32] = villagers;
    fakes.data_resources[33] = palettes;

    // Filled with 0xAA so that bytes the packing leaves alone can be told from bytes it sets to
    // zero.
    std::vector<uint8_t> block(kIslandTransferBytes, 0xAA);
    island_pack(block.data(), rec);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[8]), 8), "PALMIRA ");
    EXPECT_EQ(block[0x10], 1);
    EXPECT_EQ(block[0x13], 0);
    EXPECT_EQ(block[0], 0xAA); // not written
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&block[0x14]), 8), "ORVELTON");
    EXPECT_EQ(block[0x1C], 1);
    EXPECT_EQ(be16(&block[0x1E]), 0x3123);
    for (const auto& [unit, code] : codes) EXPECT_EQ(be16(&block[0x24 + 2 * unit]), code.second) << unit;
    // Unit 4 again, byte by byte: 0x5850 has to lie in the block high byte first.
    EXPECT_EQ(block[0x24 + 8], 0x58);
    EXPECT_EQ(block[0x24 + 9], 0x50);
    // 320 * 2 reaches memory slot 2, so the memories keep a stride of 320 bytes in the block,
    // starting 16 bytes into the villager part at 0xF20.
    EXPECT_EQ(be32(&block[0xF20 + 16 + 320 * 2 + 28]), 0x11223344u);
    EXPECT_EQ(be32(&block[0xF20 + 16 + 320 * 2 + 52]), 0x05u);
    EXPECT_EQ(be32(&block[0xF20 + 2276]), 0x0123u);
    EXPECT_EQ(be32(&block[0x428 + 2224]), 2u);
    EXPECT_EQ(be32(&block[0x1944]), 3u);
    // The data blocks: program block 1, villager block 3, palette block 3, swapped per word.
    for (int i : {0, 1, 2, 3, 4092}) EXPECT_EQ(block[0x1948 + i], program[4096 + (i & ~3) + 3 - (i & 3)]) << i;
    EXPECT_EQ(block[0x2948], villagers[3 * 4096 + 3]);
    // Palettes hold 16-bit values, so just the two bytes of each pair change places, unlike the
    // four-byte swap of the program and villager data.
    EXPECT_EQ(block[0x3948], palettes[3 * 32 + 1]);
    EXPECT_EQ(block[0x3949], palettes[3 * 32]);
    EXPECT_EQ(block[0x397D], 7);
    EXPECT_EQ(block[0x397E], 9);
    // The check byte is tested by its effect. The sum of the whole block and the sum of bytes 0x14
    // to 0x23 must agree modulo 256, which means that all bytes outside that range add up to 0
    // modulo 256.
    uint32_t total = 0, head = 0;
    for (uint8_t b : block) total += b;
    for (int i = 0x14; i < 0x24; i++) head += block[i];
    EXPECT_EQ(total % 256, head % 256);

    // Selector 3 leaves the program area as it was.
    rec[kIslSelector] = 3;
    std::fill(block.begin(), block.end(), 0xAA);
    island_pack(block.data(), rec);
    EXPECT_EQ(block[0x1948], 0xAA);
    EXPECT_EQ(block[0x1948 + 4095], 0xAA);
    EXPECT_EQ(block[0x2948], villagers[3 * 4096 + 3]);
}

TEST_F(IslandTest, UnpackingIsThePackingsInverse) {
    // Every byte of the record filled; unpacking the packed block into a clear record and packing
    // that again gives the same block.
    uint8_t* rec = common_data.save.island;
    for (uint32_t i = 0; i < kIslandRecordBytes; i++) rec[i] = static_cast<uint8_t>(i * 131 + 7);
    // Codes 0x1000 to 0x11FF keep clear of the ones the packing translates. Codes such as 20 and
    // 17 both turn into 0, so they could not be recovered and the comparison of the items below
    // would fail.
    for (int u = 0; u < 512; u++) put16(rec + kIslBlocks + 2 * u, static_cast<uint16_t>(0x1000 + u));
    rec[kIslSelector] = 3;
    std::vector<uint8_t> first(kIslandTransferBytes, 0), second(kIslandTransferBytes, 0);
    island_pack(first.data(), rec);
    std::vector<uint8_t> back(kIslandRecordBytes, 0);
    island_unpack(back.data(), first.data());
    EXPECT_EQ(std::memcmp(back.data() + kIslBlocks, rec + kIslBlocks, 1024), 0);
    EXPECT_EQ(std::memcmp(back.data() + kIslDesign, rec + kIslDesign, 544), 0);
    EXPECT_EQ(std::memcmp(back.data() + kMemories, rec + kMemories, 20), 0);
    EXPECT_EQ(back[kIslValueA], rec[kIslValueA]);
    EXPECT_EQ(back[kIslValueB], rec[kIslValueB]);
    island_pack(second.data(), back.data());
    // Comparing two packed blocks covers fields whose dropped bits make a direct comparison with
    // the record impossible. It stops at 0x1948, where the program, villager and palette data
    // begin, since those come from resources and not from the record.
    for (uint32_t i = 0; i < 0x1948; i++) ASSERT_EQ(first[i], second[i]) << std::hex << i;
}

TEST_F(IslandTest, UnpackingRevealsHiddenItemsByUnitShape) {
    const uint16_t island_row = fix.row(1, 1, 98);
    const uint16_t island_row2 = fix.row(1, 1, 99);
    // Grid cells 60 and 61 hold the island's two blocks; the field calls below address them as
    // columns 4 and 5 of row 8.
    fix.town(plain, {{4 + 7 * 8, island_row}, {5 + 7 * 8, island_row2}});
    ASSERT_NE(fix.make(7), nullptr);
    // In the first block the shape equals the unit's column, so unit (3, 0) has shape 3; elsewhere
    // it is 30. The lambda captures nothing, which lets it convert to the plain function pointer
    // of the hook.
    island_unit_shape = [](int32_t column, int32_t row, int32_t ux, int32_t) -> int32_t {
        return column == 4 && row == 8 ? ux : 30;
    };
    std::vector<uint8_t> source(kIslandRecordBytes, 0), block(kIslandTransferBytes, 0);
    put16(source.data() + kIslBlocks + 2 * 3, 0x2512);        // block 0, unit (3, 0), shape 3
    put16(source.data() + kIslBlocks + 2 * 5, 0x2512);        // unit (5, 0) without its flag
    put16(source.data() + kIslBlocks + 512 + 2 * 17, 0x2512); // block 1, unit (1, 1), shape 30
    // The hidden flags are one 16-bit word per row with one bit per column. A block takes 16 rows
    // or 32 bytes, so row 1 of the second block is at 32 + 2.
    put16(source.data() + kIslUnitFlags, (1u << 3));          // block 0 row 0
    put16(source.data() + kIslUnitFlags + 32 + 2, (1u << 1)); // block 1 row 1
    island_pack(block.data(), source.data());
    island_unpack(common_data.save.island, block.data());
    // All three units held 0x2512. The flagged ones turn into an item chosen by shape, 45 for
    // shape 3 and 42 for shape 30, and lose their flag; the unflagged one keeps its code.
    EXPECT_EQ(field_block_items(4, 8)[3], 45);
    EXPECT_EQ(field_unit_flag_op_in_block(4, 8, 3, 0, 2), 0);
    EXPECT_EQ(field_block_items(4, 8)[5], 0x2512);
    EXPECT_EQ(field_block_items(5, 8)[17], 42);
    EXPECT_EQ(field_unit_flag_op_in_block(5, 8, 1, 1, 2), 0);
}

TEST_F(IslandTest, SyncKeepsThisTownsIslandAndRestoresItOverAnothers) {
    const uint16_t island_row = fix.row(1, 1, 98);
    const uint16_t island_row2 = fix.row(1, 1, 99);
    fix.town(plain, {{4 + 7 * 8, island_row}, {5 + 7 * 8, island_row2}});
    ASSERT_NE(fix.make(7), nullptr);
    uint8_t* rec = common_data.save.island;
    std::memcpy(rec + kIslTown, "ORVELTON", 8);
    put16(rec + kIslTownId, 0x3123);
    put16(rec + kIslBlocks, 0x2A01);
    island_sync(); // ours: kept in the backup
    EXPECT_EQ(std::memcmp(island_backup(), rec, kIslandRecordBytes), 0);
    // Takes the rows of the two island cells from the grid. It has to run before the cells are
    // changed below, as these saved rows are what the last sync puts back.
    island_blocks_refresh();
    const uint16_t saved[2] = {island_saved_blocks()[0], island_saved_blocks()[1]};
    EXPECT_EQ(saved[0], island_row);
    EXPECT_EQ(saved[1], island_row2);

    // Another town's island arrives and the grid's island cells change.
    std::memcpy(rec + kIslTown, "FARHAVEN", 8);
    put16(rec + kIslTownId, 0x3777);
    put16(rec + kIslBlocks, 0x2B02);
    common_data.save.town_blocks[4 + 7 * 8] = static_cast<uint16_t>(0x4000 | 1);
    common_data.save.town_blocks[5 + 7 * 8] = 1;
    island_backup_store(rec); // not ours: the backup stays
    // The first two letters are enough to tell the towns apart: the backup still starts with OR,
    // not with the FA of the record that was offered.
    EXPECT_EQ(be16(island_backup() + kIslTown), be16(reinterpret_cast<const uint8_t*>("OR")));
    island_sync();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec + kIslTown), 8), "ORVELTON");
    uint16_t code;
    std::memcpy(&code, rec + kIslBlocks, 2);
    EXPECT_EQ(code, 0x2A01);
    // The row comes from the saved blocks but bit 0x4000 from the cell as it is now: the first
    // cell had the bit and keeps it, the second had none and gets none.
    EXPECT_EQ(common_data.save.town_blocks[4 + 7 * 8], 0x4000 | saved[0]);
    EXPECT_EQ(common_data.save.town_blocks[5 + 7 * 8], saved[1]);
}

} // namespace
